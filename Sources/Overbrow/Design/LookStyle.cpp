/*
 * Supplies a proxy style that answers requests for the two toolbar extension icons with a
 * placeholder icon and passes the others on. The placeholder's engine remembers the base style and
 * which icon is wanted; the first call that needs the real icon fetches it, and later calls reuse
 * it.
 */
#include "Overbrow/Design/LookStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>

#include <optional>

namespace overbrow {

namespace {

// A standard icon of a style, asked of the style the first time the icon is used.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(QStyle *style, QStyle::StandardPixmap which)
        : style_(style), which_(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // This question needs the real icon as well, so asking it ends the deferral.
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    // A copy takes along an icon already fetched; one made earlier fetches its own.
    QIconEngine *clone() const override { return new DeferredStandardIcon(*this); }

private:
    const QIcon &icon() {
        // The empty optional means not asked yet, which differs from an icon that was asked for
        // and is null. If the style is gone by then, the guarded pointer is null and an empty icon
        // is kept.
        if (!icon_)
            icon_ = style_ ? style_->standardIcon(which_) : QIcon();
        return *icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QIcon> icon_;
};

} // namespace

LookStyle::LookStyle(const QString &base) : QProxyStyle(QStyleFactory::create(base)) {}

QIcon LookStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                              const QWidget *widget) const {
    // The deferred lookup has no place for an option, so a request with one is answered at once.
    // The engine gets the base style because asking this one would only return another deferred
    // icon.
    if (option == nullptr &&
        (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton))
        return QIcon(new DeferredStandardIcon(baseStyle(), icon));
    return QProxyStyle::standardIcon(icon, option, widget);
}

} // namespace overbrow
