#pragma once

// The notch shell's Workspaces tab. Three sections, one under the other: the saved workspaces
// of the membership with the approved folders, linked investigations and sessions of each; the
// sessions that belong to no workspace, with menus to assign a session or approve its folder;
// and every session grouped by working folder, with the worktree plan of each and its git
// actions (make the worktree, preview a merge, merge, save a checkpoint, undo to it). The tab
// never makes a workspace: the list comes from the workspace service through the membership
// model, refreshed each time the tab comes on screen. Every outcome is a note under the line it
// concerns. Git runs away from the GUI thread; while a session's run is out its plan's buttons
// are disabled.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Tabs/Workspaces/DurableWorkspaceBoard.h"
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipModel.h"
#include "Overbrow/Tabs/Workspaces/WorktreeBoard.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class QVBoxLayout;

namespace overbrow {

class AppStore;

namespace WorkspaceBoard {
// The tab's fixed explanation of what its git actions do.
inline const QString limitation = QStringLiteral(
    "Local sessions group by working directory. Prepare creates a git worktree. Merge, "
    "checkpoint, and undo run only inside the shell worktrees folder.");
} // namespace WorkspaceBoard

class WorkspacesView : public QWidget {
    Q_OBJECT
public:
    // What the tab is made over; each part left empty is the application's own.
    struct Parts {
        AppStore *store = nullptr; // the shared notch store
        std::optional<std::filesystem::path> membershipDirectory;
        WorkspaceMembershipModel::Sources sources;
        GitRunner git;                          // WorktreeBoard::git
        std::function<QString()> worktreesRoot; // WorktreeBoard::worktreesRoot
        IntakeClock clock;                      // the rows' elapsed times
    };

    // Over the shared notch store.
    explicit WorkspacesView(QWidget *parent = nullptr);
    explicit WorkspacesView(AppStore &store, QWidget *parent = nullptr);
    explicit WorkspacesView(Parts parts, QWidget *parent = nullptr);
    ~WorkspacesView() override;

    WorkspaceMembershipModel &membership() { return *membership_; }
    // How many refreshes started by a showing have ended (applied, or stopped by a hiding).
    int finishedRefreshes() const { return finishedRefreshes_; }

    // The session's id when it has one (even an empty one), else its picker key; lower-cased,
    // letters a-z and digits only; "session" when nothing is left.
    static QString planID(const RegistrySession &session);
    static QString prepareNote(const WorktreeBoard::PrepareResult &result);
    // The local section's header, and what a reader hears for it.
    static QString localHeader(std::int64_t total, const QString &detail);
    static QString localHeaderLabel(std::int64_t total, const QString &detail);

    // Stable session keys of the sessions that the store's desktop bridge links, to the
    // investigation ids; empty without a bridge.
    std::map<QString, QString>
    investigationLinks(const std::vector<RegistrySession> &sessions) const;

    // Records the refusal of a change under the key, or clears it for a saved one (unless the
    // save failed: then the store's error is the note).
    void note(const QString &key, const WorkspaceMembershipChange &change);

    // The git actions of a session's plan, as its buttons run them; the note key is the
    // session key's picker key.
    void prepareWorktree(const WorktreeBoard::Plan &plan, const QString &key);
    void previewMerge(const WorktreeBoard::Plan &plan, const QString &key);
    void mergeWorktree(const WorktreeBoard::Plan &plan, const QString &key);
    void saveCheckpoint(const WorktreeBoard::Plan &plan, const QString &key);
    void undoCheckpoint(const WorktreeBoard::Plan &plan, const QString &key);
    // Whether a git run of that key is out.
    bool isRunning(const QString &key) const { return running_.contains(key); }

    const QMap<QString, QString> &membershipNotes() const { return membershipNotes_; }
    const QMap<QString, QString> &prepareNotes() const { return prepareNotes_; }
    const QMap<QString, QString> &mergeNotes() const { return mergeNotes_; }
    const QMap<QString, QString> &checkpointNotes() const { return checkpointNotes_; }
    const QMap<QString, QString> &checkpointSHAs() const { return checkpointSHAs_; }

    // The plan the session's block shows, derived afresh.
    WorktreeBoard::Plan planFor(const RegistrySession &session, const QString &directory) const;
    QString worktreesRoot() const;

signals:
    // Emitted after a git run came back and its note is in place, with the note key.
    void gitRunFinished(const QString &key);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // What one run hands back to the GUI thread.
    struct RunNotes {
        std::optional<QString> prepare;
        std::optional<QString> merge;
        std::optional<QString> checkpoint;
        std::optional<QString> checkpointSHA;
    };
    // What the sections show, without what changes on every hook event (the last activity):
    // a section is built again only when its part changed.
    struct MembershipShown {
        DurableWorkspaceBoard board;
        std::optional<QString> viewerStatus;
        std::map<QString, QString> assignments;
        QMap<QString, QString> notes;
        bool operator==(const MembershipShown &) const = default;
    };
    struct LocalShown {
        std::vector<WorktreeBoard::Group> groups;
        std::int64_t total = 0;
        QString detail;
        QString root;
        QMap<QString, QString> prepareNotes;
        QMap<QString, QString> mergeNotes;
        QMap<QString, QString> checkpointNotes;
        QSet<QString> running;
        bool operator==(const LocalShown &) const = default;
    };

    static QCoro::Task<> refreshOn(QPointer<WorkspacesView> self, QCoro::Task<> refresh);
    void reevaluate();
    void replace(QVBoxLayout *host, QWidget *&current, QWidget *next);
    void startRun(const QString &key, std::function<RunNotes()> work);

    QWidget *durableSection(const DurableWorkspaceBoard &board);
    QWidget *workspaceBlock(const DurableWorkspaceBoard::Section &section);
    QWidget *unassignedSection(const DurableWorkspaceBoard &board);
    QWidget *unassignedRow(const RegistrySession &session,
                           const std::vector<DurableWorkspaceBoard::Section> &workspaces);
    QWidget *localSection(const std::vector<WorktreeBoard::Group> &groups,
                          const SessionRegistry::Counts &counts, const QString &detail);
    QWidget *groupBlock(const WorktreeBoard::Group &group);
    QWidget *planBlock(const RegistrySession &session, const QString &directory);
    QWidget *sessionRow(const RegistrySession &session, const std::optional<QString> &subtitle);

    AppStore &store_;
    WorkspaceMembershipModel *membership_;
    GitRunner git_;
    std::function<QString()> worktreesRoot_;
    IntakeClock clock_;

    QMap<QString, QString> prepareNotes_;
    QMap<QString, QString> mergeNotes_;
    QMap<QString, QString> checkpointNotes_;
    QMap<QString, QString> checkpointSHAs_;
    QMap<QString, QString> membershipNotes_;
    QSet<QString> running_;

    std::stop_source refreshStop_;
    std::optional<QCoro::Task<>> refreshing_;
    int finishedRefreshes_ = 0;

    std::optional<MembershipShown> membershipShown_;
    std::optional<LocalShown> localShown_;
    QVBoxLayout *durableHost_ = nullptr;
    QVBoxLayout *unassignedHost_ = nullptr;
    QVBoxLayout *localHost_ = nullptr;
    QWidget *durable_ = nullptr;
    QWidget *unassigned_ = nullptr;
    QWidget *local_ = nullptr;
};

} // namespace overbrow
