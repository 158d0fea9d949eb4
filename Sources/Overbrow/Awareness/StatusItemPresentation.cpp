/*
 * Turns the number of things that need the user into what the tray item shows, and decides when
 * the popover opens by itself and how tall it gets. The functions keep no state: the caller holds
 * the sets of request ids and passes them in. The badge text feeds the drawn image and the spoken
 * label feeds the tooltip, so a change to either carries over.
 */
#include "Overbrow/Awareness/StatusItemPresentation.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/TarnwickGlyph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace overbrow::StatusItemPresentation {

QString badgeTitle(std::int64_t count) {
    if (count < 1)
        return {};
    if (count > 99)
        return QStringLiteral("99+");
    return QString::number(count);
}

QString accessibilityLabel(std::int64_t count) {
    if (count < 1)
        return QStringLiteral("Tarnwick");
    return QStringLiteral("Tarnwick, %1 %2 you")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("needs") : QStringLiteral("need"));
}

QString toolTip(std::int64_t count) {
    const QString label = accessibilityLabel(count);
    return count > 0 ? label + QStringLiteral(" (last observed)") : label;
}

QSet<QString> newRequestIDs(const QSet<QString> &previous, const QSet<QString> &current) {
    // The subtraction works in place, so it runs on a copy. With a, b before and b, c now, the
    // result is c.
    return QSet<QString>(current).subtract(previous);
}

bool shouldAutoOpen(const QSet<QString> &newRequestIDs, const QSet<QString> &alreadyShown) {
    // A request that was released and held again counts as new, but its id is already in the shown
    // set and does not open the popover twice. An empty set gives false.
    return std::any_of(newRequestIDs.cbegin(), newRequestIDs.cend(),
                       [&](const QString &id) { return !alreadyShown.contains(id); });
}

bool isContextClick(bool isRightMouseUp, bool controlHeld) {
    return isRightMouseUp || controlHeld;
}

std::optional<double> popoverHeight(double measured) {
    // NaN fails every comparison, so it needs the finite check before the clamp. A measured 30
    // becomes 56, and 900 becomes 640.
    if (!std::isfinite(measured) || measured <= 1)
        return std::nullopt;
    return std::clamp(measured, minPopoverHeight, maxPopoverHeight);
}

QIcon image(std::int64_t count) {
    QIcon icon;
    const QString badge = badgeTitle(count);
    for (const qreal scale : {1.0, 2.0}) {
        QPixmap pixmap(int(glyphSize * scale), int(glyphSize * scale));
        // With the ratio set, both pixmaps (18 and 36 pixels wide) are painted in the same
        // 18-point coordinates.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF square(0, 0, glyphSize, glyphSize);
        // Trays are drawn on light and dark panels alike, and none tints the image: the
        // glyph keeps the brand accent, which reads on both.
        TarnwickGlyph::drawMenuBarGlyph(p, square, glyphSize, TarnwickGlyph::accent());
        if (!badge.isEmpty()) {
            const QFont font = Look::sans(badge.size() > 2 ? 7 : 8, QFont::Bold);
            const QFontMetricsF metrics(font);
            const qreal height = 10;
            // Never narrower than it is high, so one digit sits in a circle and longer text widens
            // the pill to the left.
            const qreal width = std::max(height, metrics.horizontalAdvance(badge) + 4);
            const QRectF pill(glyphSize - width, glyphSize - height, width, height);
            p.setPen(Qt::NoPen);
            p.setBrush(Look::stop());
            p.drawRoundedRect(pill, height / 2, height / 2);
            p.setPen(Qt::white);
            p.setFont(font);
            p.drawText(pill, Qt::AlignCenter, badge);
        }
        // The painter has to let go of the pixmap before the icon takes it.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace overbrow::StatusItemPresentation
