/*
 * Turns the sample board or the live context into one common row form, then brings the row widgets
 * in line with it. `sync` is the entry point: it picks the notice to show, builds the rows, and
 * hands them with their ids as keys to the keyed run, which uses one callback to make a row and
 * another to refresh it.
 */
#include "Overbrow/Work/WorkNeedsYouPage.h"

#include "Overbrow/Work/WorkAttentionRow.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QVBoxLayout>

namespace overbrow {

WorkNeedsYouPage::WorkNeedsYouPage(WorkWindowParts &parts, QWidget *parent)
    : WorkListPage(parts, QStringLiteral("Needs you"), 9, parent),
      noWorkspace_(workNoWorkspaceBlank()),
      incomplete_(new WorkBanner(
          QStringLiteral("This list may be incomplete because some results were truncated."))),
      nothing_(new WorkBlank(QStringLiteral("✓"), QStringLiteral("Nothing needs you"),
                             QStringLiteral("Your work is carrying on."))) {
    column()->addWidget(noWorkspace_);
    column()->addWidget(incomplete_);
    column()->addWidget(nothing_);
    rows_ = std::make_unique<WorkKeyedRun>(column());
    // Comes last, once the notices and the run of rows have their place in the column.
    finish();
}

QList<WorkNeedsYouPage::Row> WorkNeedsYouPage::rows(const WorkBoard &b) const {
    QList<Row> rows;
    WorkUI *ui = &parts_.ui;
    // Sample entries come from the board, and each one opens the decision sheet. Live entries come
    // from the store's context, where the target decides the action.
    if (ui->isSample()) {
        for (const auto &entry : b.attention) {
            const QString id = entry.id;
            // The id is copied for the closure, which runs on a later press, when the board entry
            // may be gone.
            rows.append({id, entry.title, entry.question, QStringLiteral("Review the question  →"),
                         [ui, id] {
                             ui->setSubjectID(id);
                             ui->setSheet(WorkSheet::decide);
                         }});
        }
        return rows;
    }
    const auto &context = parts_.store.context();
    if (!context)
        return rows;
    for (const auto &entry : context->needsYou) {
        const auto target = WorkAttentionTarget::resolve(entry, *context);
        // A row starts with no action and an empty `run`. Targets other than a decision or a
        // thread keep it so, and the row only informs.
        Row row{entry.id, entry.summary, WorkBoardText::question(entry.reason), std::nullopt, {}};
        // The target's id, not the entry's, becomes the subject on a press; the entry's id stays
        // the key of the row.
        const QString targetID = target.id;
        if (target.kind == WorkAttentionTarget::Kind::decide) {
            row.action = QStringLiteral("Review the question  →");
            row.run = [ui, targetID] {
                ui->setSubjectID(targetID);
                ui->setSheet(WorkSheet::decide);
            };
        } else if (target.kind == WorkAttentionTarget::Kind::thread) {
            row.action = QStringLiteral("Open the task  →");
            row.run = [ui, targetID] {
                ui->setSubjectID(targetID);
                ui->setRoute(WorkRoute::thread(targetID));
            };
        }
        rows.append(std::move(row));
    }
    return rows;
}

void WorkNeedsYouPage::sync(const WorkBoard &b) {
    const bool missing = !parts_.ui.isSample() && !parts_.store.context();
    // At most one of the three shows. An empty list that was truncated gets the banner and not
    // "Nothing needs you", since items may have been cut off.
    noWorkspace_->setVisible(missing);
    incomplete_->setVisible(!missing && !b.attentionComplete);
    nothing_->setVisible(!missing && b.attention.isEmpty() && b.attentionComplete);

    const QList<Row> list = rows(b);
    const auto &subject = parts_.ui.subjectID();
    QStringList keys;
    for (const auto &row : list)
        keys << row.id;
    rows_->sync<WorkAttentionRow>(
        keys,
        [&](int i) {
            const Row &r = list[i];
            auto *row = new WorkAttentionRow(r.title, r.question, r.action,
                                             subject && *subject == r.id, r.run);
            // The identity is set only when a row is made, because a refreshed row is matched by
            // the same key.
            row->setIdentity(r.id);
            return row;
        },
        [&](WorkAttentionRow *row, int i) {
            const Row &r = list[i];
            row->setContent(r.title, r.question, r.action, r.run);
            row->setHighlighted(subject && *subject == r.id);
        });
    syncFooter(static_cast<int>(b.attention.size()));
}

} // namespace overbrow
