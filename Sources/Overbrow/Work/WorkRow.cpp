/*
 * Builds two kinds of framed label groups and updates their texts in place. WorkRow makes its
 * child widgets once; its constructor and later updates both go through setItem, so texts, state,
 * accessible name and identity change together. Pointer enter and leave both end in setHovering,
 * which swaps the frame's fill. WorkDetailCard shows two wrapping texts and hides the second when
 * it is empty.
 */
#include "Overbrow/Work/WorkRow.h"

#include "Overbrow/Work/WorkAccessibility.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

WorkRow::WorkRow(const WorkItem &item, std::function<void()> open, QWidget *parent)
    : WorkFrame(std::nullopt, std::nullopt, 9, parent), open_(std::move(open)),
      avatar_(new WorkAvatar(item.title, 34)),
      title_((new WorkLabel(item.title, 12, QFont::Bold, WorkColor::ink))->elided()),
      subtitle_((new WorkLabel(item.subtitle, 11, QFont::Normal, WorkColor::faint))->elided()),
      state_(new WorkStateLabel(item)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 8, 7, 8);
    row->setSpacing(10);
    row->addWidget(avatar_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(state_);
    setCursor(Qt::PointingHandCursor);
    setItem(item);
    // The callback is fixed at construction while setItem changes the rest, so a row has to keep
    // showing the same piece of work. With an empty callback a press does nothing here.
    connect(this, &WorkFrame::clicked, this, [this] {
        if (open_)
            open_();
    });
}

void WorkRow::setItem(const WorkItem &item) {
    avatar_->setTitle(item.title);
    title_->setFullText(item.title);
    subtitle_->setFullText(item.subtitle);
    state_->setItem(item);
    setAccessibleName(item.title + QStringLiteral(", ") + item.subtitle + QStringLiteral(", ") +
                      item.statusText);
    setIdentity(item.id);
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
    // The resting look has no fill at all; the explicit std::optional gives both branches of the
    // choice one common type.
    setFill(on ? std::optional(hoverColor()) : std::nullopt);
}

WorkDetailCard::WorkDetailCard(const QString &title, const QString &subtitle, QWidget *parent)
    : WorkFrame(WorkColor::card, WorkColor::line, 8, parent),
      title_((new WorkLabel(title, 11, QFont::DemiBold, WorkColor::ink))->wrapping()),
      subtitle_((new WorkLabel(subtitle, 11, QFont::Normal, WorkColor::faint))->wrapping()) {
    auto *column = WorkLayout::column(this, 2, QMargins(10, 10, 10, 10));
    column->addWidget(title_);
    column->addWidget(subtitle_);
    // Comes after addWidget, since showing a label that has no parent yet would open it as a
    // window of its own.
    subtitle_->setVisible(!subtitle.isEmpty());
    setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
    WorkAccessibility::markCombined(this);
}

void WorkDetailCard::setTexts(const QString &title, const QString &subtitle) {
    title_->setFullText(title);
    subtitle_->setFullText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
    setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
}

} // namespace overbrow
