/*
 * Builds and paints one selectable row: the constructor lays the labels out to the right of a
 * reserved strip, and paintEvent draws the card, the ring in that strip and the focus ring. The
 * selection is set once, at construction, so showing another one takes a new row. A click runs the
 * callback and changes nothing in the row itself.
 */
#include "Overbrow/Work/Sheets/WorkSheetOption.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

namespace {
constexpr int inset = 11;
constexpr int ring = 15;
} // namespace

WorkSheetOption::WorkSheetOption(const QString &title, const QString &text, bool selected,
                                 std::function<void()> choose, QWidget *parent)
    : QAbstractButton(parent), title_(title), selected_(selected) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(text);
    setCheckable(true);
    // The empty nextCheckState keeps a click from toggling this, so it stays in step with
    // selected_.
    setChecked(selected);
    WorkAccessibility::markChoice(this);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    auto *row = new QHBoxLayout(this);
    // The left margin is 11 + 15 + 11 = 37: the ring spans 11 to 26 and the texts start after
    // another 11.
    row->setContentsMargins(inset + ring + inset, inset, inset, inset);
    row->setSpacing(0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(5);
    // The row reads as one button by its title and text; the labels would say them again.
    auto *t = (new WorkLabel(title, 12, QFont::Bold, std::nullopt))->wrapping();
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    WorkAccessibility::markDecorative(t);
    texts->addWidget(t);
    if (!text.isEmpty()) {
        auto *body = (new WorkLabel(text, 11, QFont::Normal, WorkColor::muted))->wrapping();
        body->setAttribute(Qt::WA_TransparentForMouseEvents);
        WorkAccessibility::markDecorative(body);
        texts->addWidget(body);
    }
    row->addLayout(texts, 1);
    connect(this, &QAbstractButton::clicked, this, [choose] {
        // The call goes through a local copy, which lives until it returns even if the callback
        // gets this row deleted. An empty function is skipped.
        if (auto run = choose)
            run();
    });
}

void WorkSheetOption::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.85);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(
        QPen(selected_ ? WorkColor::dynamic(0xE5AB91).current() : WorkColor::line.current(), 1));
    painter.setBrush(selected_ ? WorkColor::dynamic(0xFFF9F4).current()
                               : WorkColor::card.current());
    painter.drawRoundedRect(r, 9, 9);
    // The ring sits beside the title's first line; its stroke is drawn inside its bounds.
    const qreal width = selected_ ? 4 : 1;
    const QRectF bounds(inset, inset + 1, ring, ring);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(
        selected_ ? WorkColor::orange.current() : WorkColor::dynamic(0xD7CFC5).current(), width));
    // A stroke is centred on its path, so the path moves in by half the width. Selected, an
    // ellipse of 11 with a stroke of 4 reaches 15 outside and leaves a hole of 7.
    painter.drawEllipse(bounds.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    if (focus_.isShown(this))
        paintWorkFocusRing(painter, rect(), 9);
}

void WorkSheetOption::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

} // namespace overbrow
