/*
 * Shows the Agents tab as one column in which each refresh decides what is visible: a focused
 * session, the live page or the demo page, the last two with an ask bar below. Changes in the
 * feed, the centre and the queue go through scheduleRefresh, while a new source or filter calls
 * refreshNow directly; both rebuild the snapshot, and refreshPage then applies it to widgets that
 * are largely made once and shown or hidden. Opening a session only tells the store, whose change
 * signal leads back to a refresh. Closing it scrolls to the row it was opened from.
 */
#include "Overbrow/Tabs/Agents/AgentsView.h"

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Design/TabModePreference.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/AgentJournals.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/AgentsFocusConsumer.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Tabs/Agents/AgentsHandoff.h"
#include "Overbrow/Tabs/Agents/AgentsHeader.h"
#include "Overbrow/Tabs/Agents/AgentsLiveStates.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/DemoAskBarSection.h"
#include "Overbrow/Tabs/Agents/DemoSessionRow.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/HookEventRow.h"
#include "Overbrow/Tabs/Agents/HookInstallerPanel.h"
#include "Overbrow/Tabs/Agents/InitialStagger.h"
#include "Overbrow/Tabs/Agents/LiveAskBarSection.h"
#include "Overbrow/Tabs/Focused/FocusedSessionView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Widgets carrying this property can be found by picker key when the page scrolls back after a
// focused session closes.
constexpr const char *anchorProperty = "agentsScrollAnchor";

TabMode tabMode(AgentsPageModel::FeedSource source) {
    return source == AgentsPageModel::FeedSource::demo ? TabMode::demo : TabMode::live;
}

// Answers through done: with the chosen path, or with nullopt when the dialog is dismissed or the
// chosen name is empty. The dialog deletes itself once closed.
void showDefaultJournalPicker(QWidget *parent,
                              std::function<void(std::optional<std::filesystem::path>)> done) {
    auto *dialog =
        new QFileDialog(parent, QStringLiteral("Pick one journal file. Only that file is read."));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Shared, since each lambda holds its own copy of the pointer and both must see the same flag.
    // It keeps a rejection that follows a selection from answering a second time.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(
        dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString &file) {
            *answered = true;
            done(file.isEmpty() ? std::nullopt
                                : std::optional(std::filesystem::path(file.toStdString())));
        });
    QObject::connect(dialog, &QDialog::rejected, dialog, [done, answered] {
        if (!*answered)
            done(std::nullopt);
    });
    // A completion, not a modal loop: the page stays live while the panel is open.
    dialog->open();
}

} // namespace

AgentsView::Stores AgentsView::sharedStores() {
    return sharedStores(AppStore::shared());
}

AgentsView::Stores AgentsView::sharedStores(AppStore &store) {
    return {store,
            ApprovalCenter::shared(),
            PromptQueue::shared(),
            HandoffDraftStore::shared(),
            HandoffComposeStore::shared(),
            HistoryStore::shared(),
            UserDefaults::standard(),
            ReceiptsStore::defaultStore()};
}

AgentsView::AgentsView(QWidget *parent) : AgentsView(sharedStores(), parent) {}

AgentsView::AgentsView(Stores stores, QWidget *parent)
    : QWidget(parent), stores_(stores),
      installer_(std::make_unique<HookInstallerModel>(stores_.store.hookInstaller())),
      journalPicker_(showDefaultJournalPicker) {
    // Made before the lists below, which hold a reference to it, and kept on the heap so that its
    // address stays the same. The animate callback reads the flag at the time of the call, so rows
    // added after the first presentation appear without an entrance.
    rowContext_ = std::make_unique<AgentsRowContext>(
        AgentsRowContext{stores_.store, stores_.center, stores_.queue,
                         [this](const RegistrySession &session) { openSession(session); },
                         [this](const RegistrySession &session) { openHandoffTab(session); },
                         [this] { return !initialPresentationDone_; }});

    column_ = new HeightCachingColumn(this);
    column_->setContentsMargins(16, 8, 16, 12);
    column_->setSpacing(8);

    focusedHost_ = new QWidget;
    auto *focused = new QVBoxLayout(focusedHost_);
    focused->setContentsMargins(0, 8, 0, 0);
    column_->addWidget(focusedHost_);

    header_ = new AgentsHeader(stores_.store, stores_.center, stores_.queue, stores_.handoffs,
                               {[this](FeedSource source) { setSource(source); },
                                [this] { requestHandoffCompose(); }, [this] { pickJournalTitle(); },
                                [this] { setInstallerExpanded(!installerExpanded_); }});
    column_->addWidget(header_);

    liveHost_ = new QWidget;
    auto *live = new HeightCachingColumn(liveHost_);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(8);
    const auto choose = [this](AgentFilter filter) { setFilter(filter); };
    sinkDown_ = new SinkDownState(stores_.store);
    sinkOff_ = new SinkOffCard(stores_.store);
    // The card gets access to loginItemError_ itself, so the text lives in this view and not in
    // the card.
    firstRun_ = new FirstRunCard(stores_.store, *installer_,
                                 [this]() -> std::optional<QString> & { return loginItemError_; });
    listeningNoAgent_ =
        new ListeningNoAgentCard(stores_.store, choose, [this] { setInstallerExpanded(true); });
    installerCard_ = new PageCard(nullptr, 12);
    installerCard_->setObjectName(QStringLiteral("hook-installer-card"));
    {
        auto *column = new QVBoxLayout(installerCard_);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        column->addWidget(new LookLabel(QStringLiteral("HOOK INSTALLER"),
                                        Look::sans(9, QFont::DemiBold), Look::textTertiary()));
        installerPanel_ = new HookInstallerPanel(*installer_, HookInstallerPanel::Agents::all);
        column->addWidget(installerPanel_);
    }
    sessionRows_ = new AgentsSessionRows(*rowContext_, choose);
    recent_ = new RecentSessionsList(*rowContext_, RecentSessionsList::Help::besideLive);
    events_ = new AgentsEventsSection(stores_.center);
    needsYou_ = new NeedsYouState(*rowContext_, choose);
    // The order here is the order on the page, with the installer card on top. Each section starts
    // hidden, and refreshPage shows those that belong to the current live page.
    for (QWidget *w : std::initializer_list<QWidget *>{installerCard_, sinkDown_, sinkOff_,
                                                       firstRun_, listeningNoAgent_, sessionRows_,
                                                       recent_, events_, needsYou_}) {
        w->hide();
        live->addWidget(w);
    }
    column_->addWidget(liveHost_);

    askHost_ = new QWidget;
    auto *ask = new QVBoxLayout(askHost_);
    ask->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(askHost_);
    column_->addStretch(1);

    HookFeed &feed = stores_.store.hookFeed();
    // The loop works because these signals share one member pointer type; a signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&HookFeed::eventsChanged, &HookFeed::pendingApprovalsChanged,
                        &HookFeed::listeningStateChanged, &HookFeed::connectionCountChanged,
                        &HookFeed::receivedCountChanged, &HookFeed::parseErrorCountChanged,
                        &HookFeed::lastErrorChanged})
        connect(&feed, signal, this, &AgentsView::scheduleRefresh);
    connect(&stores_.center, &ApprovalCenter::recordsChanged, this, &AgentsView::scheduleRefresh);
    connect(&stores_.center, &ApprovalCenter::lastReceiptErrorChanged, this,
            &AgentsView::scheduleRefresh);
    connect(&stores_.queue, &PromptQueue::lastErrorChanged, this, &AgentsView::scheduleRefresh);
    connect(&stores_.queue, &PromptQueue::lastReceiptErrorChanged, this,
            &AgentsView::scheduleRefresh);
    connect(&stores_.handoffs, &HandoffDraftStore::lastErrorChanged, this,
            &AgentsView::scheduleRefresh);
    connect(&stores_.handoffs, &HandoffDraftStore::lastArmoredChanged, this,
            &AgentsView::scheduleRefresh);
    connect(&stores_.store, &AppStore::bridgeStateChanged, this, &AgentsView::scheduleRefresh);
    connect(&stores_.store, &AppStore::loginItemEnabledChanged, this, &AgentsView::scheduleRefresh);
    connect(&stores_.store, &AppStore::agentsTabFocusChanged, this,
            &AgentsView::consumeAgentsFocus);
    connect(&stores_.store, &AppStore::sessionDetailChanged, this,
            &AgentsView::onSessionDetailChanged);
    // A changed hook can move the page between listeningNoAgent and needsYou, so the statuses of
    // all agent kinds are read again, not just the one the installer shows.
    connect(installer_.get(), &HookInstallerModel::statusChanged, this, [this] {
        refreshAllAgentStatuses();
        scheduleRefresh();
    });
    connect(installer_.get(), &HookInstallerModel::agentKindChanged, this,
            &AgentsView::scheduleRefresh);

    // Gives the page a snapshot before its first show. The agent statuses are still empty at this
    // point; showEvent reads them and refreshes again.
    refreshNow();
}

AgentsView::~AgentsView() = default;

// Saves the choice and tells the store before the refresh. A slot on sourceChanged therefore sees
// the new source but still the old snapshot; the matching one comes with refreshed.
void AgentsView::setSource(FeedSource source) {
    if (source == source_)
        return;
    source_ = source;
    TabModePreference::save(tabMode(source_), QStringLiteral("agents"), stores_.defaults);
    syncDemoHandshake();
    emit sourceChanged();
    refreshNow();
}

void AgentsView::setFilter(AgentFilter filter) {
    if (filter == filter_)
        return;
    filter_ = filter;
    refreshNow();
}

// Ignores spontaneous shows, which come from the window system, for instance when a minimized
// window is restored. On the others the statuses are read before the refresh that uses them.
void AgentsView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // The stored mode is read on the first show only; later shows keep the source the page has.
    if (!restoredSource_) {
        restoredSource_ = true;
        setSource(TabModePreference::load(QStringLiteral("agents"), stores_.defaults) ==
                          TabMode::demo
                      ? FeedSource::demo
                      : FeedSource::live);
    }
    installer_->refresh();
    refreshAllAgentStatuses();
    // Needed even after the restore above, because setSource returns early when the stored source
    // is the current one and then tells the store nothing.
    syncDemoHandshake();
    consumeAgentsFocus();
    refreshNow();
    // Set only after the refresh, so that rows made during the first show still make their
    // entrance.
    initialPresentationDone_ = true;
}

// Called for a change of the focus and again on each show, so that a request made while the tab
// was hidden is still met. Other kinds of focus are left in the store untouched.
void AgentsView::consumeAgentsFocus() {
    if (!AgentsFocusConsumer::expandsInstaller(stores_.store.agentsTabFocus()))
        return;
    stores_.store.takeAgentsFocus();
    // An open session takes precedence in refreshPage and hides the live sections, so it has to
    // close before the installer can show.
    stores_.store.closeSessionDetail();
    setInstallerExpanded(true);
}

void AgentsView::setInstallerExpanded(bool expanded) {
    installerExpanded_ = expanded;
    installer_->refresh();
    refreshAllAgentStatuses();
    refreshNow();
    if (!expanded)
        return;
    // Scrolls on a later turn, once the newly shown section has been laid out. On the sinkOff page
    // the installer card is hidden and the first-run card's own section is the target; elsewhere
    // it is the card. If neither is visible, as in demo, nothing scrolls.
    QTimer::singleShot(0, this, [this] {
        for (QWidget *section : {firstRun_->installerSection(), installerCard_})
            if (section->isVisible()) {
                scrollTo(section, false);
                return;
            }
    });
}

// Reads the status of each agent kind anew and schedules a refresh. A caller that goes on to
// refreshNow clears the pending flag, so the scheduled turn then finds nothing to do.
void AgentsView::refreshAllAgentStatuses() {
    allAgentStatuses_.clear();
    for (HookAgentKind kind : HookAgentKinds::allCases)
        allAgentStatuses_.push_back(stores_.store.hookInstaller().readStatus(kind));
    scheduleRefresh();
}

// Names this tab to the store while it shows the demo, and clears that entry when it shows the
// live feed.
void AgentsView::syncDemoHandshake() {
    stores_.store.setDemoVisibleTab(source_ == FeedSource::demo ? std::optional(NotchTab::agents)
                                                                : std::nullopt);
}

// Records the way back before the store changes. The key finds the exact row; the picker key text
// is the fallback, as two sessions can share it. Both are used up by onSessionDetailChanged when
// the detail closes.
void AgentsView::openSession(const RegistrySession &session) {
    returnAnchor_ = QString::fromStdString(session.key.pickerKey());
    returnKey_ = session.key;
    stores_.store.openSessionDetail(session.key);
}

void AgentsView::requestHandoffCompose() {
    AgentsHandoff::requestCompose({stores_.store, stores_.compose, stores_.handoffs});
}

void AgentsView::openHandoffTab(const RegistrySession &session) {
    AgentsHandoff::openHandoffTab({stores_.store, stores_.compose, stores_.handoffs}, session);
}

void AgentsView::pickJournalTitle() {
    // The picker answers later, possibly after this view is gone, so the callback holds a guarded
    // pointer instead of this.
    QPointer<AgentsView> self(this);
    journalPicker_(window(), [self](std::optional<std::filesystem::path> file) {
        if (!self || !file)
            return;
        // A title is shown as agent and title joined by a colon; a file without one replaces the
        // earlier note with the fixed text. A cancelled pick never gets here and leaves the note
        // as it was.
        const auto title = AgentJournals::load(*file, true);
        self->journalNote_ = title ? QString::fromStdString(title->agent + ": " + title->title)
                                   : QStringLiteral("No journal title.");
        self->refreshNow();
    });
}

void AgentsView::setJournalPicker(JournalPicker picker) {
    journalPicker_ = std::move(picker);
}

// Merges the changes of one turn into a single refresh: if five signals arrive before the event
// loop runs again, the first sets the flag and starts the timer, and the other four return at
// once.
void AgentsView::scheduleRefresh() {
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // The flag may have been cleared by a direct refreshNow in the meantime, and the work is
        // then already done.
        if (refreshPending_)
            refreshNow();
    });
}

// Rebuilds the snapshot and applies it at once. The flag is cleared first, so that a change
// signalled during the refresh schedules another one instead of being lost.
void AgentsView::refreshNow() {
    refreshPending_ = false;
    const HookFeed &feed = stores_.store.hookFeed();
    // The braces fill AgentsTabInputs by position, so a field added or moved in that struct must
    // be matched here.
    snapshot_ = AgentsTabSnapshot::make(
        {feed.events(), feed.pendingApprovals(), feed.listeningState(),
         stores_.center.pendingRecords(), allAgentStatuses_, source_, filter_,
         [this](const std::vector<HookFeedEntry> &ring) { return persistedSessions(ring); }});
    refreshPage();
    // Settle every layout the change touched now, so that the window paints once for it
    // rather than once for each level of the page as its layout catches up.
    settleLayouts();
    emit refreshed();
}

// Passed to the snapshot as a callback, so the history is asked only when the live page lists
// persisted sessions. Entries still live in the ring are dropped, since they already have a row
// among the live sessions.
std::vector<RegistrySession>
AgentsView::persistedSessions(const std::vector<HookFeedEntry> &ring) const {
    std::vector<RegistrySession> persisted;
    for (HistoryStore::HistorySession &entry : stores_.history.sessionsWithLiveness({}, ring))
        if (!entry.isLive)
            persisted.push_back(std::move(entry.session));
    return persisted;
}

void AgentsView::settleLayouts() {
    // Each layout that settles asks its parent's to settle on a later turn, and the scroll
    // area follows a new height on a later turn still: done here, one level after the other,
    // the window paints the change once instead of once for each level as it catches up.
    if (!isVisible())
        return;
    QScrollArea *area = scrollArea();
    // One pass for each level of nested layouts, up to a fixed bound. Anything nested deeper
    // catches up on later turns, with further paints.
    for (int level = 0; level < 12; ++level) {
        // A null receiver delivers the waiting layout requests of every object on this thread, not
        // just those of this page.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Delivers queued calls for the scroll area alone, so that queued work of other objects
        // does not run in the middle of a refresh.
        if (area)
            QCoreApplication::sendPostedEvents(area, QEvent::MetaCall);
    }
}

// Applies the snapshot in a fixed precedence: an open session that can be found, then an open key
// that can't, then the demo or live page. Each branch also hides what the others may have left
// visible.
void AgentsView::refreshPage() {
    const std::optional<RegistrySessionKey> &detail = stores_.store.sessionDetail();
    std::optional<RegistrySession> detailSession;
    if (detail)
        detailSession = SessionRegistry::detailSession(*detail, snapshot_.liveSessions,
                                                       stores_.history.sessions({}));
    if (detailSession) {
        showFocused(*detailSession);
        return;
    }
    // The focused page's own back action can lead here through the store's change signal, so the
    // page is hidden now and deleted later, when none of its code is running any more.
    if (focused_) {
        focused_->hide();
        focused_->deleteLater();
        focused_ = nullptr;
    }
    focusedKey_.reset();
    focusedHost_->hide();

    if (detail) {
        // A key that neither the ring nor the history holds: the rows show until it clears.
        header_->hide();
        liveHost_->show();
        if (demoPage_)
            demoPage_->hide();
        for (QWidget *w : liveHost_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            w->setVisible(w == sessionRows_);
        sessionRows_->refresh(snapshot_, filter_);
        showAskBar(std::nullopt);
        // Closed on a later turn, because closing signals a change that refreshes this page and
        // would otherwise run inside the current refresh. The detail is checked again, as it may
        // have been closed by then.
        QTimer::singleShot(0, this, [this] {
            if (stores_.store.sessionDetail())
                stores_.store.closeSessionDetail();
        });
        return;
    }

    header_->show();
    header_->refresh(snapshot_, installer_->status(), journalNote_);
    const bool live = source_ == FeedSource::live;
    liveHost_->setVisible(live);
    if (!live) {
        buildDemoPage();
        demoPage_->show();
        showAskBar(FeedSource::demo);
        return;
    }
    if (demoPage_)
        demoPage_->hide();

    const IntakeTime now = std::chrono::system_clock::now();
    const AgentsLivePage page = snapshot_.livePage;
    // On the sinkOff page the expanded state doesn't show this card, because the first-run card
    // there has an installer section of its own.
    installerCard_->setVisible(installerExpanded_ && page != AgentsLivePage::sinkOff);
    // isVisible also requires the ancestors to be shown, so a page in the background skips this
    // work; showEvent refreshes again when it appears.
    if (installerCard_->isVisible())
        installerPanel_->refresh();
    sinkDown_->setVisible(page == AgentsLivePage::sinkDown);
    sinkOff_->setVisible(page == AgentsLivePage::sinkOff);
    firstRun_->setVisible(page == AgentsLivePage::sinkOff);
    listeningNoAgent_->setVisible(page == AgentsLivePage::listeningNoAgent);
    sessionRows_->setVisible(page == AgentsLivePage::sessions);
    // With no persisted sessions the whole section goes, caption included.
    recent_->setVisible(page == AgentsLivePage::sessions && !snapshot_.recentSessions.empty());
    events_->setVisible(page == AgentsLivePage::sessions);
    needsYou_->setVisible(page == AgentsLivePage::needsYou);
    // Only the sections of the current page get new content. The hidden ones keep what they had
    // until their page returns and this switch refreshes them.
    switch (page) {
    case AgentsLivePage::sinkDown:
        sinkDown_->setReason(
            QString::fromStdString(stores_.store.hookFeed().listeningState().text));
        break;
    case AgentsLivePage::sinkOff:
        firstRun_->refresh();
        break;
    case AgentsLivePage::listeningNoAgent:
        listeningNoAgent_->refresh(filter_);
        break;
    case AgentsLivePage::sessions:
        sessionRows_->refresh(snapshot_, filter_);
        recent_->refresh(snapshot_.recentSessions, now);
        events_->refresh(stores_.store.hookFeed().events());
        break;
    case AgentsLivePage::needsYou:
        needsYou_->refresh(filter_, snapshot_.recentSessions, now);
        break;
    }
    // A bar that is already live is kept, along with what it holds, so the new sessions have to be
    // handed to it separately.
    showAskBar(FeedSource::live);
    if (liveAsk_)
        liveAsk_->setSessions(snapshot_.liveSessions);
}

// Shows the session in the focused host, reusing the page where it can. The same key gets an
// update of the session alone, while another key also gets its held record, timeline and
// decisions. Only without a reusable page is a new one made.
void AgentsView::showFocused(const RegistrySession &session) {
    header_->hide();
    liveHost_->hide();
    if (demoPage_)
        demoPage_->hide();
    showAskBar(std::nullopt);
    focusedHost_->show();
    if (auto *page = qobject_cast<FocusedSessionView *>(focused_)) {
        // The page stays: another session keeps its segment, draft and fold-out.
        if (focusedKey_ == session.key)
            page->updateSession(session);
        else
            page->showSession(
                session,
                AgentsTabSnapshot::heldRecord(session.key, stores_.center.pendingRecords()),
                stores_.history.timeline(session.key),
                stores_.history.decisions(session.key, stores_.receipts));
        focusedKey_ = session.key;
        return;
    }
    // Reached when there is no page yet or when it is not a FocusedSessionView. One of another
    // type stays as long as the key is the same, and is replaced for another key.
    if (focusedKey_ == session.key && focused_)
        return;
    if (focused_) {
        focused_->hide();
        focused_->deleteLater();
        focused_ = nullptr;
    }
    focusedKey_ = session.key;
    const auto pending =
        AgentsTabSnapshot::heldRecord(session.key, stores_.center.pendingRecords());
    focused_ = makeFocusedPage(session, pending, stores_.history.timeline(session.key),
                               stores_.history.decisions(session.key, stores_.receipts),
                               [this] { stores_.store.closeSessionDetail(); });
    // An empty widget stands in for a missing page, so that the layout gets a real widget and the
    // next refresh with the same key finds a page and stops above.
    if (!focused_)
        focused_ = new QWidget;
    focusedHost_->layout()->addWidget(focused_);
}

QWidget *AgentsView::makeFocusedPage(const RegistrySession &session,
                                     const std::optional<ApprovalRecord> &pending,
                                     std::vector<HistoryEntry> historyEntries,
                                     std::vector<DecisionRecord> decisions,
                                     std::function<void()> onBack) {
    // The focused-session view: session, pending, the centre and the queue of this page, the
    // timeline, the decisions and the back action.
    return new FocusedSessionView(session, pending, stores_.center, stores_.queue,
                                  std::move(historyEntries), std::move(decisions),
                                  std::move(onBack), &stores_.history);
}

// Refreshes for an opened, changed or closed detail, and scrolls back only for a closed one with a
// recorded anchor. The refresh comes first, because it makes the rows visible again.
void AgentsView::onSessionDetailChanged() {
    refreshNow();
    if (stores_.store.sessionDetail() || !returnAnchor_)
        return;
    // Taking the values out clears them, so one closing scrolls once and a later change of the
    // detail doesn't move the page again.
    const QString anchor = *std::exchange(returnAnchor_, std::nullopt);
    const std::optional<RegistrySessionKey> key = std::exchange(returnKey_, std::nullopt);
    // Left to a later turn, when the rows shown again have their positions.
    QTimer::singleShot(0, this, [this, anchor, key] {
        // The row of that very session, else the first whose picker key reads the same.
        if (QWidget *row = key ? sessionRowFor(this, *key) : nullptr) {
            scrollTo(row, true);
            return;
        }
        // Reached when the session's own row isn't there, for instance because the filter hides
        // it. Hidden widgets with the same anchor are passed over, as they have no place to scroll
        // to.
        for (QWidget *w : findChildren<QWidget *>())
            if (w->property(anchorProperty).toString() == anchor && w->isVisible()) {
                scrollTo(w, true);
                return;
            }
    });
}

// Puts the ask bar of the given kind below the page, or none for nullopt. A call for the kind
// already shown returns early, so an ordinary refresh does not replace a bar in use.
void AgentsView::showAskBar(std::optional<FeedSource> kind) {
    if (askKind_ && *askKind_ == kind)
        return;
    askKind_ = kind;
    // At most one of the two exists. It is deleted later rather than here, since the change of
    // page may have started in one of its own handlers.
    for (QWidget *old : {static_cast<QWidget *>(liveAsk_), static_cast<QWidget *>(demoAsk_)})
        if (old) {
            old->hide();
            old->deleteLater();
        }
    liveAsk_ = nullptr;
    demoAsk_ = nullptr;
    askHost_->setVisible(kind.has_value());
    if (!kind)
        return;
    if (*kind == FeedSource::live) {
        liveAsk_ = new LiveAskBarSection(snapshot_.liveSessions, stores_.queue);
        askHost_->layout()->addWidget(liveAsk_);
    } else {
        demoAsk_ = new DemoAskBarSection;
        askHost_->layout()->addWidget(demoAsk_);
    }
}

// Built when the demo is first shown and kept from then on. The fixture is read just this once, so
// later refreshes only show or hide the page.
void AgentsView::buildDemoPage() {
    if (demoPage_)
        return;
    demoPage_ = new QWidget;
    auto *column = new QVBoxLayout(demoPage_);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    const QList<DemoAgentSession> &sessions = DemoData::agentSessions();
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const DemoAgentSession &session = sessions[i];
        // The separator is left out under the last session, recognised by its id.
        auto *row = new FlatAgentsRow(new DemoSessionRow(session), session.id != sessions.back().id,
                                      session.hasPendingRequest);
        column->addWidget(row);
        // The index sets the row's place in the staggered entrance, which runs only if the page is
        // built during the first presentation; a later switch to the demo shows the rows at once.
        InitialStagger::apply(row, int(i), !initialPresentationDone_);
    }
    column->addWidget(sectionCaption(
        QStringLiteral("EVENTS (demo)"),
        QStringLiteral(u"Demo fixture, newest first — switch to LIVE for the real feed")));
    const QList<DemoHookEvent> &events = DemoData::events();
    // Read from back to front, so the last fixture event comes out on top, as the caption says.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        column->addWidget(new HookEventRow(*it));
    // Placed directly after the live host and so above the ask bar: the live host is at index 2,
    // the demo page goes to 3 and the ask host moves to 4.
    column_->insertWidget(column_->indexOf(liveHost_) + 1, demoPage_);
}

// Looks up the nearest enclosing scroll area on each call, so the view may be moved to another
// parent. Returns null when there is none, and the callers then skip scrolling.
QScrollArea *AgentsView::scrollArea() const {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            return area;
    return nullptr;
}

// Brings the target to the top of the viewport or to its middle. For a target 40 high at 600 in a
// viewport of 400, centred gives 600 - (400 - 40) / 2 = 420, and otherwise 600. The scroll bar
// limits the value to its range, so a target near either end stops short of that place.
void AgentsView::scrollTo(QWidget *target, bool centred) {
    QScrollArea *area = scrollArea();
    if (!area || !area->widget())
        return;
    const int top = target->mapTo(area->widget(), QPoint(0, 0)).y();
    const int viewport = area->viewport()->height();
    const int value = centred ? top - (viewport - target->height()) / 2 : top;
    area->verticalScrollBar()->setValue(value);
}

} // namespace overbrow
