#include "Overbrow/Work/Glance/WorkStatusItem.h"

#include "Overbrow/Design/TarnwickMark.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QIcon>
#include <QPainter>
#include <QSystemTrayIcon>

namespace overbrow {

std::unique_ptr<WorkStatusItem> WorkStatusItem::systemTray() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    return std::make_unique<WorkTrayStatusItem>();
}

WorkTrayStatusItem::WorkTrayStatusItem(QObject *parent)
    : WorkStatusItem(parent), tray_(new QSystemTrayIcon(this)) {
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit clicked();
            });
    // A tray item is never shown without a picture, even before its first badge.
    setBadge({});
}

WorkTrayStatusItem::~WorkTrayStatusItem() = default;

bool WorkTrayStatusItem::isVisible() const {
    return tray_->isVisible();
}

void WorkTrayStatusItem::setVisible(bool visible) {
    tray_->setVisible(visible);
}

QImage WorkTrayStatusItem::render(const WorkStatusBadge &badge, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A tray has no room for a title beside the image, so the count is a badge on it.
    const bool counted = !badge.title.isEmpty();
    if (badge.disabled)
        painter.setOpacity(0.45);
    // A tray item cannot be empty: without the brand image the mark's own fallback stands in.
    TarnwickMark::paint(painter, QRectF(0, 0, side, side), badge.image);
    painter.setOpacity(1);
    if (counted) {
        QFont font = WorkFont::system(std::max(7, side * 9 / 22), QFont::Bold);
        const QFontMetrics metrics(font);
        const qreal height = side * 0.55;
        const qreal width = std::max(height, metrics.horizontalAdvance(badge.title) + side * 0.2);
        const QRectF pill(side - width, 0, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(WorkColor::orange.resolved(false));
        painter.drawRoundedRect(pill, height / 2, height / 2);
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(pill, Qt::AlignCenter, badge.title);
    }
    return image;
}

void WorkTrayStatusItem::setBadge(const WorkStatusBadge &badge) {
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(render(badge, side)));
    tray_->setIcon(icon);
    tray_->setToolTip(badge.accessibilityLabel);
}

QRect WorkTrayStatusItem::anchor() const {
    return tray_->geometry();
}

} // namespace overbrow
