/*
 * Builds the live board from the store and derives the texts that depend on its phase.
 * WorkUI::board collects the store's values and passes them to WorkBoard::live, which settles the
 * name first and then the phase: an error comes before a context, and a context before the loading
 * state. The texts for the unreachable state and the status item are then read from the finished
 * board. WorkAttentionTarget::resolve separately decides where a needs-you entry leads.
 */
#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickRecords.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

namespace overbrow {

WorkBoard WorkBoard::live(const TarnwickWorkspaceContext *context, bool isLoading,
                          const std::optional<QString> &errorMessage, bool hasWorkspaces,
                          bool hasLoaded, const std::optional<QString> &selectedWorkspaceName) {
    WorkBoard b;
    b.isSample = false;
    if (context != nullptr) {
        b.workspaceName = context->workspace.name;
        b.isWorkspaceKnown = true;
    } else if (selectedWorkspaceName) {
        b.workspaceName = *selectedWorkspaceName;
        b.isWorkspaceKnown = true;
    } else {
        b.workspaceName = QStringLiteral("Tarnwick");
        b.isWorkspaceKnown = false;
    }
    // An error wins even if a context is at hand: the board keeps the workspace name but its lists
    // stay empty. itemsComplete is true here so that moreWorkLink offers no link for the empty
    // list.
    if (errorMessage) {
        b.phase = WorkPhase::unreachable(*errorMessage);
        b.attentionComplete = false;
        b.itemsComplete = true;
        return b;
    }
    if (context != nullptr) {
        for (const auto &entry : context->needsYou)
            b.attention.append({entry.id, entry.summary, WorkBoardText::question(entry.reason)});
        b.attentionComplete = context->attentionComplete;
        // Each open task gets the status open, whatever its own state, which shows only in
        // statusText. Each is also pinned, so glanceItems returns them all and moreWorkLink counts
        // them all.
        for (const auto &task : context->openTasks)
            b.items.append({task.id, task.title, b.workspaceName, WorkItem::Status::open,
                            WorkBoardText::statusText(task.status), true});
        b.itemsComplete = !context->truncatedSections.contains(QStringLiteral("tasks"));
        // Empty lists mean no work only if the attention list is complete; otherwise there may be
        // items that did not arrive, and the phase is loaded.
        b.phase = (b.items.isEmpty() && b.attention.isEmpty() && b.attentionComplete)
                      ? WorkPhase::noWork()
                      : WorkPhase::loaded();
        return b;
    }
    // Without a context, known workspaces mean that one is still on its way, and so does a first
    // load in progress. With no workspaces, a reload after an earlier load stays at noWork instead
    // of going back to connecting.
    b.phase = (hasWorkspaces || (isLoading && !hasLoaded)) ? WorkPhase::connecting()
                                                           : WorkPhase::noWork();
    // An empty attention list is a real answer only when there is no work; while connecting it is
    // merely not known yet.
    b.attentionComplete = b.phase.kind == WorkPhase::Kind::noWork;
    b.itemsComplete = true;
    return b;
}

QString WorkBoard::unreachableText() const {
    if (phase.kind != WorkPhase::Kind::unreachable)
        return {};
    const QString shown = TarnwickViewerCopy::display(phase.message);
    // Messages that begin this way follow the short sentence directly, without the promise that
    // work will show when the connection returns.
    if (shown.startsWith(QStringLiteral("Today's ")))
        return QStringLiteral("Your work is saved. ") + phase.message;
    const QString saved =
        QStringLiteral("Your work is saved. We’ll show it when the connection returns.");
    // Returns before the join so that an empty message leaves no line break at the end.
    if (phase.message.isEmpty())
        return saved;
    return saved + QLatin1Char('\n') + phase.message;
}

QString WorkBoard::statusItemAccessibilityLabel() const {
    switch (phase.kind) {
    case WorkPhase::Kind::loaded:
        // The count is spoken only when the list is complete, since a partial one would give too
        // low a number. One item reads "1 needs you", two read "2 need you", and none leaves the
        // plain name.
        if (attentionComplete && attention.size() == 1)
            return QStringLiteral("Tarnwick, 1 needs you");
        if (attentionComplete && attention.size() >= 2)
            return QStringLiteral("Tarnwick, ") + QString::number(attention.size()) +
                   QStringLiteral(" need you");
        return QStringLiteral("Tarnwick");
    case WorkPhase::Kind::connecting:
    case WorkPhase::Kind::noWork:
        return QStringLiteral("Tarnwick");
    case WorkPhase::Kind::unreachable:
        if (TarnwickViewerCopy::display(phase.message).startsWith(QStringLiteral("Today's ")))
            return QStringLiteral("Tarnwick, offline, daily limit reached");
        return QStringLiteral("Tarnwick, offline");
    }
    return QStringLiteral("Tarnwick");
}

WorkAttentionTarget WorkAttentionTarget::resolve(const TarnwickAttention &entry,
                                                 const TarnwickWorkspaceContext &context) {
    // Decisions are searched first, so an id found in both lists leads to the decision. An entry
    // in neither list has nothing to open and gets an empty id.
    for (const auto &decision : context.proposedDecisions) {
        if (decision.id == entry.id)
            return {Kind::decide, entry.id};
    }
    for (const auto &task : context.openTasks) {
        if (task.id == entry.id)
            return {Kind::thread, entry.id};
    }
    return {Kind::unavailable, {}};
}

WorkBoard WorkUI::board(const TarnwickViewerStore &store) const {
    if (isSample_)
        return WorkBoard::sample();
    std::optional<QString> selectedName;
    // If the selected id is not in the list, the name stays unset, and without a context live
    // falls back to its default name.
    if (const auto &selected = store.selectedWorkspaceID()) {
        for (const auto &workspace : store.workspaces()) {
            if (workspace.id == *selected) {
                selectedName = workspace.name;
                break;
            }
        }
    }
    const auto &context = store.context();
    // The pointer refers to the store's own context and is used only during this call; a last
    // update time stands for having loaded once.
    return WorkBoard::live(context ? &*context : nullptr, store.isLoading(), store.errorMessage(),
                           !store.workspaces().isEmpty(), store.lastUpdated().has_value(),
                           selectedName);
}

} // namespace overbrow
