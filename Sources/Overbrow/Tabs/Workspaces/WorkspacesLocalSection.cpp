// The Workspaces tab's third section: every session grouped by its working folder, the
// worktree plan of each session that has one, and the git actions behind the plan's buttons.

#include "Overbrow/Tabs/Workspaces/WorkspacesView.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Workspaces/CheckpointBoard.h"
#include "Overbrow/Tabs/Workspaces/WorkspacesPieces.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace overbrow {

using namespace WorkspacesPieces;

namespace {

const QString outsideRoot = QStringLiteral("Refused: directory is outside the allowed root");

// Used by previewMerge(), and by mergeWorktree() when the worktree lies outside the allowed root.
QString mergePreview(const WorktreeBoard::Plan &plan) {
    return QStringLiteral("Preview only. Nothing is merged. Branch ") + plan.branch + u'.';
}

// git's own words when it printed any, else the fallback.
QString printedOr(const QString &output, const QString &fallback) {
    // Output made of nothing but blanks and line ends counts as none, so the user never gets an
    // empty note.
    const QString printed = Text::trimmed(output);
    return printed.isEmpty() ? fallback : printed;
}

} // namespace

QString WorkspacesView::worktreesRoot() const {
    // Asked anew at each use and not remembered, so a changed root shows at the next evaluation.
    return worktreesRoot_();
}

WorktreeBoard::Plan WorkspacesView::planFor(const RegistrySession &session,
                                            const QString &directory) const {
    // Plans are not stored. Each rebuild works them out again, and the pills keep a copy of the
    // one they were drawn with.
    return WorktreeBoard::plan(session, directory, worktreesRoot(), planID(session));
}

QWidget *WorkspacesView::localSection(const std::vector<WorktreeBoard::Group> &groups,
                                      const SessionRegistry::Counts &counts,
                                      const QString &detail) {
    auto *section = new QWidget;
    auto *column = itemColumn(section, 8);
    auto *header = text(localHeader(counts.total, detail), Look::sans(13), Look::textSecondary());
    header->setToolTip(WorkspaceBoard::limitation);
    header->setAccessibleName(localHeaderLabel(counts.total, detail));
    header->setAccessibleDescription(WorkspaceBoard::limitation);
    column->addWidget(header);
    // Without groups the section ends after one line of text; the header above still shows the
    // count.
    if (groups.empty()) {
        column->addWidget(
            text(QStringLiteral("No local sessions yet."), Look::sans(13), Look::textTertiary()));
        column->addSpacing(12);
        return section;
    }
    auto *blocks = new QWidget;
    auto *list = itemColumn(blocks, 12);
    for (const WorktreeBoard::Group &group : groups) {
        auto *block = groupBlock(group);
        block->setObjectName(QStringLiteral("group|") + group.id());
        list->addWidget(block);
    }
    column->addWidget(blocks);
    return section;
}

QWidget *WorkspacesView::groupBlock(const WorktreeBoard::Group &group) {
    auto *block = new QWidget;
    auto *column = itemColumn(block, 4);
    column->addWidget(text(group.directory.value_or(QStringLiteral("No working directory")),
                           Look::sans(12, QFont::DemiBold), Look::textSecondary()));
    for (const RegistrySession &session : group.sessions) {
        auto *entry = new QWidget;
        auto *items = itemColumn(entry, 4);
        // The row gets a text in place of a missing directory, but a plan needs a real path, so a
        // session without one has no git pills.
        items->addWidget(sessionRow(
            session, group.directory.value_or(QStringLiteral("No working directory yet"))));
        if (group.directory)
            items->addWidget(planBlock(session, *group.directory));
        column->addWidget(entry);
    }
    return block;
}

QWidget *WorkspacesView::planBlock(const RegistrySession &session, const QString &directory) {
    const WorktreeBoard::Plan plan = planFor(session, directory);
    // This key ties the parts together: running_, the three note maps, the checkpoint ids and the
    // names of the pills all use it.
    const QString key = QString::fromStdString(session.key.pickerKey());
    // One run blocks all pills of its own session, while other sessions stay usable.
    const bool busy = running_.contains(key);

    auto *block = new QWidget;
    auto *column = itemColumn(block, 4);
    column->setContentsMargins(42, 0, 0, 8);
    column->addWidget(selectable(plan.branch, Look::mono(11), Look::textSecondary(), 1));
    column->addWidget(selectable(plan.worktreePath, Look::mono(11), Look::textTertiary(), 2));

    const auto pill = [&](const QString &title, const QString &name, auto action) {
        // The handler is a member function pointer, which is why the five actions share the
        // signature (plan, key). Plan and key are captured by copy, since the locals are gone when
        // the pill is pressed.
        auto *button =
            new LookGhostPill(title, [this, plan, key, action] { (this->*action)(plan, key); });
        // replace() looks for this name to give the focus back after a rebuild, so it has to stay
        // the same from one build to the next and differ between pills.
        button->setObjectName(name + u'|' + key);
        button->setEnabled(!busy);
        return button;
    };
    auto *first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(8);
    first->addWidget(pill(QStringLiteral("Prepare worktree"), QStringLiteral("prepare"),
                          &WorkspacesView::prepareWorktree));
    first->addWidget(pill(QStringLiteral("Merge preview"), QStringLiteral("mergePreview"),
                          &WorkspacesView::previewMerge));
    first->addWidget(
        pill(QStringLiteral("Merge"), QStringLiteral("merge"), &WorkspacesView::mergeWorktree));
    first->addStretch(1);
    column->addLayout(first);
    auto *second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(8);
    second->addWidget(pill(QStringLiteral("Checkpoint"), QStringLiteral("checkpoint"),
                           &WorkspacesView::saveCheckpoint));
    auto *undo =
        pill(QStringLiteral("Undo"), QStringLiteral("undo"), &WorkspacesView::undoCheckpoint);
    undo->setToolTip(QStringLiteral(
        "Undo stays a preview in this build unless the directory is a shell worktree."));
    second->addWidget(undo);
    second->addStretch(1);
    column->addLayout(second);

    // An undo has no map of its own; its outcome appears as the checkpoint note.
    for (const QMap<QString, QString> *notes : {&prepareNotes_, &mergeNotes_, &checkpointNotes_})
        if (notes->contains(key))
            column->addWidget(noteLine(notes->value(key)));
    return block;
}

// ----- the actions

void WorkspacesView::startRun(const QString &key, std::function<RunNotes()> work) {
    // A second run for the same key is dropped here, whatever the pills show. The set is touched
    // only on the view's thread, so the check and the insert below belong together without a lock.
    if (running_.contains(key))
        return;
    running_.insert(key);
    // Redraws the pills as disabled before git starts. The pressed pill is replaced by this call,
    // yet replace() deletes it later, so references into its handler, such as key, hold until this
    // method ends.
    reevaluate();
    // The watcher goes with the tab: a run that ends after the tab went is only dropped, and
    // git is left to finish what it started.
    auto *watcher = new QFutureWatcher<RunNotes>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        const RunNotes notes = watcher->result();
        watcher->deleteLater();
        // Taken out before reevaluate() below, so the section is rebuilt with its pills enabled.
        running_.remove(key);
        // Only fields the run filled are taken over: a merge leaves the prepare note standing, and
        // a failed checkpoint leaves the earlier id in place for undo.
        if (notes.prepare)
            prepareNotes_[key] = *notes.prepare;
        if (notes.merge)
            mergeNotes_[key] = *notes.merge;
        if (notes.checkpointSHA)
            checkpointSHAs_[key] = *notes.checkpointSHA;
        if (notes.checkpoint)
            checkpointNotes_[key] = *notes.checkpoint;
        reevaluate();
        // Emitted last, when the notes and the pills already show the outcome.
        emit gitRunFinished(key);
    });
    // The future is set after the connection, so a run that ends at once is still reported. The
    // work runs on another thread and must not touch the view, so the actions capture copies of
    // all they need.
    watcher->setFuture(QtConcurrent::run(&WorktreeBoard::actionPool(), std::move(work)));
}

void WorkspacesView::prepareWorktree(const WorktreeBoard::Plan &plan, const QString &key) {
    startRun(key, [plan, git = git_] {
        // The four places are the prepare note, the merge note, the checkpoint note and the
        // checkpoint id, in that order; an empty one changes nothing.
        return RunNotes{prepareNote(WorktreeBoard::prepare(plan, true, git)), {}, {}, {}};
    });
}

void WorkspacesView::previewMerge(const WorktreeBoard::Plan &plan, const QString &key) {
    // No git is run here, so the note is written directly. While a run is on for this session the
    // press is ignored.
    if (running_.contains(key))
        return;
    mergeNotes_[key] = mergePreview(plan);
    reevaluate();
}

void WorkspacesView::mergeWorktree(const WorktreeBoard::Plan &plan, const QString &key) {
    // The root is read now, on the view's thread, and goes to the worker as a copy.
    startRun(key, [plan, root = worktreesRoot(), git = git_] {
        const auto merged = [&]() -> QString {
            // Outside the allowed root the merge turns into a preview and git is not started.
            if (!WorktreeBoard::isInsideAllowedRoot(plan.worktreePath, root))
                return mergePreview(plan);
            // The trimmed name is both what is checked and what git receives, so nothing unchecked
            // slips in between.
            const QString branch = Text::trimmed(plan.branch);
            if (!WorktreeBoard::isMergeBranch(branch))
                return QStringLiteral("Refused: bad branch name");
            if (!WorktreeBoard::isInsideAllowedRoot(plan.worktreePath, root))
                return outsideRoot;
            // --no-ff makes a merge commit even where git could just move the branch forward, and
            // --no-edit keeps git from opening an editor for the message, which nobody could
            // answer here.
            const GitOutcome outcome =
                git(plan.worktreePath, {QStringLiteral("merge"), QStringLiteral("--no-ff"),
                                        QStringLiteral("--no-edit"), branch});
            if (!outcome)
                return outcome.error();
            return printedOr(*outcome, QStringLiteral("Merge finished for ") + plan.branch + u'.');
        };
        return RunNotes{{}, merged(), {}, {}};
    });
}

void WorkspacesView::saveCheckpoint(const WorktreeBoard::Plan &plan, const QString &key) {
    startRun(key, [plan, root = worktreesRoot(), git = git_] {
        if (!WorktreeBoard::isInsideAllowedRoot(plan.worktreePath, root))
            return RunNotes{{}, {}, QStringLiteral("Preview only. Nothing is saved."), {}};
        const GitOutcome saved = CheckpointBoard::save(true, plan.worktreePath, root, git);
        if (!saved)
            return RunNotes{{}, {}, saved.error(), {}};
        // The result fills two places: the text to show and the id that undoCheckpoint() reads
        // later.
        return RunNotes{{}, {}, QStringLiteral("Checkpoint ") + *saved + u'.', *saved};
    });
}

void WorkspacesView::undoCheckpoint(const WorktreeBoard::Plan &plan, const QString &key) {
    // Looked up before the run starts, because the map belongs to the view's thread. With no
    // checkpoint saved through this view, stored stays empty and undo answers with the preview
    // text.
    std::optional<QString> stored;
    if (checkpointSHAs_.contains(key))
        stored = checkpointSHAs_.value(key);
    startRun(key, [plan, stored, root = worktreesRoot(), git = git_] {
        const auto restored = [&]() -> QString {
            if (!stored || !WorktreeBoard::isInsideAllowedRoot(plan.worktreePath, root))
                return QStringLiteral("Preview only. Nothing is restored.");
            if (!WorktreeBoard::isInsideAllowedRoot(plan.worktreePath, root))
                return outsideRoot;
            // What was stored has to yield a commit id first; otherwise no reset is tried.
            const std::optional<QString> commit = CheckpointBoard::commitSHA(*stored);
            if (!commit)
                return QStringLiteral("No checkpoint commit");
            // --keep makes git give up when a file that the reset would change has uncommitted
            // edits, so those edits are not overwritten as they would be with --hard.
            const GitOutcome outcome = git(
                plan.worktreePath, {QStringLiteral("reset"), QStringLiteral("--keep"), *commit});
            if (!outcome)
                return outcome.error();
            return printedOr(*outcome,
                             QStringLiteral("Reset kept the checkpoint ") + *stored + u'.');
        };
        // The id is left out, so the stored checkpoint stays and can be restored again.
        return RunNotes{{}, {}, restored(), {}};
    });
}

} // namespace overbrow
