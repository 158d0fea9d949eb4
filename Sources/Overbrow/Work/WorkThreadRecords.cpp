/*
 * Builds the live view of one piece of work as a fixed column and refills it on demand. The
 * constructor lays out the permanent widgets once; sync() then reads the store's context and the
 * current subject, builds two fresh content lists and hands them to the keyed runs. Clicking a
 * proposed decision writes to the shared WorkUI, which announces the new subject and sheet through
 * its signals. Without a context both lists are empty and the widgets that depend on it are
 * hidden.
 */
#include "Overbrow/Work/WorkThreadRecords.h"

#include "Overbrow/Work/WorkConversation.h"
#include "Overbrow/Work/WorkRecordCard.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QVBoxLayout>

namespace overbrow {

WorkThreadRecords::WorkThreadRecords(WorkWindowParts &parts, QWidget *parent)
    : QWidget(parent), parts_(parts), truncated_(new WorkBanner(QString())),
      conversation_(
          new WorkConversationSection(parts.messages, parts.loader, QString(), std::nullopt)) {
    auto *column = WorkLayout::column(this, 10);
    column->addWidget(new WorkBanner(QStringLiteral(
        "Replies aren’t available here yet. This view shows what the workspace recorded.")));
    // The statement order here is the reading order from top to bottom: the item's own card, the
    // heading, the remaining cards, the truncation banner, the conversation.
    task_ = std::make_unique<WorkKeyedRun>(column);
    auto *recorded = new WorkLabel(QStringLiteral("Recorded in this workspace"), 11, QFont::Bold,
                                   WorkColor::faint);
    recorded->setContentsMargins(0, 8, 0, 0);
    recorded_ = recorded;
    column->addWidget(recorded_);
    cards_ = std::make_unique<WorkKeyedRun>(column);
    column->addWidget(truncated_);
    conversation_->setContentsMargins(0, 14, 0, 0);
    column->addWidget(conversation_);
}

bool WorkThreadRecords::showsConversation() const {
    return parts_.store.context().has_value();
}

void WorkThreadRecords::sync(const WorkItem &item) {
    const auto &context = parts_.store.context();
    const auto &subject = parts_.ui.subjectID();
    QList<WorkRecordCardContent> task;
    QList<WorkRecordCardContent> cards;
    if (context) {
        for (const auto &record : context->openTasks) {
            // Only the first open task with the item's id is used, so the top run holds at most
            // one card, and none once the task has left openTasks.
            if (record.id == item.id) {
                task.append({QStringLiteral("Task · ") + item.statusText, record, {}});
                break;
            }
        }
        if (context->goal)
            cards.append({QStringLiteral("Goal"), *context->goal, {}});
        WorkUI *ui = &parts_.ui;
        for (const auto &decision : context->proposedDecisions) {
            const QString id = decision.id;
            // The lambda takes a copy of the id because it runs on a later click, when the context
            // read here may have been replaced. The subject is set before the sheet so that
            // receivers of sheetChanged already find the right decision.
            cards.append({QStringLiteral("◇  Decision · Proposed"), decision, [ui, id] {
                              ui->setSubjectID(id);
                              ui->setSheet(WorkSheet::decide);
                          }});
        }
        for (const auto &decision : context->acceptedDecisions)
            cards.append({QStringLiteral("◇  Decision · Accepted"), decision, {}});
        for (const auto &finding : context->findings)
            cards.append({QStringLiteral("◇  Finding"), finding, {}});
        for (const auto &artifact : context->artifacts)
            cards.append({QStringLiteral("▤  Source"), artifact, {}});
    }
    // Both runs are synced even without a context; the empty lists then stand for no cards.
    workSyncRecordCards(*task_, task, subject);
    workSyncRecordCards(*cards_, cards, subject);
    recorded_->setVisible(context.has_value());
    truncated_->setVisible(context && !context->truncatedSections.isEmpty());
    if (context)
        truncated_->setText(QStringLiteral("Some results are truncated: ") +
                            context->truncatedSections.join(QStringLiteral(", ")) +
                            QLatin1Char('.'));
    conversation_->setVisible(context.has_value());
    if (context)
        conversation_->setSource(context->workspace.id, parts_.store.lastUpdated());
}

} // namespace overbrow
