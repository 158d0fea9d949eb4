/*
 * Draws a dashed panel of centred texts and passes dropped URLs to a handler supplied from
 * outside. Setting the handler switches drops on or off; a drag is then judged on entry by whether
 * it carries URLs, and the drop itself by the handler's answer.
 */
#include "Overbrow/Work/Sheets/WorkSheetDropArea.h"

#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

WorkSheetDropArea::WorkSheetDropArea(const QString &title, const QString &text, QWidget *extra,
                                     QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(6);
    auto *glyph =
        new WorkLabel(QStringLiteral("\u2301"), 25, QFont::Normal, WorkColor::dynamic(0xD97554));
    glyph->setAlignment(Qt::AlignCenter);
    WorkAccessibility::markDecorative(glyph);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto *t = new WorkLabel(title, 12, QFont::Bold, std::nullopt);
    t->setAlignment(Qt::AlignCenter);
    column->addWidget(t, 0, Qt::AlignHCenter);
    auto *body = (new WorkLabel(text, 11, QFont::Normal, WorkColor::muted))->wrapping();
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(body);
    // The layout gives the extra widget this area as its parent, which then owns it; null leaves
    // the place out.
    if (extra != nullptr)
        column->addWidget(extra, 0, Qt::AlignHCenter);
}

void WorkSheetDropArea::setDropHandler(std::function<bool(const QList<QUrl> &)> handler) {
    handler_ = std::move(handler);
    // An empty handler turns drops off again, so the widget never invites a drop that nobody would
    // take.
    setAcceptDrops(static_cast<bool>(handler_));
}

bool WorkSheetDropArea::deliver(const QList<QUrl> &urls) {
    // Checked here as well as by Qt, because this method is public and can be called without a
    // real drag.
    if (!handler_ || !isEnabled())
        return false;
    // The handler may rebuild the dialog around this area; it runs on a copy.
    auto handler = handler_;
    return handler(urls);
}

void WorkSheetDropArea::dragEnterEvent(QDragEnterEvent *event) {
    // Qt sends the drop only to a widget that accepted the drag. Just the presence of URLs is
    // tested; whether they suit is left to the handler at the drop.
    if (handler_ && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WorkSheetDropArea::dropEvent(QDropEvent *event) {
    // Data without URLs reaches the handler as an empty list, so a handler must cope with one.
    const QList<QUrl> urls =
        event->mimeData()->hasUrls() ? event->mimeData()->urls() : QList<QUrl>();
    // The answer goes back to the source of the drag: a refused drop is ignored, not reported as
    // taken.
    if (deliver(urls))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WorkSheetDropArea::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(WorkColor::dynamic(0xFFF7F0).current());
    QPen pen(WorkColor::dynamic(0xE8A487).current(), 1.5);
    // Qt counts dashes in pen widths: 5 points of dash and 5 of gap.
    pen.setDashPattern({5.0 / 1.5, 5.0 / 1.5});
    painter.setPen(pen);
    // The inset is half of the 1.5 pen, which keeps the whole dash inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 11, 11);
}

} // namespace overbrow
