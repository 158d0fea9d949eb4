/*
 * Measures and paints an optional symbol and a title over a filled capsule. sizeHint() and
 * paintEvent() both use contentWidth(), so the room asked for and the centring of the label rest
 * on the same sum. Focus events set keyboardFocus_, which paintEvent() reads to decide whether to
 * draw the ring.
 */
#include "Overbrow/Design/LookCapsuleButton.h"

#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/Symbol.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace overbrow {

LookCapsuleButton::LookCapsuleButton(QString title, std::optional<QString> icon,
                                     std::function<void()> action, Style style, QWidget *parent)
    : QAbstractButton(parent), icon_(std::move(icon)), style_(std::move(style)) {
    setText(title);
    setFont(style_.titleFont);
    // Tab reaches the button, but a click leaves the focus where it was, for instance in a text
    // field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    // An empty function stays unconnected, because calling one throws std::bad_function_call.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

qreal LookCapsuleButton::contentWidth() const {
    qreal width = QFontMetricsF(style_.titleFont).horizontalAdvance(text());
    // A title 60 wide with a symbol side of 14 and a spacing of 5 gives 79.
    if (icon_)
        width += Symbol::side(style_.symbolSize) + style_.spacing;
    return width;
}

QSize LookCapsuleButton::sizeHint() const {
    const QFontMetricsF metrics(style_.titleFont);
    qreal content = metrics.height();
    if (icon_)
        content = std::max(content, Symbol::side(style_.symbolSize));
    return {int(std::ceil(contentWidth() + 2 * style_.paddingH)),
            int(std::ceil(content + 2 * style_.paddingV))};
}

QSize LookCapsuleButton::minimumSizeHint() const {
    return sizeHint();
}

bool LookCapsuleButton::keyboardFocusAfter(const QFocusEvent *event, bool before) {
    // A focus that comes back with its window keeps the mark it had.
    if (event->reason() == Qt::MouseFocusReason || event->reason() == Qt::MenuBarFocusReason)
        return false;
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return before;
    // Tab, shortcuts and a plain setFocus() call all end here and show the ring.
    return true;
}

void LookCapsuleButton::focusInEvent(QFocusEvent *event) {
    // The flag is not reset when focus is lost, so it still holds the earlier answer when the
    // window becomes active again. That is also why paintEvent() tests hasFocus() as well.
    keyboardFocus_ = keyboardFocusAfter(event, keyboardFocus_);
    QAbstractButton::focusInEvent(event);
}

void LookCapsuleButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    LookShapes::fillCapsule(painter, bounds, style_.fill);
    if (style_.hairline)
        LookShapes::strokeCapsuleInside(painter, bounds, *style_.hairline);
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeCapsuleInside(painter, bounds, palette().color(QPalette::Highlight), 1);

    // The label, not the capsule, dims when pressed or disabled.
    painter.setOpacity(!isEnabled() ? 0.4 : (isDown() ? 0.7 : 1));
    const qreal total = contentWidth();
    // Symbol and title are centred as one block: a label 80 wide in a button 104 wide starts at
    // 12.
    qreal x = (bounds.width() - total) / 2;
    const qreal side = Symbol::side(style_.symbolSize);
    if (icon_ && !style_.iconTrailing) {
        Symbol::paint(painter, QRectF(x, (bounds.height() - side) / 2, side, side), *icon_,
                      style_.content, style_.symbolSize);
        x += side + style_.spacing;
    }
    painter.setFont(style_.titleFont);
    painter.setPen(style_.content);
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
    if (icon_ && style_.iconTrailing) {
        x += QFontMetricsF(style_.titleFont).horizontalAdvance(text()) + style_.spacing;
        Symbol::paint(painter, QRectF(x, (bounds.height() - side) / 2, side, side), *icon_,
                      style_.content, style_.symbolSize);
    }
}

} // namespace overbrow
