/*
 * Draws the tab as three sections under each other and keeps them up to date. Signals from the
 * hook feed, the store and the membership model all end in reevaluate(), which gathers what the
 * sections show into two snapshots and builds anew just the part whose snapshot differs. Pills
 * change the membership through the model and pass the outcome to note(), which keeps the text and
 * evaluates again. As sections are replaced whole, handlers hold copies and controls are found
 * again by object name. The membership refresh starts when the tab is shown and is asked to stop
 * when it is hidden.
 */
#include "Overbrow/Tabs/Workspaces/WorkspacesView.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/LedgerViewer/DesktopBridge.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/SessionChromeRow.h"
#include "Overbrow/Tabs/Workspaces/StableSessionKey.h"
#include "Overbrow/Tabs/Workspaces/WorkspacesPieces.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Workspace/WorkspaceMembership.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace overbrow {

using namespace WorkspacesPieces;

namespace {

QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

// The session as the rows show it: its last activity (which every hook event moves) left out,
// so that a new event alone builds nothing again.
RegistrySession shownSession(RegistrySession session) {
    // Both fields are overwritten with values that do not follow the latest event, because the
    // snapshots are compared with whole sessions in them. Two states that differ in nothing else
    // then count as equal.
    session.lastActivity = session.firstActivity;
    session.lastKind = tarnwick::HookEventKind::other;
    return session;
}

std::vector<RegistrySession> shownSessions(std::vector<RegistrySession> sessions) {
    for (RegistrySession &session : sessions)
        session = shownSession(std::move(session));
    return sessions;
}

std::optional<QString> workingDirectory(const RegistrySession &session) {
    if (!session.workingDirectory)
        return std::nullopt;
    return qs(*session.workingDirectory);
}

} // namespace

WorkspacesView::WorkspacesView(QWidget *parent) : WorkspacesView(Parts{}, parent) {}

WorkspacesView::WorkspacesView(AppStore &store, QWidget *parent)
    : WorkspacesView(Parts{&store, {}, {}, {}, {}, {}}, parent) {}

// The other two constructors end here. A part left empty falls back to the shared store or to
// WorktreeBoard's own functions; an empty clock is allowed, and sessionRow() then sets none on the
// row.
WorkspacesView::WorkspacesView(Parts parts, QWidget *parent)
    : QWidget(parent), store_(parts.store ? *parts.store : AppStore::shared()),
      git_(parts.git ? std::move(parts.git) : GitRunner(&WorktreeBoard::git)),
      worktreesRoot_(parts.worktreesRoot ? std::move(parts.worktreesRoot)
                                         : std::function<QString()>(&WorktreeBoard::worktreesRoot)),
      clock_(std::move(parts.clock)) {
    // Made before the connections and the first reevaluate(), which both use it. As a child of the
    // view it goes with the view.
    membership_ =
        new WorkspaceMembershipModel(WorkspaceMembershipStore(parts.membershipDirectory.value_or(
                                         WorkspaceMembershipStore::defaultDirectory())),
                                     std::move(parts.sources), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    // These three layouts stay for the life of the view and just their content is swapped, which
    // keeps the sections in this order whichever of them is rebuilt.
    for (QVBoxLayout **host : {&durableHost_, &unassignedHost_, &localHost_}) {
        *host = new QVBoxLayout;
        (*host)->setContentsMargins(0, 0, 0, 0);
        column->addLayout(*host);
    }
    // Any height beyond what the sections need stays below them.
    column->addStretch(1);

    HookFeed &feed = store_.hookFeed();
    // Every source of change shares one slot. A signal that alters nothing visible costs a
    // comparison, not a rebuild.
    connect(&feed, &HookFeed::eventsChanged, this, &WorkspacesView::reevaluate);
    connect(&feed, &HookFeed::pendingApprovalsChanged, this, &WorkspacesView::reevaluate);
    connect(&store_, &AppStore::bridgeStateChanged, this, &WorkspacesView::reevaluate);
    connect(membership_, &WorkspaceMembershipModel::recordChanged, this,
            &WorkspacesView::reevaluate);
    connect(membership_, &WorkspaceMembershipModel::viewerStatusChanged, this,
            &WorkspacesView::reevaluate);
    connect(membership_, &WorkspaceMembershipModel::investigationTitlesChanged, this,
            &WorkspacesView::reevaluate);
    // Fills the page once without waiting for a first signal.
    reevaluate();
}

WorkspacesView::~WorkspacesView() {
    // Asks a refresh that is still under way to end, since nobody is left to see its result.
    refreshStop_.request_stop();
}

void WorkspacesView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A stop source stays stopped once it was asked to stop, so each showing needs a new one. The
    // earlier refresh is told to stop first, as its source is lost with the next line.
    refreshStop_.request_stop();
    refreshStop_ = std::stop_source();
    refreshing_.emplace(refreshOn(QPointer(this), membership_->refresh(refreshStop_.get_token())));
}

void WorkspacesView::hideEvent(QHideEvent *event) {
    refreshStop_.request_stop();
    QWidget::hideEvent(event);
}

QCoro::Task<> WorkspacesView::refreshOn(QPointer<WorkspacesView> self, QCoro::Task<> refresh) {
    // The view may be deleted during this wait. The guarded pointer is null then, which is why it
    // is tested after the wait and not before.
    co_await std::move(refresh);
    if (self)
        ++self->finishedRefreshes_;
}

QString WorkspacesView::planID(const RegistrySession &session) {
    // The session's own id comes first; the picker key stands in when there is none.
    const QString source = session.sessionID ? qs(*session.sessionID) : qs(session.key.pickerKey());
    QString id;
    // Keeps the digits and the letters a to z after lowering the case: "AB-12_cd" gives "ab12cd".
    // Going by whole code points drops a character outside the basic plane as one.
    for (const char32_t scalar : source.toLower().toUcs4())
        if ((scalar >= U'0' && scalar <= U'9') || (scalar >= U'a' && scalar <= U'z'))
            id += QChar(char16_t(scalar));
    // An id with no such character at all, such as "--", gives "session", so the result is never
    // empty.
    return id.isEmpty() ? QStringLiteral("session") : id;
}

QString WorkspacesView::prepareNote(const WorktreeBoard::PrepareResult &result) {
    using Kind = WorktreeBoard::PrepareResult::Kind;
    switch (result.kind) {
    case Kind::preview:
        return QStringLiteral("Preview only. Branch ") + result.plan.branch + u'.';
    case Kind::created:
        // The base commit is optional, so it is named only when the result carries one.
        if (result.plan.baseCommit)
            return QStringLiteral("Worktree created at ") + result.plan.worktreePath +
                   QStringLiteral(" from ") + *result.plan.baseCommit + u'.';
        return QStringLiteral("Worktree created at ") + result.plan.worktreePath + u'.';
    case Kind::refused:
        return result.message;
    }
    return {};
}

QString WorkspacesView::localHeader(std::int64_t total, const QString &detail) {
    if (detail.isEmpty())
        return QStringLiteral("%1 local sessions").arg(total);
    // The detail is put in last, so a "%1" inside it is not taken for a placeholder. A total of 3
    // with the detail "1 waiting" gives "3 local sessions: 1 waiting".
    return QStringLiteral("%1 local sessions: %2").arg(total).arg(detail);
}

QString WorkspacesView::localHeaderLabel(std::int64_t total, const QString &detail) {
    // Read out in place of the visible header, with the grouping said in words because a listener
    // cannot see it.
    if (detail.isEmpty())
        return QStringLiteral("%1 local sessions by directory").arg(total);
    return QStringLiteral("%1 local sessions by directory: %2").arg(total).arg(detail);
}

std::map<QString, QString>
WorkspacesView::investigationLinks(const std::vector<RegistrySession> &sessions) const {
    // Without a bridge there are no links, and the board is built from an empty map.
    const DesktopBridgeLink *bridge = store_.desktopBridge();
    if (!bridge)
        return {};
    const std::map<QString, QString> investigations = bridge->investigations();
    std::map<QString, QString> links;
    for (const RegistrySession &session : sessions) {
        std::optional<QString> tty;
        if (session.key.tty)
            tty = qs(*session.key.tty);
        std::optional<QString> sessionID;
        if (session.sessionID)
            sessionID = qs(*session.sessionID);
        // The bridge's map is keyed by this serialised form, so the same string has to be made
        // from the session's agent, process id, terminal and session id. A missing terminal or
        // session id is passed on as missing, not as an empty text.
        const QString external = DesktopBridge::serializeExternalID(
            qs(session.key.agent), session.key.pid, tty, sessionID);
        const auto found = investigations.find(external);
        if (found == investigations.end())
            continue;
        // A blank value counts as no link. The result is keyed by the stable session key, the one
        // assignments are saved under, and no longer by the bridge's form.
        const QString investigation = Text::trimmed(found->second);
        if (!investigation.isEmpty())
            links[WorkspaceMembership::stableSessionKey(session)] = investigation;
    }
    return links;
}

void WorkspacesView::note(const QString &key, const WorkspaceMembershipChange &change) {
    // A refusal is looked at first, because lastError() may still hold the text of an older
    // failure that has nothing to do with this change.
    if (change.refusal)
        membershipNotes_[key] = *change.refusal;
    else if (const auto &failed = membership_->store().lastError())
        membershipNotes_[key] = *failed; // accepted, but not on disk
    else
        membershipNotes_.remove(key);
    // The notes are part of both comparisons' input, so the page is rebuilt when a text changed
    // and left alone when it did not.
    reevaluate();
}

// ----- evaluation

void WorkspacesView::reevaluate() {
    // Read once, so that all three sections show the same moment.
    const std::vector<RegistrySession> sessions = store_.hookFeed().registrySessionsNow();

    // The snapshot has to hold everything the first two sections draw, including the status,
    // assignments and notes they read from members. A value drawn but left out here would stay
    // stale on the page. The links are looked up with the full sessions, the board is built with
    // the reduced ones.
    MembershipShown membership{
        DurableWorkspaceBoard::build(shownSessions(sessions), membership_->record(),
                                     investigationLinks(sessions),
                                     membership_->investigationTitles()),
        membership_->viewerStatus(), membership_->record().assignments, membershipNotes_};
    bool rebuilt = false;
    if (membership != membershipShown_) {
        membershipShown_ = membership;
        rebuilt = true;
        replace(durableHost_, durable_, durableSection(membership.board));
        replace(unassignedHost_, unassigned_, unassignedSection(membership.board));
    }

    // Grouping and counting work on the sessions as they came; they are reduced afterwards, for
    // the comparison and the rows.
    std::vector<WorktreeBoard::Group> groups = WorktreeBoard::groups(sessions);
    for (WorktreeBoard::Group &group : groups)
        group.sessions = shownSessions(std::move(group.sessions));
    const SessionRegistry::Counts counts = SessionRegistry::counts(sessions);
    const QString detail =
        AgentsPageModel::captionText(counts.working, counts.waiting, counts.finished);
    // The worktrees root belongs here because the plan paths depend on it, and the running set
    // because it decides which pills are enabled.
    LocalShown local{groups,        counts.total, detail,           worktreesRoot(),
                     prepareNotes_, mergeNotes_,  checkpointNotes_, running_};
    // Compared apart from the membership, so the start or end of a git run leaves the first two
    // sections and their open menus alone.
    if (local != localShown_) {
        localShown_ = local;
        rebuilt = true;
        replace(localHost_, local_, localSection(groups, counts, detail));
    }
    // Controls made anew would come last for Tab; they take their places on the page again.
    if (rebuilt)
        WorkAccessibility::chainFocus(this, {durable_, unassigned_, local_});
}

void WorkspacesView::replace(QVBoxLayout *host, QWidget *&current, QWidget *next) {
    // The control that had the focus is found again in the new content by its name.
    QString focused;
    // Only a focus inside the content about to go is remembered; one elsewhere in the window is
    // not touched. On the first call there is no old content.
    if (QWidget *focus = QApplication::focusWidget();
        focus && current && current->isAncestorOf(focus))
        focused = focus->objectName();
    if (current) {
        // A control of the old content may be in the middle of its own handler.
        current->hide();
        host->removeWidget(current);
        // Deletion waits for the event loop, so the handler that led here can still return through
        // the old control. Hiding and removing it above keeps it from showing beside the new
        // content meanwhile.
        current->deleteLater();
    }
    current = next;
    host->addWidget(next);
    // A control without a name cannot be found again, so nothing is searched for. One that comes
    // back disabled, like a pill during a run, does not get the focus.
    if (!focused.isEmpty())
        if (auto *again = next->findChild<QWidget *>(focused); again && again->isEnabled())
            again->setFocus(Qt::OtherFocusReason);
}

QWidget *WorkspacesView::sessionRow(const RegistrySession &session,
                                    const std::optional<QString> &subtitle) {
    auto *row = new SessionChromeRow(session, subtitle);
    // Without a clock of the view's own the row keeps what it was made with.
    if (clock_)
        row->setClock(clock_);
    return row;
}

// ----- section 1: durable workspaces

QWidget *WorkspacesView::durableSection(const DurableWorkspaceBoard &board) {
    auto *section = new QWidget;
    auto *column = itemColumn(section, 8);
    column->addSpacing(8);
    const auto count = qsizetype(board.sections.size());
    column->addWidget(text(count >= 1 ? QStringLiteral("%1 workspaces").arg(count)
                                      : QStringLiteral("No durable workspaces"),
                           Look::sans(13), Look::textSecondary()));
    // Stands above the check for an empty board, so the status is also seen when there is no
    // workspace.
    if (const auto &status = membership_->viewerStatus(); status && !status->isEmpty())
        column->addWidget(selectable(*status, Look::sans(12), Look::textTertiary()));
    if (board.sections.empty()) {
        column->addWidget(wrapped(QStringLiteral("Sessions stay unassigned until a workspace "
                                                 "record exists. This view does not create one."),
                                  Look::sans(13), Look::textTertiary()));
        return section;
    }
    for (const DurableWorkspaceBoard::Section &workspace : board.sections)
        column->addWidget(workspaceBlock(workspace));
    return section;
}

QWidget *WorkspacesView::workspaceBlock(const DurableWorkspaceBoard::Section &section) {
    auto *block = new QWidget;
    auto *column = itemColumn(block, 4);
    column->addWidget(text(section.name, Look::sans(13, QFont::DemiBold), Look::textPrimary()));

    // Each of the three lists in a block says so when it is empty, so a missing entry is not
    // mistaken for one that failed to load.
    if (section.repositories.isEmpty())
        column->addWidget(emptyLine(QStringLiteral("No approved repository")));
    for (const QString &path : section.repositories) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The path keeps its own width, cut at its end when the pill would not fit beside it.
        auto *shown = new LookLabel(path, Look::mono(11), Look::textSecondary());
        shown->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(shown, 0, Qt::AlignVCenter);
        // The path is the key of the note here, while session rows use the stable session key;
        // both kinds share membershipNotes_. The path is captured by copy, as the loop's reference
        // does not last until the press.
        auto *remove = new LookGhostPill(QStringLiteral("Remove approval"),
                                         [this, path] { note(path, membership_->revoke(path)); });
        remove->setAccessibleName(QStringLiteral("Remove approval for ") + path);
        remove->setObjectName(QStringLiteral("revoke|") + path);
        row->addWidget(remove, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
        if (membershipNotes_.contains(path))
            column->addWidget(noteLine(membershipNotes_.value(path)));
    }

    if (section.investigations.isEmpty())
        column->addWidget(
            emptyLine(QStringLiteral("No investigation is linked to a session in this workspace")));
    for (const DurableWorkspaceBoard::LinkedInvestigation &investigation : section.investigations) {
        auto *line = text(investigation.title, Look::sans(12), Look::textSecondary());
        line->setAccessibleName(QStringLiteral("Investigation ") + investigation.title);
        column->addWidget(line);
    }

    if (section.sessions.empty())
        column->addWidget(emptyLine(QStringLiteral("No associated session")));
    const auto &assignments = membership_->record().assignments;
    for (const RegistrySession &session : section.sessions) {
        // Has to be the key the store saves under, or the lookup in assignments below would miss.
        const QString key = WorkspaceMembership::stableSessionKey(session);
        auto *entry = new QWidget;
        auto *items = itemColumn(entry, 4);
        items->addWidget(sessionRow(session, workingDirectory(session)));
        // A session may be listed here without a saved assignment; clearAssignment() would have
        // nothing to remove for it, so it gets no pill.
        if (assignments.contains(key)) {
            auto *clear =
                new LookGhostPill(QStringLiteral("Remove assignment"), [this, session, key] {
                    note(key, membership_->clearAssignment(session));
                });
            clear->setAccessibleName(QStringLiteral("Remove assignment for ") +
                                     qs(session.title()));
            // Joined from the action and the key, so the focus can return to the same session's
            // pill after a rebuild.
            clear->setObjectName(QStringLiteral("unassign|") + key);
            items->addWidget(clear, 0, Qt::AlignLeft);
        }
        if (membershipNotes_.contains(key))
            items->addWidget(noteLine(membershipNotes_.value(key)));
        column->addWidget(entry);
    }
    return block;
}

// ----- section 2: unassigned sessions

QWidget *WorkspacesView::unassignedSection(const DurableWorkspaceBoard &board) {
    auto *section = new QWidget;
    auto *column = itemColumn(section, 8);
    auto *header =
        text(QStringLiteral("Unassigned"), Look::sans(13, QFont::DemiBold), Look::textPrimary());
    // Marked as a heading for screen readers, which cannot tell it from the bold type.
    AccessibleElement::mark(header, QAccessible::Heading);
    column->addWidget(header);
    if (board.unassigned.empty()) {
        column->addWidget(emptyLine(QStringLiteral("No unassigned session")));
        return section;
    }
    // With no workspace there is nothing to choose from, so the sessions come as plain rows
    // without menus, after a line that says why.
    if (board.sections.empty()) {
        column->addWidget(wrapped(
            QStringLiteral("A session stays here until a workspace exists and you assign it."),
            Look::sans(12), Look::textTertiary()));
        for (const RegistrySession &session : board.unassigned)
            column->addWidget(sessionRow(session, workingDirectory(session).value_or(
                                                      QStringLiteral("No working directory"))));
        return section;
    }
    for (const RegistrySession &session : board.unassigned)
        column->addWidget(unassignedRow(session, board.sections));
    return section;
}

QWidget *
WorkspacesView::unassignedRow(const RegistrySession &session,
                              const std::vector<DurableWorkspaceBoard::Section> &workspaces) {
    // One key serves the names of both menus, the saved assignment and the note at the end of the
    // row.
    const QString key = WorkspaceMembership::stableSessionKey(session);
    const std::optional<QString> directory = workingDirectory(session);
    const QString title = qs(session.title());
    auto *row = new QWidget;
    auto *column = itemColumn(row, 4);
    column->addWidget(
        sessionRow(session, directory.value_or(QStringLiteral("No working directory"))));

    auto *assign = new MenuPill(QStringLiteral("Assign this session"));
    assign->setAccessibleName(QStringLiteral("Assign ") + title +
                              QStringLiteral(" to a workspace"));
    assign->setObjectName(QStringLiteral("assign|") + key);
    for (const DurableWorkspaceBoard::Section &workspace : workspaces) {
        // Copied, since the item is chosen long after this loop and its reference are gone.
        const QString id = workspace.id;
        // Each item leads through the model to the store's checks, so a workspace that vanished
        // while the menu was open is refused with a text and not assigned.
        assign->addItem(QStringLiteral("Assign to ") + workspace.name,
                        [this, session, key, id] { note(key, membership_->assign(session, id)); });
    }
    column->addWidget(assign, 0, Qt::AlignLeft);

    // The same check approve() makes on a path, so the menu is offered just where that check would
    // pass.
    if (WorkspaceMembership::normalizeRepositoryPath(directory.value_or(QString()))) {
        auto *approve = new MenuPill(QStringLiteral("Approve this directory"));
        approve->setAccessibleName(QStringLiteral("Approve the directory of ") + title +
                                   QStringLiteral(" for a workspace"));
        approve->setObjectName(QStringLiteral("approve|") + key);
        for (const DurableWorkspaceBoard::Section &workspace : workspaces) {
            const QString id = workspace.id;
            approve->addItem(QStringLiteral("Approve directory for ") + workspace.name,
                             [this, directory, key, id] {
                                 // The optional itself is captured, so it is tested again before
                                 // it is read.
                                 if (directory)
                                     note(key, membership_->approve(*directory, id));
                             });
        }
        column->addWidget(approve, 0, Qt::AlignLeft);
    }
    // Both menus write their outcome under the session's key, so the latest one replaces the text
    // of the other and a single note is shown.
    if (membershipNotes_.contains(key))
        column->addWidget(noteLine(membershipNotes_.value(key)));
    return row;
}

} // namespace overbrow
