#include "Overbrow/Work/WorkAttentionRow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

WorkAttentionRow::WorkAttentionRow(const QString &title, const QString &question,
                                   const std::optional<QString> &action, bool highlighted,
                                   std::function<void()> run, QWidget *parent)
    : WorkFrame(WorkColor::attention, WorkColor::attentionLine, 10, parent), run_(std::move(run)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);
    row->addWidget(new WorkAvatar(title, 34), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(5);
    lines->addWidget((new WorkLabel(title, 12, QFont::Bold, WorkColor::ink))->wrapping());
    lines->addWidget((new WorkLabel(question, 11, QFont::Normal, questionColor()))->wrapping());
    if (action) {
        auto *cta = new WorkLabel(*action, 11, QFont::Bold, WorkColor::accentText);
        cta->setObjectName(QStringLiteral("workAttentionAction"));
        lines->addWidget(cta);
    } else {
        auto *none =
            new WorkLabel(QStringLiteral("Not part of this view, so it can’t be opened here."), 11,
                          QFont::Normal, WorkColor::faint);
        none->setObjectName(QStringLiteral("workAttentionAction"));
        lines->addWidget(none->wrapping());
    }
    row->addLayout(lines, 1);
    setEnabled(action.has_value());
    setCursor(action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setHighlighted(highlighted);
    setAccessibleName(title);
    connect(this, &WorkFrame::clicked, this, [this] {
        if (isEnabled() && run_)
            run_();
    });
}

} // namespace overbrow
