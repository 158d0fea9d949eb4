/*
 * Lays out an avatar beside a column of title, question and a last line, which is either the
 * action or a fixed note that the item can't be opened. setContent chooses between the two by
 * whether an action is given, and the constructor goes through it as well. The click handler is
 * connected once and reads the stored callback, so an update swaps the callback and leaves the
 * connection alone.
 */
#include "Overbrow/Work/WorkAttentionRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

WorkAttentionRow::WorkAttentionRow(const QString &title, const QString &question,
                                   const std::optional<QString> &action, bool highlighted,
                                   std::function<void()> run, QWidget *parent)
    : WorkFrame(WorkColor::attention, WorkColor::attentionLine, 10, parent),
      avatar_(new WorkAvatar(title, 34)),
      title_((new WorkLabel(title, 12, QFont::Bold, WorkColor::ink))->wrapping()),
      question_((new WorkLabel(question, 11, QFont::Normal, questionColor()))->wrapping()),
      action_(new WorkLabel(action.value_or(QString()), 11, QFont::Bold, WorkColor::accentText)),
      unavailable_(
          (new WorkLabel(QStringLiteral("Not part of this view, so it can’t be opened here."), 11,
                         QFont::Normal, WorkColor::faint))
              ->wrapping()) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);
    row->addWidget(avatar_, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(5);
    lines->addWidget(title_);
    lines->addWidget(question_);
    action_->setObjectName(QStringLiteral("workAttentionAction"));
    // Both labels share one object name because setContent shows one of them at a time; a lookup
    // by that name has to check which is visible.
    unavailable_->setObjectName(QStringLiteral("workAttentionAction"));
    lines->addWidget(action_);
    lines->addWidget(unavailable_);
    row->addLayout(lines, 1);
    setHighlighted(highlighted);
    setContent(title, question, action, std::move(run));
    connect(this, &WorkFrame::clicked, this, [this] {
        // Tested at click time, since setContent can disable the row or store an empty callback
        // after the connection is made, and an empty std::function must not be called.
        if (isEnabled() && run_)
            run_();
    });
}

void WorkAttentionRow::setContent(const QString &title, const QString &question,
                                  const std::optional<QString> &action, std::function<void()> run) {
    run_ = std::move(run);
    avatar_->setTitle(title);
    title_->setFullText(title);
    question_->setFullText(question);
    action_->setFullText(action.value_or(QString()));
    // Presence decides, not length: an empty string still counts as an action and leaves the row
    // enabled with a blank line, while nullopt disables it and brings up the note.
    action_->setVisible(action.has_value());
    unavailable_->setVisible(!action.has_value());
    setEnabled(action.has_value());
    setCursor(action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(title);
}

} // namespace overbrow
