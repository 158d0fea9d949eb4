/*
 * Puts one icon into the desktop's tray through QSystemTrayIcon. The factory yields an item when a
 * tray is available; the item turns the icon's activations into button clicks for the owner's
 * handler and passes images, tool tips and menus the other way.
 */
#include "Overbrow/Awareness/AwarenessTray.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace overbrow {

namespace {

class SystemTrayItem : public AwarenessTrayItem {
public:
    // The connection's context is the icon, a member, so the connection ends together with the
    // item that the handler captures.
    SystemTrayItem() {
        // No context menu of the tray's own: a right click comes here like a left one, and
        // the status item opens its menu itself.
        QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             // The icon is shown before the owner can set a handler, so a click
                             // may find none.
                             if (!onClick)
                                 return;
                             const bool control =
                                 QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
                             // Double and middle clicks match neither branch and are dropped.
                             if (reason == QSystemTrayIcon::Trigger)
                                 onClick(Button::left, control);
                             else if (reason == QSystemTrayIcon::Context)
                                 onClick(Button::right, control);
                         });
        icon_.show();
    }

    void setImage(const QIcon &image) override { icon_.setIcon(image); }
    void setToolTip(const QString &text) override { icon_.setToolTip(text); }

    std::optional<QRect> geometry() const override {
        const QRect g = icon_.geometry();
        if (g.isEmpty())
            return std::nullopt;
        return g;
    }

    void popUpMenu(QMenu &menu) override {
        const std::optional<QRect> g = geometry();
        menu.popup(g ? g->bottomLeft() : QCursor::pos());
    }

    void remove() override { icon_.hide(); }

private:
    QSystemTrayIcon icon_;
};

} // namespace

std::unique_ptr<AwarenessTrayItem> SystemAwarenessTray::makeItem() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    return std::make_unique<SystemTrayItem>();
}

} // namespace overbrow
