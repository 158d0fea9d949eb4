/*
 * Chooses one machine level to show, holds it for a limited time and draws it as a small bubble.
 * The model clamps the level and writes its caption; the centre keeps the reading until its timer
 * runs out or it is cleared, and signals changes. The bubble holds its own copy of a reading and
 * changes only through setReading.
 */
#include "Overbrow/Awareness/HUDPeek.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace HUDPeekModel {

namespace {
// Non-finite values are taken out first because std::clamp would hand a NaN back. Infinity becomes
// 0 as well, not 1.
double clampLevel(double value) {
    if (!std::isfinite(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}
} // namespace

QString percentCaption(double level) {
    // A level of 0.125 gives 12.5, which rounds to 13 and reads "13%". The cast picks the integer
    // form of the number, without fraction or exponent.
    return QString::number(qint64(std::round(level * 100))) + QLatin1Char('%');
}

std::optional<HUDReading> reading(std::optional<double> volume, std::optional<double> brightness,
                                  std::optional<qint64> batteryPercent) {
    // Being present is enough to win: a volume of 0 hides the brightness and the battery.
    if (volume) {
        const double level = clampLevel(*volume);
        return HUDReading{HUDKind::volume, level, percentCaption(level)};
    }
    if (brightness) {
        const double level = clampLevel(*brightness);
        return HUDReading{HUDKind::brightness, level, percentCaption(level)};
    }
    if (batteryPercent) {
        // Clamped once, ahead of both uses, so the level and the caption agree: 130 gives 1.0 and
        // "100%".
        const qint64 p = std::clamp<qint64>(*batteryPercent, 0, 100);
        return HUDReading{HUDKind::battery, double(p) / 100.0,
                          QString::number(p) + QLatin1Char('%')};
    }
    return std::nullopt;
}

} // namespace HUDPeekModel

HUDPeekCenter &HUDPeekCenter::shared() {
    static HUDPeekCenter *center = new HUDPeekCenter;
    return *center;
}

HUDPeekCenter::HUDPeekCenter(QObject *parent) : QObject(parent) {
    expiry_.setSingleShot(true);
    expiry_.setInterval(activeMilliseconds);
    connect(&expiry_, &QTimer::timeout, this, &HUDPeekCenter::clear);
}

void HUDPeekCenter::post(const HUDReading &reading) {
    // Restarted even for an equal reading, which extends its time without a signal: posted at 0 s
    // and again at 2 s, it goes at 4.5 s.
    expiry_.start();
    if (active_ == reading)
        return;
    active_ = reading;
    emit activeChanged();
}

void HUDPeekCenter::clear() {
    // Also called by hand, when the timer may still be running; stopping it keeps isTimerRunning()
    // in step with an empty centre.
    expiry_.stop();
    if (!active_)
        return;
    active_.reset();
    emit activeChanged();
}

namespace {
constexpr qreal kSymbolSize = 11;
constexpr qreal kSpacing = 4;
constexpr qreal kPadX = 8;
constexpr qreal kPadY = 3;

// Used for both measuring and drawing; with different fonts the caption might not fit the size
// that sizeHint reports.
QFont captionFont() {
    return Look::sans(11, QFont::DemiBold);
}
} // namespace

HUDPeekBubble::HUDPeekBubble(HUDReading reading, QWidget *parent)
    : QWidget(parent), reading_(std::move(reading)) {
    // The fixed policy holds a layout to sizeHint, so a new caption needs updateGeometry to get
    // its room.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    AccessibleElement::mark(this, QAccessible::StaticText);
    setAccessibleName(accessibilityLabel(reading_));
}

void HUDPeekBubble::setReading(const HUDReading &reading) {
    if (reading == reading_)
        return;
    reading_ = reading;
    setAccessibleName(accessibilityLabel(reading_));
    // "100%" is wider than "5%", so the layout has to ask for the size again. The repaint is
    // requested separately, as a new symbol may leave the size unchanged.
    updateGeometry();
    update();
}

QString HUDPeekBubble::symbol(const HUDReading &reading) {
    switch (reading.kind) {
    case HUDKind::volume:
        // Tests the level rather than the caption: 0.004 reads "0%" yet keeps the sounding
        // speaker.
        return reading.level == 0 ? QStringLiteral("speaker.slash.fill")
                                  : QStringLiteral("speaker.wave.2.fill");
    case HUDKind::brightness:
        return QStringLiteral("sun.max.fill");
    case HUDKind::battery:
        return QStringLiteral("battery.100");
    }
    return {};
}

QString HUDPeekBubble::accessibilityLabel(const HUDReading &reading) {
    switch (reading.kind) {
    case HUDKind::volume:
        return QStringLiteral("Volume ") + reading.caption;
    case HUDKind::brightness:
        return QStringLiteral("Brightness ") + reading.caption;
    case HUDKind::battery:
        return QStringLiteral("Battery ") + reading.caption;
    }
    return reading.caption;
}

QSize HUDPeekBubble::sizeHint() const {
    const QFontMetricsF metrics(captionFont());
    const qreal side = Symbol::side(kSymbolSize);
    // The width adds up what paintEvent lays out from left to right: padding, symbol, gap,
    // caption, padding. Rounding up keeps a fraction of a pixel from cutting the text.
    return {
        int(std::ceil(kPadX * 2 + side + kSpacing + metrics.horizontalAdvance(reading_.caption))),
        int(std::ceil(kPadY * 2 + std::max(side, metrics.height())))};
}

void HUDPeekBubble::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half of the 0.5 pen, so the whole hairline falls inside the widget instead of being
    // clipped at its edge.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, TarnwickSurfaces::slabSecondary());
    painter.setPen(QPen(TarnwickSurfaces::cardHairline(), 0.5));
    painter.drawPath(shape);
    const qreal side = Symbol::side(kSymbolSize);
    Symbol::paint(painter, QRectF(kPadX, (height() - side) / 2, side, side), symbol(reading_),
                  Look::textPrimary(), kSymbolSize);
    painter.setFont(captionFont());
    painter.setPen(Look::textPrimary());
    const qreal x = kPadX + side + kSpacing;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     reading_.caption);
}

} // namespace overbrow
