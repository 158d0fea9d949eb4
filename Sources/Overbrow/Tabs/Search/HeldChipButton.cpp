/*
 * Paints and measures a small chip with a label on the left and a count on the right, coloured by
 * its checked state. That state only mirrors a selection kept elsewhere: a click runs the action,
 * and the owner calls setSelected to change the look. The size hints and the painting share the
 * same fonts, paddings and digit cells, so the text fits the room measured for it.
 */
#include "Overbrow/Tabs/Search/HeldChipButton.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace {

constexpr qreal kPadH = 8;
constexpr qreal kPadV = 6;
constexpr qreal kSpacing = 4;
constexpr qreal kRadius = 8;

QFont labelFont() {
    return Look::sans(11, QFont::DemiBold);
}

QFont countFont() {
    return Look::sans(11);
}

// Counts are set in cells of one width, the widest digit's, so that they line up.
qreal digitCell(const QFontMetricsF &metrics) {
    qreal widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

// Rounded up to whole pixels: a cell of 6.4 and the count "12" give 12.8, so 13.
qreal countWidth(const QString &count) {
    return std::ceil(digitCell(QFontMetricsF(countFont())) * count.size());
}

} // namespace

HeldChipButton::HeldChipButton(HeldChip chip, bool selected, std::function<void()> action,
                               QWidget *parent)
    : QAbstractButton(parent), chip_(std::move(chip)) {
    // Must come before setChecked, which does nothing on a button that is not checkable.
    setCheckable(true);
    setChecked(selected);
    setText(chip_.label);
    // A click leaves the focus where it was; only the keyboard's Tab brings it here.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(chip_.label + QStringLiteral(", ") + QString::number(chip_.count) +
                      QStringLiteral(" held"));
    setToolTip(help());
    // An empty action is not connected, since calling an empty std::function throws.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void HeldChipButton::setSelected(bool selected) {
    if (selected == isChecked())
        return;
    setChecked(selected);
    // help() reads the checked state, so the tooltip is renewed after setChecked.
    setToolTip(help());
    update();
}

QString HeldChipButton::help() const {
    if (isChecked())
        return QStringLiteral("Showing ") + chip_.label +
               QStringLiteral(u" \u2014 tap again to clear the filter");
    return QStringLiteral("Filter to ") + chip_.label + QStringLiteral(" (") +
           QString::number(chip_.count) + QStringLiteral(")");
}

// The base class would flip the checked state on each click. With this left empty a click still
// emits clicked, but the chip keeps its look until setSelected is called.
void HeldChipButton::nextCheckState() {
    // The search owns the selection and makes its chips anew.
}

QSize HeldChipButton::sizeHint() const {
    const QFontMetricsF label(labelFont());
    const QFontMetricsF count(countFont());
    const qreal w = label.horizontalAdvance(chip_.label) + kSpacing +
                    countWidth(QString::number(chip_.count)) + 2 * kPadH;
    return {int(std::ceil(w)),
            int(std::ceil(std::max(label.height(), count.height()) + 2 * kPadV))};
}

// Leaves out the label's width, because the label can be elided down to nothing while the count
// needs its full width.
QSize HeldChipButton::minimumSizeHint() const {
    return {int(std::ceil(2 * kPadH + kSpacing + countWidth(QString::number(chip_.count)))),
            sizeHint().height()};
}

void HeldChipButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool selected = isChecked();
    const QRectF bounds = rect();
    LookShapes::fill(painter, bounds, kRadius,
                     selected ? TarnwickSurfaces::slabSelected() : TarnwickSurfaces::well());
    LookShapes::strokeInside(painter, bounds, kRadius, TarnwickSurfaces::cardHairline(), 0.5);
    if (focus_.isShown(this))
        paintWorkFocusRing(painter, bounds, kRadius, Look::textPrimary());
    // Set after the background, the hairline and the focus ring, so a press dims only the text.
    if (isDown())
        painter.setOpacity(0.7);

    const QRectF inner = bounds.adjusted(kPadH, kPadV, -kPadH, -kPadV);
    const QString count = QString::number(chip_.count);
    const qreal cell = digitCell(QFontMetricsF(countFont()));
    const qreal digits = countWidth(count);
    painter.setFont(countFont());
    painter.setPen(selected ? Look::textPrimary() : Look::textTertiary());
    // The digits end at the right edge, each centred in its own cell: for "12" the first starts
    // `digits` before the edge and the second one cell later.
    for (qsizetype i = 0; i < count.size(); ++i)
        painter.drawText(
            QRectF(inner.right() - digits + cell * qreal(i), inner.top(), cell, inner.height()),
            Qt::AlignCenter, QString(count.at(i)));
    // The label gets what the count and the gap leave; the floor of 0 keeps the width from going
    // negative in a very narrow chip.
    const QRectF labelRect(inner.left(), inner.top(),
                           std::max<qreal>(0, inner.width() - digits - kSpacing), inner.height());
    painter.setFont(labelFont());
    painter.setPen(selected ? Look::textPrimary() : Look::textSecondary());
    painter.drawText(
        labelRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(labelFont()).elidedText(chip_.label, Qt::ElideRight, labelRect.width()));
}

void HeldChipButton::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

} // namespace overbrow
