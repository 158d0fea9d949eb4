#include "Overbrow/Work/WorkRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

WorkRow::WorkRow(const WorkItem &item, std::function<void()> open, QWidget *parent)
    : WorkFrame(std::nullopt, std::nullopt, 9, parent), open_(std::move(open)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 8, 7, 8);
    row->setSpacing(10);
    row->addWidget(new WorkAvatar(item.title, 34));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget((new WorkLabel(item.title, 12, QFont::Bold, WorkColor::ink))->elided());
    texts->addWidget((new WorkLabel(item.subtitle, 11, QFont::Normal, WorkColor::faint))->elided());
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(new WorkStateLabel(item));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item.title + QStringLiteral(", ") + item.subtitle + QStringLiteral(", ") +
                      item.statusText);
    setIdentity(item.id);
    connect(this, &WorkFrame::clicked, this, [this] {
        if (open_)
            open_();
    });
}

void WorkRow::enterEvent(QEnterEvent *event) {
    setHovering(true);
    WorkFrame::enterEvent(event);
}

void WorkRow::leaveEvent(QEvent *event) {
    setHovering(false);
    WorkFrame::leaveEvent(event);
}

void WorkRow::setHovering(bool on) {
    hovering_ = on;
    setFill(on ? std::optional(hoverColor()) : std::nullopt);
}

WorkDetailCard::WorkDetailCard(const QString &title, const QString &subtitle, QWidget *parent)
    : WorkFrame(WorkColor::card, WorkColor::line, 8, parent) {
    auto *column = WorkLayout::column(this, 2, QMargins(10, 10, 10, 10));
    column->addWidget((new WorkLabel(title, 11, QFont::DemiBold, WorkColor::ink))->wrapping());
    if (!subtitle.isEmpty())
        column->addWidget(
            (new WorkLabel(subtitle, 11, QFont::Normal, WorkColor::faint))->wrapping());
}

} // namespace overbrow
