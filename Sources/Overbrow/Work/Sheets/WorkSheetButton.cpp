/*
 * Paints a push button by hand in one of two styles and runs a replaceable action when it is
 * clicked. The base class handles mouse and keyboard and emits the click; the painting reads the
 * enabled, pressed and focus state afresh each time.
 */
#include "Overbrow/Work/Sheets/WorkSheetButton.h"

#include "Overbrow/Work/WorkPieces.h"

#include <QEvent>
#include <QPainter>

namespace overbrow {

WorkSheetButton::WorkSheetButton(const QString &title, bool primary, bool disabled,
                                 std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), primary_(primary), action_(std::move(action)) {
    setText(title);
    setAccessibleName(title);
    setFont(WorkFont::system(11, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setEnabled(!disabled);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The action may rebuild the dialog that holds this button; it runs on a copy.
        if (auto run = action_)
            run();
    });
}

void WorkSheetButton::setAction(std::function<void()> action) {
    // The click handler reads the action at the moment of the click, so a new one works without
    // connecting again, and an empty one turns clicks into nothing.
    action_ = std::move(action);
}

QSize WorkSheetButton::sizeHint() const {
    const QFontMetrics fm(font());
    // Leaves 12 at each side of the title and 8 above and below: a title 60 wide in a font 14 high
    // gives 84 by 30.
    return QSize(fm.horizontalAdvance(text()) + 24, fm.height() + 16);
}

void WorkSheetButton::changeEvent(QEvent *event) {
    // The opacity depends on the enabled state, so a change of it needs a repaint.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

void WorkSheetButton::paintEvent(QPaintEvent *) {
    const WorkButtonStyle style{primary_ ? WorkButtonStyle::Kind::primary
                                         : WorkButtonStyle::Kind::plain};
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal opacity = isEnabled() ? 1.0 : 0.45;
    if (isDown())
        opacity *= 0.75;
    painter.setOpacity(opacity);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto fill = style.fill();
    const auto stroke = style.stroke();
    // A style may lack a fill or a stroke; the missing one is then switched off.
    painter.setBrush(fill ? QBrush(fill->current()) : Qt::NoBrush);
    painter.setPen(stroke ? QPen(stroke->current(), 1) : Qt::NoPen);
    painter.drawRoundedRect(r, 7, 7);
    painter.setPen(style.label());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (focus_.isShown(this)) {
        // The ring is drawn at full strength even while the button is pressed and faded. On a
        // primary button it lies 2 inside the edge, so its radius drops from 7 to 5 to stay
        // parallel to the corner.
        painter.setOpacity(1.0);
        if (primary_)
            paintWorkFocusRing(painter, QRectF(rect()).adjusted(2, 2, -2, -2), 5, style.label());
        else
            paintWorkFocusRing(painter, rect(), 7);
    }
}

void WorkSheetButton::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

} // namespace overbrow
