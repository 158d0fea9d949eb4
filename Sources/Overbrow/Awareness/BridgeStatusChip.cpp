/*
 * Draws a small symbol and a word for the state of the desktop bridge. Static functions map a
 * reading to its symbol, text, colour, tool tip and accessible name, and both measuring and
 * painting use them, so the two agree on the content. A new reading refreshes the descriptions,
 * the layout and the picture in one go.
 */
#include "Overbrow/Awareness/BridgeStatusChip.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace overbrow {

namespace {

constexpr qreal kIconSize = 10;
constexpr qreal kSpacing = 4;

QFont textFont() {
    return Look::sans(10, QFont::DemiBold);
}

bool isDown(const BridgeStatusReading &reading) {
    return reading.state == BridgeStatusReading::State::down;
}

} // namespace

BridgeStatusChip::BridgeStatusChip(BridgeStatusReading reading, QWidget *parent)
    : QWidget(parent), reading_(std::move(reading)) {
    // The fixed policy makes layouts give the chip exactly its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    apply();
}

void BridgeStatusChip::setReading(const BridgeStatusReading &reading) {
    if (reading == reading_)
        return;
    reading_ = reading;
    apply();
    // The hint depends on the text: "bridge off" needs more width than "bridge", so the layout has
    // to ask again.
    updateGeometry();
    update();
}

void BridgeStatusChip::apply() {
    setAccessibleName(accessibilityLabel(reading_));
    setToolTip(toolTipText(reading_));
}

QString BridgeStatusChip::symbol(const BridgeStatusReading &reading) {
    // Idle and up share the symbol and the word; the tint and the accessible name tell them apart.
    return isDown(reading) ? QStringLiteral("pause.circle")
                           : QStringLiteral("arrow.left.arrow.right");
}

QString BridgeStatusChip::text(const BridgeStatusReading &reading) {
    return isDown(reading) ? QStringLiteral("bridge off") : QStringLiteral("bridge");
}

QColor BridgeStatusChip::tint(const BridgeStatusReading &reading) {
    switch (reading.state) {
    case BridgeStatusReading::State::idle:
        return Look::textTertiary();
    case BridgeStatusReading::State::up:
        return Look::doneFill();
    case BridgeStatusReading::State::down:
        return Look::stopFill();
    }
    return Look::textTertiary();
}

QString BridgeStatusChip::accessibilityLabel(const BridgeStatusReading &reading) {
    switch (reading.state) {
    case BridgeStatusReading::State::idle:
        return QStringLiteral("Desktop bridge idle — nothing bridged yet");
    case BridgeStatusReading::State::up:
        return QStringLiteral("Desktop bridge up");
    case BridgeStatusReading::State::down:
        return QStringLiteral("Desktop bridge down");
    }
    return {};
}

QString BridgeStatusChip::toolTipText(const BridgeStatusReading &reading) {
    // Only a missing detail is replaced; one that is present but empty is passed on as it is.
    return reading.detail.value_or(QStringLiteral("Desktop bridge"));
}

QSize BridgeStatusChip::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const qreal side = Symbol::side(kIconSize);
    // Rounding up keeps the last letter from being cut: a side of 12, the gap of 4 and a text 31.3
    // wide make 47.3, so 48.
    return {int(std::ceil(side + kSpacing + metrics.horizontalAdvance(text(reading_)))),
            int(std::ceil(std::max(side, metrics.height())))};
}

void BridgeStatusChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal side = Symbol::side(kIconSize);
    const QSize hint = sizeHint();
    // Centres the content in a wider chip: width 60 with a hint of 48 starts at 6. A narrower one
    // starts at 0 and loses its right end instead of both.
    const qreal x0 = std::max(0.0, (width() - hint.width()) / 2.0);
    Symbol::paint(painter, QRectF(x0, (height() - side) / 2.0, side, side), symbol(reading_),
                  tint(reading_), kIconSize);
    painter.setFont(textFont());
    painter.setPen(Look::textSecondary());
    const qreal x = x0 + side + kSpacing;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text(reading_));
}

} // namespace overbrow
