/*
 * Shows a single system reading as a slab with a symbol and a caption, or a dash when there is no
 * reading. The constructor, setKind and refresh lead to the same path: currentReading samples the
 * machine, the result is kept in reading_, and apply passes it on to the accessible name, the
 * tooltip, the geometry and the next paint. Nothing here polls, so the row shows the last sample
 * until refresh or setKind runs again.
 */
#include "Overbrow/Shell/Legacy/HUDPeekContentRow.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"

#include <QPainter>

#include <cmath>

namespace overbrow {

namespace {

constexpr qreal kSymbolSize = 11;
constexpr qreal kSpacing = 8;
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 3;
constexpr qreal kRadius = 8;

QFont captionFont() {
    return Look::sans(11, QFont::DemiBold);
}

} // namespace

HUDPeekContentRow::HUDPeekContentRow(WingHUDKind kind, QWidget *parent)
    : QWidget(parent), kind_(kind) {
    // With a fixed policy the layout gives the row exactly its sizeHint, so a longer caption gets
    // room only after updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AccessibleElement::mark(this, QAccessible::StaticText);
    refresh();
}

void HUDPeekContentRow::setKind(WingHUDKind kind) {
    kind_ = kind;
    refresh();
}

void HUDPeekContentRow::refresh() {
    // The sample is stored before apply, which reads reading_ for the name and, through sizeHint,
    // for the size.
    reading_ = currentReading(kind_);
    apply();
}

std::optional<WingHUDContent::Reading> HUDPeekContentRow::currentReading(WingHUDKind kind) {
    switch (kind) {
    case WingHUDKind::volume:
        // A missing volume gives no reading rather than a level of zero, so the row shows the
        // dash.
        if (const std::optional<VolumeReading> volume = MacReadings::currentVolume())
            return WingHUDContent::reading(volume->level);
        return std::nullopt;
    case WingHUDKind::charging:
    case WingHUDKind::lowBattery:
        // Both battery kinds start from the same machine reading; the kind goes along to tell them
        // apart.
        return WingHUDContent::reading(MacReadings::current(), kind);
    case WingHUDKind::brightness:
    case WingHUDKind::deviceConnected:
    case WingHUDKind::lock:
        break;
    }
    return std::nullopt;
}

QString HUDPeekContentRow::shownText(const std::optional<WingHUDContent::Reading> &reading) {
    return reading ? reading->caption : QStringLiteral(u"—");
}

QString
HUDPeekContentRow::accessibilityLabel(WingHUDKind kind,
                                      const std::optional<WingHUDContent::Reading> &reading) {
    if (reading)
        return reading->accessibilityLabel;
    return QStringLiteral("No ") + WingHUDKinds::rawValue(kind) + QStringLiteral(" sample");
}

QString HUDPeekContentRow::toolTip(WingHUDKind kind) {
    // The sources this system reads: the sound server's default sink and the kernel's
    // power-supply class; neither asks the user for anything.
    switch (kind) {
    case WingHUDKind::volume:
        return QStringLiteral("Default output volume (sound server, no prompt)");
    case WingHUDKind::charging:
        return QStringLiteral("Battery charging (kernel power_supply class, no prompt)");
    case WingHUDKind::lowBattery:
        return QStringLiteral("Battery low (kernel power_supply class, no prompt)");
    case WingHUDKind::brightness:
    case WingHUDKind::deviceConnected:
    case WingHUDKind::lock:
        break;
    }
    return QStringLiteral(u"Deferred HUD — see WingSurfaces");
}

void HUDPeekContentRow::apply() {
    setAccessibleName(accessibilityLabel(kind_, reading_));
    setToolTip(toolTip(kind_));
    // The caption's width may have changed, so the layout must ask for sizeHint again; update()
    // repaints even when the size stays the same.
    updateGeometry();
    update();
}

QSize HUDPeekContentRow::sizeHint() const {
    const QFontMetricsF metrics(captionFont());
    qreal width = kPadX * 2 + metrics.horizontalAdvance(shownText(reading_));
    qreal height = metrics.height();
    // The symbol and its gap count only with a reading, as in paintEvent; the two must agree or
    // the caption is cut.
    if (reading_) {
        const qreal side = Symbol::side(kSymbolSize);
        width += side + kSpacing;
        height = std::max(height, side);
    }
    // Rounded up so that no fraction of a glyph is lost: a dash 9.4 wide without a reading gives
    // 16 + 9.4 = 25.4, so 26.
    return {int(std::ceil(width)), int(std::ceil(height + kPadY * 2))};
}

void HUDPeekContentRow::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    LookShapes::fill(painter, box, kRadius, TarnwickSurfaces::slabSecondary());
    LookShapes::strokeInside(painter, box, kRadius, TarnwickSurfaces::cardHairline());
    qreal x = kPadX;
    if (reading_) {
        const qreal side = Symbol::side(kSymbolSize);
        Symbol::paint(painter, QRectF(x, (height() - side) / 2, side, side), reading_->symbol,
                      Look::textPrimary(), kSymbolSize);
        x += side + kSpacing;
    }
    painter.setFont(captionFont());
    painter.setPen(reading_ ? Look::textPrimary() : Look::textTertiary());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     shownText(reading_));
}

} // namespace overbrow
