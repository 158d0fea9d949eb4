#pragma once

// The page of the notch's Agents tab. While the notch store has a session detail open it shows
// that session's focused page alone; otherwise the header, then either the live page (one of
// the sink and connection states, or the session lists with the persisted sessions and the raw
// events) or the demonstration page, then the follow-up bar. It owns the tab's own state (feed
// source, filter, the row to scroll back to, the journal note, the run-at-login error), works
// out one snapshot of what it shows for each change of what it reads, and hands it to its
// pieces.

#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryRecords.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/Agents/AgentsSessionLists.h"
#include "Overbrow/Tabs/Agents/AgentsTabSnapshot.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace overbrow {

class AgentsEventsSection;
class AgentsHeader;
class AgentsSessionRows;
class AppStore;
class ApprovalCenter;
class DemoAskBarSection;
class FirstRunCard;
class HandoffComposeStore;
class HandoffDraftStore;
class HistoryStore;
class HookInstallerPanel;
class ListeningNoAgentCard;
class LiveAskBarSection;
class NeedsYouState;
class PromptQueue;
class ReceiptsStore;
class RecentSessionsList;
class SinkDownState;
class SinkOffCard;
class UserDefaults;

class AgentsView : public QWidget {
    Q_OBJECT
public:
    using FeedSource = AgentsPageModel::FeedSource;
    using AgentFilter = AgentsPageModel::AgentFilter;

    // What the page reads and writes.
    struct Stores {
        AppStore &store;
        ApprovalCenter &center;
        PromptQueue &queue;
        HandoffDraftStore &handoffs;
        HandoffComposeStore &compose;
        HistoryStore &history;
        UserDefaults &defaults;
        const ReceiptsStore &receipts;
    };
    // The process-wide stores; the notch store given, or the shared one.
    static Stores sharedStores();
    static Stores sharedStores(AppStore &store);

    // Asks the user for one journal file; the answer comes to `done` (none when cancelled).
    using JournalPicker = std::function<void(
        QWidget *parent, std::function<void(std::optional<std::filesystem::path>)> done)>;

    // Over the shared stores.
    explicit AgentsView(QWidget *parent = nullptr);
    explicit AgentsView(Stores stores, QWidget *parent = nullptr);
    ~AgentsView() override;

    FeedSource source() const { return source_; }
    // A change is stored under "tarnwick.shell.agents.mode" and moves the DEMO badge.
    void setSource(FeedSource source);
    AgentFilter filter() const { return filter_; }
    void setFilter(AgentFilter filter);
    bool restoredSource() const { return restoredSource_; }
    bool installerExpanded() const { return installerExpanded_; }
    // Shows the hook installer above the live page (the first-run card holds its own), or
    // hides it again.
    void setInstallerExpanded(bool expanded);
    const std::vector<HookInstallStatus> &allAgentStatuses() const { return allAgentStatuses_; }
    const std::optional<QString> &loginItemError() const { return loginItemError_; }
    const std::optional<QString> &returnAnchor() const { return returnAnchor_; }
    bool initialPresentationDone() const { return initialPresentationDone_; }
    const std::optional<QString> &journalNote() const { return journalNote_; }
    HookInstallerModel &installer() { return *installer_; }
    const AgentsTabSnapshot &snapshot() const { return snapshot_; }

    // Consumes an installer focus of the store: the detail closes, the statuses are read
    // again and the installer section comes to the top. A session focus is left in place.
    void consumeAgentsFocus();
    void refreshAllAgentStatuses();
    void syncDemoHandshake();
    // Records the row to come back to and opens the session's focused page.
    void openSession(const RegistrySession &session);
    void requestHandoffCompose();
    void openHandoffTab(const RegistrySession &session);
    void pickJournalTitle();
    void setJournalPicker(JournalPicker picker);
    // Applies what changed now rather than on the next turn of the event loop (tests).
    void refreshNow();

    AgentsHeader *header() const { return header_; }
    SinkDownState *sinkDownState() const { return sinkDown_; }
    SinkOffCard *sinkOffState() const { return sinkOff_; }
    FirstRunCard *firstRunState() const { return firstRun_; }
    ListeningNoAgentCard *listeningNoAgentState() const { return listeningNoAgent_; }
    // The hook installer shown above the live page, and its controls.
    QWidget *installerCard() const { return installerCard_; }
    HookInstallerPanel *installerPanel() const { return installerPanel_; }
    NeedsYouState *needsYouState() const { return needsYou_; }
    AgentsSessionRows *sessionRows() const { return sessionRows_; }
    RecentSessionsList *recentSessionsSection() const { return recent_; }
    AgentsEventsSection *eventsSection() const { return events_; }
    QWidget *demoPage() const { return demoPage_; }
    LiveAskBarSection *liveAskBar() const { return liveAsk_; }
    DemoAskBarSection *demoAskBar() const { return demoAsk_; }
    // The focused page while a session detail resolves, else none.
    QWidget *focusedPage() const { return focused_; }

signals:
    // Emitted after the feed source changed, with nothing else.
    void sourceChanged();
    // Emitted after the page applied a new snapshot.
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void refreshPage();
    void settleLayouts();
    void onSessionDetailChanged();
    void showFocused(const RegistrySession &session);
    void showAskBar(std::optional<FeedSource> kind);
    void buildDemoPage();
    QScrollArea *scrollArea() const;
    void scrollTo(QWidget *target, bool centred);
    std::vector<RegistrySession> persistedSessions(const std::vector<HookFeedEntry> &ring) const;

    // The focused page of one session; the focused-session view goes here.
    QWidget *makeFocusedPage(const RegistrySession &session,
                             const std::optional<ApprovalRecord> &pending,
                             std::vector<HistoryEntry> historyEntries,
                             std::vector<DecisionRecord> decisions, std::function<void()> onBack);

    Stores stores_;
    std::unique_ptr<HookInstallerModel> installer_;
    FeedSource source_ = FeedSource::live;
    bool restoredSource_ = false;
    bool installerExpanded_ = false;
    std::vector<HookInstallStatus> allAgentStatuses_;
    std::optional<QString> loginItemError_;
    AgentFilter filter_ = AgentFilter::all;
    std::optional<QString> returnAnchor_;
    std::optional<RegistrySessionKey> returnKey_;
    bool initialPresentationDone_ = false;
    std::optional<QString> journalNote_;
    JournalPicker journalPicker_;

    AgentsTabSnapshot snapshot_;
    bool refreshPending_ = false;
    std::unique_ptr<AgentsRowContext> rowContext_;
    std::optional<RegistrySessionKey> focusedKey_;

    QVBoxLayout *column_;
    QWidget *focusedHost_;
    QWidget *focused_ = nullptr;
    AgentsHeader *header_;
    QWidget *liveHost_;
    SinkDownState *sinkDown_;
    SinkOffCard *sinkOff_;
    FirstRunCard *firstRun_;
    ListeningNoAgentCard *listeningNoAgent_;
    QWidget *installerCard_;
    HookInstallerPanel *installerPanel_;
    AgentsSessionRows *sessionRows_;
    RecentSessionsList *recent_;
    AgentsEventsSection *events_;
    NeedsYouState *needsYou_;
    QWidget *demoPage_ = nullptr;
    QWidget *askHost_;
    LiveAskBarSection *liveAsk_ = nullptr;
    DemoAskBarSection *demoAsk_ = nullptr;
    std::optional<std::optional<FeedSource>> askKind_;
};

} // namespace overbrow
