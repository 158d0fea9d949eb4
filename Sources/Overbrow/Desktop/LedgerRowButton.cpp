/*
 * Lays out and paints a pressable row made of lines of parts. sizeHint() adds up the parts' sizes
 * and paintEvent() walks the same lines with the same helpers, gaps and paddings, so the space
 * asked for matches what is drawn. Replacing the lines therefore has to refresh both the geometry
 * and the picture. Pressing and clicking come from QAbstractButton; besides the lines, the row
 * keeps only a flag, updated on focus events, that decides whether the ring is drawn.
 */
#include "Overbrow/Desktop/LedgerRowButton.h"

#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Desktop/LedgerPieces.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace {

constexpr qreal paddingH = 6;
constexpr qreal paddingV = 5;
constexpr qreal lineGap = 2;
constexpr qreal partGap = 6;
constexpr qreal symbolSize = 11;

// Only a text is measured in the part's own font. A pill is measured by pillSize(), and a symbol
// takes a square whose side does not depend on its name.
qreal partWidth(const LedgerRowButton::Part &part) {
    switch (part.kind) {
    case LedgerRowButton::Part::Kind::text:
        return QFontMetricsF(part.font).horizontalAdvance(part.text);
    case LedgerRowButton::Part::Kind::pill:
        return LedgerPieces::pillSize(part.text).width();
    case LedgerRowButton::Part::Kind::symbol:
        return Symbol::side(symbolSize);
    }
    return 0;
}

qreal partHeight(const LedgerRowButton::Part &part) {
    switch (part.kind) {
    case LedgerRowButton::Part::Kind::text:
        return QFontMetricsF(part.font).height();
    case LedgerRowButton::Part::Kind::pill:
        return LedgerPieces::pillSize(part.text).height();
    case LedgerRowButton::Part::Kind::symbol:
        return Symbol::side(symbolSize);
    }
    return 0;
}

// The tallest part sets the height. An empty line is 0 high but still counts for a lineGap in
// sizeHint() and paintEvent().
qreal lineHeight(const LedgerRowButton::Line &line) {
    qreal height = 0;
    for (const auto &part : line)
        height = std::max(height, partHeight(part));
    return height;
}

qreal lineWidth(const LedgerRowButton::Line &line) {
    qreal width = 0;
    for (const auto &part : line)
        width += partWidth(part);
    // Gaps lie between parts only: widths of 40, 30 and 11 give 81 + 2 * 6 = 93. The size is
    // signed, so an empty line yields -1 gaps, which max() raises to 0.
    return width + partGap * std::max<qsizetype>(0, line.size() - 1);
}

} // namespace

LedgerRowButton::LedgerRowButton(QList<Line> lines, QString name, QString description,
                                 QWidget *parent)
    : QAbstractButton(parent), lines_(std::move(lines)) {
    // Name and description are not derived from the lines, and setLines() leaves them alone; a
    // caller that changes what the row says has to set them again.
    setAccessibleName(name);
    setAccessibleDescription(description);
    // The row is reached with Tab, while a mouse click presses it without moving the focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LedgerRowButton::setLines(QList<Line> lines) {
    lines_ = std::move(lines);
    // New lines may need another height, so the layout has to ask for sizeHint() again; update()
    // alone would repaint at the old size.
    updateGeometry();
    update();
}

QSize LedgerRowButton::sizeHint() const {
    qreal width = 0;
    qreal height = 0;
    for (const Line &line : lines_) {
        width = std::max(width, lineWidth(line));
        height += lineHeight(line);
    }
    height += lineGap * std::max<qsizetype>(0, lines_.size() - 1);
    return {int(std::ceil(width + 2 * paddingH)), int(std::ceil(height + 2 * paddingV))};
}

// Only the width may shrink; the height stays that of sizeHint(), because narrowing a row never
// removes a line.
QSize LedgerRowButton::minimumSizeHint() const {
    // Texts are cut at their end rather than widening the page.
    return {int(2 * paddingH), sizeHint().height()};
}

void LedgerRowButton::focusInEvent(QFocusEvent *event) {
    // Nothing here clears the flag when the focus leaves, so paintEvent() also checks hasFocus().
    keyboardFocus_ = LookCapsuleButton::keyboardFocusAfter(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void LedgerRowButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeInside(painter, QRectF(rect()), 6, palette().color(QPalette::Highlight),
                                 1);
    // Set after the ring is drawn, so a pressed row dims its content but not its ring.
    painter.setOpacity(isDown() ? 0.7 : 1);
    const qreal right = width() - paddingH;
    qreal y = paddingV;
    for (const Line &line : lines_) {
        const qreal height = lineHeight(line);
        qreal x = paddingH;
        for (const Part &part : line) {
            // No width is left for this part or those after it; going on would give a zero or
            // negative width.
            if (x >= right)
                break;
            // In a row 120 wide, right is 114: a text at x = 90 that wants 60 gets 24 and is
            // elided to it, and the next part would start at 120 and is skipped.
            const qreal w = std::min(partWidth(part), right - x);
            const qreal h = partHeight(part);
            // Parts are centred on the line's height: a text 12 high beside a pill 16 high starts
            // 2 lower.
            const QRectF box(x, y + (height - h) / 2, w, h);
            switch (part.kind) {
            case Part::Kind::text: {
                painter.setFont(part.font);
                painter.setPen(part.color);
                const QString shown =
                    QFontMetricsF(part.font).elidedText(part.text, Qt::ElideRight, w);
                painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, shown);
                break;
            }
            case Part::Kind::pill:
                LedgerPieces::paintPill(painter, box, part.text);
                break;
            case Part::Kind::symbol:
                Symbol::paint(painter, box, part.text, part.color, symbolSize);
                break;
            }
            x += w + partGap;
        }
        // Uses the height over all the line's parts, including any that were skipped, which keeps
        // the lines in step with sizeHint().
        y += height + lineGap;
    }
}

} // namespace overbrow
