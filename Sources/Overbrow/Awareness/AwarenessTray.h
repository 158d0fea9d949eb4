#pragma once

// The desktop's tray as the awareness status item uses it: one item with an image and a tool
// tip that reports its clicks and can pop a menu up at itself. The system tray is the one
// conformer in the application; tests stand a fake in for it.

#include <QIcon>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace overbrow {

class AwarenessTrayItem {
public:
    enum class Button { left, right };

    virtual ~AwarenessTrayItem() = default;
    virtual void setImage(const QIcon &image) = 0;
    virtual void setToolTip(const QString &text) = 0;
    // Where the item stands on screen, in global coordinates; none when the tray does not say.
    virtual std::optional<QRect> geometry() const = 0;
    // Opens the menu at the item; the menu stays the caller's.
    virtual void popUpMenu(QMenu &menu) = 0;
    // Takes the item out of the tray for good.
    virtual void remove() = 0;

    // Called for each click on the item, with the button and whether Control was held.
    std::function<void(Button button, bool controlHeld)> onClick;
};

class AwarenessTray {
public:
    virtual ~AwarenessTray() = default;
    // A new item, shown; none when the desktop offers no tray.
    virtual std::unique_ptr<AwarenessTrayItem> makeItem() = 0;
};

// The desktop's system tray (the StatusNotifierItem or XEmbed tray under X11 and Wayland).
class SystemAwarenessTray : public AwarenessTray {
public:
    std::unique_ptr<AwarenessTrayItem> makeItem() override;
};

} // namespace overbrow
