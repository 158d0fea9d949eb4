/*
 * Builds the page's widgets once and from then on only updates them from the stores. Signals of
 * the feed, approval centre, prompt queue and app store lead to scheduleRefresh, which folds a
 * burst into one refresh on the next turn of the event loop. A refresh takes one snapshot of the
 * sessions and hands it to the summary, the sink block and the composer, while the events are read
 * from the feed's ring. Session, history and event rows are matched by key, so each list supplies
 * one function to build a row and one to update it. Everything runs on the page's own event loop,
 * with refreshQueued_ as the state that ties queued and direct refreshes together.
 */
#include "Overbrow/Desktop/AgentsDesktopPage.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/LiveConnectionState.h"
#include "Overbrow/Tabs/Agents/AgentSessionRow.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/HookInstallerPanel.h"
#include "Overbrow/Tabs/Agents/LiveAskBarSection.h"
#include "Overbrow/Tabs/Agents/LiveHookRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

namespace {

using State = RegistrySession::State;
using Kind = HookSinkState::Kind;

// Upper limit on the event rows; a ring with fewer entries shows them all.
constexpr std::size_t shownEvents = 20;

// Identifies a session's row across refreshes, for the live rows and the persisted ones alike.
QString pickerKey(const RegistrySession &session) {
    return QString::fromStdString(session.key.pickerKey());
}

// The switch has no default, so a compiler can warn when a state is added without a colour.
// Finished leaves the switch and takes the dim colour below it, which also covers a value outside
// the enum.
QColor dotColor(State state) {
    switch (state) {
    case State::working:
        return TarnwickSurfaces::statusGreen();
    case State::waitingApproval:
        return Look::waitFill();
    case State::finished:
        break;
    }
    return Look::textTertiary();
}

// Zero margins keep nested blocks flush with each other, so that only the spacing given here
// separates their contents. The layout is installed on owner at once, and widgets added to it
// become children of owner.
QVBoxLayout *stack(QWidget *owner, int spacing) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Builds the whole style anew for either state, so setFilter can restyle a chip without knowing
// how it looked before.
PillButton::Style chipStyle(bool selected) {
    PillButton::Style style;
    style.font = Look::sans(11, selected ? QFont::DemiBold : QFont::Normal);
    style.text = selected ? Look::textPrimary() : Look::textSecondary();
    style.fill = selected ? TarnwickSurfaces::slabSelected() : TarnwickSurfaces::well();
    style.radius = -1;
    style.paddingH = 8;
    style.paddingV = 4;
    return style;
}

LookLabel *sectionHeader(const QString &text, const QString &help) {
    LookLabel *header = DesktopPieces::line(text, 9, QFont::DemiBold, Look::textTertiary());
    header->setToolTip(help);
    return header;
}

} // namespace

// Creates all the blocks, including those hidden at first, because the refresh methods use their
// pointers without null checks. The signals are connected after the widgets exist, and the closing
// refresh fills them with the current state.
AgentsDesktopPage::AgentsDesktopPage(const DesktopStores &stores, QWidget *parent)
    : QWidget(parent), stores_(stores),
      installer_(std::make_unique<HookInstallerModel>(stores.store.hookInstaller())) {
    setAccessibleName(QStringLiteral("Agents"));
    QVBoxLayout *column = LedgerPieces::pageColumn(this, 12);
    HookFeed &feed = stores_.store.hookFeed();

    // The summary.
    auto *summary = new QWidget;
    QVBoxLayout *summaryRows = stack(summary, 8);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    // The dots sit in a widget of their own so that one tooltip covers them all and the strip can
    // be hidden as a unit when there are no sessions.
    dotStrip_ = new QWidget;
    dots_ = new QHBoxLayout(dotStrip_);
    dots_->setContentsMargins(0, 0, 0, 0);
    dots_->setSpacing(3);
    dotStrip_->setToolTip(
        QStringLiteral(u"One dot per known session — green working, amber waiting on you, dim "
                       u"done"));
    first->addWidget(dotStrip_, 0, Qt::AlignVCenter);
    caption_ = new QLabel;
    // Rich text is needed for the bold counts that refreshSummary writes, which is why it escapes
    // the tier labels.
    caption_->setTextFormat(Qt::RichText);
    caption_->setFont(Look::sans(13));
    QPalette captionColours = caption_->palette();
    captionColours.setColor(QPalette::WindowText, Look::textSecondary());
    caption_->setPalette(captionColours);
    first->addWidget(caption_, 0, Qt::AlignVCenter);
    first->addStretch(1);
    summaryRows->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    second->addWidget(DesktopPieces::line(
        QStringLiteral(u"LIVE — the local hook sink's ring. The DEMO preview stays in the "
                       u"notch's Agents tab."),
        11, QFont::Normal, Look::textTertiary()));
    // The chip's words are fixed; refreshSummary changes its visibility, dot colour and help.
    chip_ = new QWidget;
    auto *chipRow = new QHBoxLayout(chip_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(5);
    chipDot_ = new DotView(Look::textTertiary());
    chipRow->addWidget(chipDot_, 0, Qt::AlignVCenter);
    chipRow->addWidget(
        DesktopPieces::line(QStringLiteral("Sink off"), 11, QFont::DemiBold, Look::textSecondary()),
        0, Qt::AlignVCenter);
    // One element, read as its words with the sink's counters as its description.
    AccessibleElement::mark(chip_, QAccessible::StaticText);
    chip_->setAccessibleName(QStringLiteral("Sink off"));
    second->addWidget(chip_, 0, Qt::AlignVCenter);
    second->addStretch(1);
    pill_ = NotchHandOver::pill(stores_.store, QStringLiteral("Open the notch's Agents tab"),
                                QStringLiteral("The notch tab carries the hook installer, the DEMO "
                                               "preview and the event ring's DATA blocks"),
                                NotchTab::agents);
    second->addWidget(pill_, 0, Qt::AlignVCenter);
    summaryRows->addLayout(second);
    column->addWidget(summary);

    // The sink block: one of its four forms shows.
    sinkBlock_ = new QWidget;
    QVBoxLayout *block = stack(sinkBlock_, 12);
    failedBlock_ = new QWidget;
    QVBoxLayout *failed = stack(failedBlock_, 4);
    failedLine_ = DesktopPieces::wrapped({}, 12, QFont::DemiBold, Look::stopFill());
    failed->addWidget(failedLine_);
    failed->addWidget(DesktopPieces::line(QStringLiteral("Retry it from the notch's Agents tab."),
                                          11, QFont::Normal, Look::textTertiary()));
    block->addWidget(failedBlock_);
    offLine_ = DesktopPieces::wrapped(
        QStringLiteral(u"The hook sink is off — nothing is being collected. Turn it on from the "
                       u"notch's Agents tab."),
        12, QFont::DemiBold, Look::textSecondary());
    block->addWidget(offLine_);
    // Read once, for the two texts below that tell the user where the hooks connect. They aren't
    // rewritten by a refresh.
    const QString socketPath = QString::fromStdString(feed.sink().socketPath());
    emptyRegistry_ = new LookEmptyState(
        QStringLiteral("terminal"), Look::accent(), QStringLiteral("No agent sessions yet"),
        QStringLiteral("The hook sink is listening but no session has reported. Install the "
                       "hooks for your agent below (socket: ") +
            socketPath + QStringLiteral("), ") +
            QStringLiteral(u"then run any command in your agent — the first event flips this "
                           u"page to the live list."));
    block->addWidget(emptyRegistry_);

    live_ = new QWidget;
    QVBoxLayout *live = stack(live_, 8);
    auto *filterRow = new QWidget;
    auto *chips = new QHBoxLayout(filterRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    filterRow->setToolTip(QStringLiteral(u"Filters the row list only — the counts above always "
                                         u"read the FULL registry"));
    // Chips are appended in the order of allFilters, and setFilter relies on this when it pairs
    // chip i with filter i. The chip for the initial filter_ starts out selected.
    for (AgentFilter f : AgentsPageModel::allFilters) {
        auto *chip = new PillButton(AgentsPageModel::label(f), chipStyle(f == filter_),
                                    [this, f] { setFilter(f); });
        chips_ << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    live->addWidget(filterRow);
    noMatch_ = DesktopPieces::line(QStringLiteral("No sessions match this filter."), 11,
                                   QFont::Normal, Look::textTertiary());
    live->addWidget(noMatch_);
    rows_ = new KeyedColumn(8);
    live->addWidget(rows_);
    // Holds the heading together with its rows, so that both vanish when the history has nothing
    // to add.
    persistedBlock_ = new QWidget;
    QVBoxLayout *persisted = stack(persistedBlock_, 8);
    persisted->addWidget(
        sectionHeader(QStringLiteral(u"RECENT SESSIONS — PERSISTED"),
                      QStringLiteral("Sessions from the durable 7-day history that are no longer "
                                     "in the live ring")));
    persisted_ = new KeyedColumn(8);
    persisted->addWidget(persisted_);
    live->addWidget(persistedBlock_);
    block->addWidget(live_);
    column->addWidget(sinkBlock_);

    // The newest events of the ring.
    auto *eventsBox = new QWidget;
    QVBoxLayout *eventsColumn = stack(eventsBox, 4);
    eventsColumn->addWidget(sectionHeader(
        QStringLiteral("EVENTS"),
        QStringLiteral(u"The hook sink's 200-entry ring, newest first — payload text is data")));
    events_ = new KeyedColumn(4);
    eventsColumn->addWidget(events_);
    column->addWidget(eventsBox);

    // The hook installer, for each agent.
    auto *installerBox = new QWidget;
    QVBoxLayout *installerColumn = stack(installerBox, 8);
    installerColumn->addWidget(sectionHeader(
        QStringLiteral("HOOK INSTALLER"),
        QStringLiteral(u"Connects an agent to this app's hook socket: ") + socketPath));
    // The panel works on the page's own model, which showEvent refreshes ahead of it.
    installerPanel_ = new HookInstallerPanel(*installer_, HookInstallerPanel::Agents::all);
    installerColumn->addWidget(installerPanel_);
    column->addWidget(installerBox);

    // The composer starts from the sessions known now and gets a new list on each refresh.
    composer_ = new LiveAskBarSection(feed.registrySessionsNow(), stores_.queue);
    column->addWidget(composer_);
    column->addStretch(1);

    // The braced list compiles only while these signals share one signature, since a single
    // pointer type is deduced for them all; a signal with other parameters needs its own connect.
    // With the page as receiver, the connections end when it is destroyed.
    for (auto signal : {&HookFeed::listeningStateChanged, &HookFeed::connectionCountChanged,
                        &HookFeed::receivedCountChanged, &HookFeed::parseErrorCountChanged,
                        &HookFeed::eventsChanged, &HookFeed::lastErrorChanged,
                        &HookFeed::pendingApprovalsChanged})
        connect(&feed, signal, this, &AgentsDesktopPage::scheduleRefresh);
    connect(&stores_.center, &ApprovalCenter::recordsChanged, this,
            &AgentsDesktopPage::scheduleRefresh);
    connect(&stores_.queue, &PromptQueue::entriesChanged, this,
            &AgentsDesktopPage::scheduleRefresh);
    connect(&stores_.store, &AppStore::sinkEnabledChanged, this,
            &AgentsDesktopPage::scheduleRefresh);
    // Called directly and not scheduled, so the page is filled in before it is first shown.
    refresh();
}

// Defined here because the header only forward-declares HookInstallerModel, and unique_ptr needs
// the complete type to delete it.
AgentsDesktopPage::~AgentsDesktopPage() = default;

// Brings the installer up to date each time the page appears, as no signal connected in the
// constructor reports changes to it. The model goes first because the panel is built on it.
void AgentsDesktopPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    installer_->refresh();
    installerPanel_->refresh();
}

// Choosing the current filter again does nothing. Otherwise the chips are restyled and the rows
// rebuilt at once, without waiting for the next turn. While the sink block shows another form, the
// new filter is kept and takes effect when the live list returns.
void AgentsDesktopPage::setFilter(AgentFilter filter) {
    if (filter_ == filter)
        return;
    filter_ = filter;
    for (std::size_t i = 0; i < AgentsPageModel::allFilters.size(); ++i)
        chips_[qsizetype(i)]->setStyle(chipStyle(AgentsPageModel::allFilters[i] == filter_));
    refresh();
}

// The first call starts a zero timer and later calls return early until a refresh has run: one
// hook event that raises three of the connected signals costs one refresh. The timer is bound to
// the page, so it doesn't fire after the page is gone.
void AgentsDesktopPage::scheduleRefresh() {
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        // A direct refresh in the meantime clears the flag, and the timer then has nothing left to
        // do. If a signal sets the flag again before an old timer fires, that timer does the work
        // and the newer one finds the flag cleared.
        if (refreshQueued_)
            refresh();
    });
}

// Also settles a refresh that is still queued, since refresh clears the flag.
void AgentsDesktopPage::refreshNow() {
    refresh();
}

// The plain twin of the rich text in refreshSummary, used there as the caption's accessible name.
// Both must build the same words from the same tiers, or a screen reader would hear something
// other than what is shown.
QString AgentsDesktopPage::captionText(const std::vector<RegistrySession> &sessions) {
    const auto counts = SessionRegistry::counts(sessions);
    // Done is whatever is neither working nor waiting: 6 sessions with 2 working and 1 waiting
    // leave 3. Widening the total first keeps the subtraction signed and 64 bits wide.
    const qint64 done = qint64(counts.total) - counts.working - counts.waiting;
    QString text = QString::number(counts.total) + QStringLiteral(" agents: ");
    QStringList tiers;
    for (const auto &tier : AgentsPageModel::captionTiers(counts.working, counts.waiting, done))
        tiers << QString::number(tier.count) + QLatin1Char(' ') + tier.label;
    return text + tiers.join(QStringLiteral(", "));
}

// All three fields must match, so two sessions of the same agent in different terminals don't show
// each other's request. When a session holds several, the first in the centre's order is taken.
// The result is a copy and stays valid when the pending list changes.
std::optional<ApprovalRecord> AgentsDesktopPage::heldRequest(const RegistrySession &session) const {
    for (const ApprovalRecord &record : stores_.center.pendingRecords())
        if (record.request.agent == session.key.agent && record.request.pid == session.key.pid &&
            record.request.tty == session.key.tty)
            return record;
    return std::nullopt;
}

// The socket and the counters come first, then a line for the state, then the last error. The text
// is put together from the feed on each call, and refreshSummary uses it as both the tooltip and
// the accessible hint.
QString AgentsDesktopPage::sinkChipHelp() const {
    const HookFeed &feed = stores_.store.hookFeed();
    QStringList lines;
    lines << QStringLiteral("Socket ") + QString::fromStdString(feed.shortSocketPath());
    lines << QString::number(feed.connectionCount()) + QStringLiteral(u" connections · ") +
                 QString::number(feed.receivedCount()) + QStringLiteral(u" events · ") +
                 QString::number(feed.pendingApprovals().size()) +
                 QStringLiteral(u" pending approvals · ") +
                 QString::number(feed.parseErrorCount()) + QStringLiteral(" parse errors");
    switch (feed.listeningState().kind) {
    case Kind::failed:
        lines << QStringLiteral("FAILED: ") + QString::fromStdString(feed.listeningState().text);
        break;
    case Kind::idle:
        lines << QStringLiteral(u"off — nothing is being collected");
        break;
    case Kind::stopped:
        lines << QStringLiteral(u"stopped — nothing is being collected");
        break;
    // Listening is the normal case and adds no line.
    case Kind::listening:
        break;
    }
    // Independent of the state: a sink that is listening can still have an earlier error to
    // report.
    if (feed.lastError())
        lines << QStringLiteral("last error: ") + QString::fromStdString(*feed.lastError());
    return lines.join(QLatin1Char('\n'));
}

// The one path by which the page's live content is redrawn.
void AgentsDesktopPage::refresh() {
    // Cleared before the work, so a signal raised during the refresh queues another one and isn't
    // lost.
    refreshQueued_ = false;
    // A single snapshot for all the parts below, so the dots, counts, rows and composer agree with
    // each other.
    const std::vector<RegistrySession> sessions = stores_.store.hookFeed().registrySessionsNow();
    refreshSummary(sessions);
    refreshSinkBlock(sessions);
    refreshEvents();
    composer_->setSessions(sessions);
}

// Fits the row of dots to the number of sessions, then sets the colours, the caption and the sink
// chip.
void AgentsDesktopPage::refreshSummary(const std::vector<RegistrySession> &sessions) {
    // Dots carry no identity, so the surplus is dropped from the end: going from 5 sessions to 3
    // deletes the last two. Deleting a widget also takes it out of its layout.
    while (dotViews_.size() > qsizetype(sessions.size()))
        delete dotViews_.takeLast();
    while (dotViews_.size() < qsizetype(sessions.size())) {
        auto *dot = new DotView(Look::textTertiary());
        // Kept from screen readers, as the caption already gives the counts in words.
        AccessibleElement::markHidden(dot);
        dots_->addWidget(dot);
        dotViews_ << dot;
    }
    // Colours are set again for all the dots, since a session may have changed state or place
    // while the count stayed the same.
    for (std::size_t i = 0; i < sessions.size(); ++i)
        dotViews_[qsizetype(i)]->setColor(dotColor(sessions[i].state));
    dotStrip_->setVisible(!sessions.empty());

    // The counts in bold; every word here is the page's own.
    const auto counts = SessionRegistry::counts(sessions);
    const qint64 done = qint64(counts.total) - counts.working - counts.waiting;
    QString rich = QString::number(counts.total) + QStringLiteral(" agents: ");
    QStringList tiers;
    for (const auto &tier : AgentsPageModel::captionTiers(counts.working, counts.waiting, done))
        tiers << QStringLiteral("<b>") + QString::number(tier.count) + QStringLiteral("</b> ") +
                     tier.label.toHtmlEscaped();
    caption_->setText(rich + tiers.join(QStringLiteral(", ")));
    caption_->setAccessibleName(captionText(sessions));

    const HookSinkState &state = stores_.store.hookFeed().listeningState();
    // The chip is there only while the sink isn't listening. Its words are the same for off and
    // failed; the dot's colour and the help tell the two apart.
    chip_->setVisible(!state.isListening());
    chipDot_->setColor(state.kind == Kind::failed ? Look::stopFill() : Look::textTertiary());
    chip_->setToolTip(sinkChipHelp());
    AccessibleElement::setHint(chip_, chip_->toolTip());
}

// Picks the form by the sink's state and, when it listens, by whether a session is known. The
// conditions exclude one another: failed, idle or stopped, listening without sessions, listening
// with sessions.
void AgentsDesktopPage::refreshSinkBlock(const std::vector<RegistrySession> &sessions) {
    const HookSinkState &state = stores_.store.hookFeed().listeningState();
    failedBlock_->setVisible(state.kind == Kind::failed);
    if (state.kind == Kind::failed)
        failedLine_->setText(QStringLiteral("The hook sink failed: ") +
                             QString::fromStdString(state.text));
    offLine_->setVisible(state.kind == Kind::idle || state.kind == Kind::stopped);
    emptyRegistry_->setVisible(state.isListening() && sessions.empty());
    const bool live = state.isListening() && !sessions.empty();
    live_->setVisible(live);
    // The hidden rows are left as they are; the first refresh that finds the block live again
    // brings them up to date.
    if (!live)
        return;
    refreshSessionRows(sessions);
    refreshPersisted();
}

// Serves the tap on a live or persisted row. The notch is asked to open and to turn to its Agents
// tab before the session's detail is requested there by key.
void AgentsDesktopPage::open(const RegistrySession &session) {
    AppStore &store = stores_.store;
    store.requestOpenNotch();
    store.requestNotchTab(NotchTab::agents);
    store.openSessionDetail(session.key);
}

// Narrows the snapshot to the chosen filter and syncs the rows with it. The summary got the
// unfiltered list, so its counts don't move with the filter.
void AgentsDesktopPage::refreshSessionRows(const std::vector<RegistrySession> &sessions) {
    std::vector<RegistrySession> kept;
    for (const RegistrySession &session : sessions)
        if (AgentsPageModel::keeps(filter_, session.state))
            kept.push_back(session);
    // Reached only with at least one session, so an empty list here means that the filter removed
    // them all.
    noMatch_->setVisible(kept.empty());
    QStringList keys;
    for (const RegistrySession &session : kept)
        keys << pickerKey(session);
    // Rows carry a separator except the last: with keys a, b, c the rows a and b get one.
    const QString last = keys.isEmpty() ? QString() : keys.back();
    // The inner lambda copies the session because it outlives this call, while kept is a local
    // vector.
    const auto openAction = [this](const RegistrySession &session) {
        return [this, session] { open(session); };
    };
    // Both functions capture locals by reference, which is valid only while sync runs; neither may
    // be stored for later.
    rows_->sync(
        keys,
        [&](int i) -> QWidget * {
            const RegistrySession &session = kept[std::size_t(i)];
            auto *content = new AgentSessionRow(session, heldRequest(session), stores_.center,
                                                std::nullopt, openAction(session));
            auto *row = new FlatAgentsRow(content, keys[i] != last, false);
            row->setTapAction(openAction(session), QString::fromStdString(session.title()));
            row->setProperty(ApprovalKeys::takesReturnProperty, true);
            return row;
        },
        [&](QWidget *w, int i) {
            // The casts rely on the first function being the sole maker of rows in this column.
            // Whatever was passed in when the row was built must be set again here, including the
            // tap actions, which hold a copy of the older session.
            const RegistrySession &session = kept[std::size_t(i)];
            auto *row = static_cast<FlatAgentsRow *>(w);
            auto *content = static_cast<AgentSessionRow *>(row->content());
            content->setSession(session);
            content->setPending(heldRequest(session));
            content->setOnOpenHistory(openAction(session));
            row->setTapAction(openAction(session), QString::fromStdString(session.title()));
            // Depends on the place in the list, so it can change even when the session didn't, as
            // when a filter removes the row below.
            row->setShowsSeparator(keys[i] != last);
        });
}

// Lists the stored sessions that the ring no longer holds, so a session isn't shown both here and
// above. The filter chips don't apply to these rows. Called only in the live form of the sink
// block.
void AgentsDesktopPage::refreshPersisted() {
    std::vector<RegistrySession> past;
    for (const auto &stored :
         stores_.history.sessionsWithLiveness({}, stores_.store.hookFeed().events()))
        if (!stored.isLive)
            past.push_back(stored.session);
    persistedBlock_->setVisible(!past.empty());
    QStringList keys;
    for (const RegistrySession &session : past)
        keys << pickerKey(session);
    const QString last = keys.isEmpty() ? QString() : keys.back();
    // Taken once, so that all the rows measure their age against the same moment.
    const IntakeTime now = std::chrono::system_clock::now();
    const auto status = [&](const RegistrySession &session) {
        return AgentsPageModel::historicalStatusText(session.state, session.lastActivity, now);
    };
    const auto openAction = [this](const RegistrySession &session) {
        return [this, session] { open(session); };
    };
    persisted_->sync(
        keys,
        [&](int i) -> QWidget * {
            const RegistrySession &session = past[std::size_t(i)];
            // A past session is given no pending request, and its status text is replaced by one
            // worked out from its last state and activity.
            auto *content = new AgentSessionRow(session, std::nullopt, stores_.center,
                                                status(session), openAction(session));
            auto *row = new FlatAgentsRow(content, keys[i] != last, false);
            row->setTapAction(openAction(session), QString::fromStdString(session.title()));
            row->setProperty(ApprovalKeys::takesReturnProperty, true);
            return row;
        },
        [&](QWidget *w, int i) {
            const RegistrySession &session = past[std::size_t(i)];
            auto *row = static_cast<FlatAgentsRow *>(w);
            auto *content = static_cast<AgentSessionRow *>(row->content());
            content->setSession(session);
            // Renewed on each refresh because the text depends on the current time.
            content->setStatusOverride(status(session));
            row->setShowsSeparator(keys[i] != last);
        });
}

// Runs whatever the sink's state, so events already in the ring stay visible after it stops. An
// empty ring gives no keys and therefore no rows.
void AgentsDesktopPage::refreshEvents() {
    const std::vector<HookFeedEntry> &events = stores_.store.hookFeed().events();
    const std::size_t count = std::min(shownEvents, events.size());
    // The ring is kept oldest first; the page shows the newest first.
    const auto at = [&](int i) -> const HookFeedEntry & {
        // With 50 events, row 0 is index 49 and row 19 is index 30. The index stays in range
        // because i is below count, which never exceeds the ring's size.
        return events[events.size() - 1 - std::size_t(i)];
    };
    QStringList keys;
    // The entry's own id is the key, not its position: each new event moves the others down one
    // place, and their rows should move along with them.
    for (std::size_t i = 0; i < count; ++i)
        keys << at(int(i)).id.toString(QUuid::WithoutBraces);
    events_->sync(
        keys, [&](int i) -> QWidget * { return new LiveHookRow(at(i), stores_.center); },
        [&](QWidget *w, int i) { static_cast<LiveHookRow *>(w)->setEntry(at(i)); },
        [&](QWidget *w, int i) { return LiveHookRow::reuse(w, at(i)); });
}

} // namespace overbrow
