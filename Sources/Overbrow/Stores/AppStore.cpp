/*
 * Keeps the shared state of the notch and passes requests between its parts. Tab, focus and route
 * requests are stored in optional fields and announced by a signal through publish(); the receiver
 * collects one with the matching take method, which also clears it. The awareness host and the
 * main window are made by installed factories on first need. The sink and login-item methods keep
 * a saved flag beside the service they switch.
 */
#include "Overbrow/Stores/AppStore.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/StoreSeams.h"

#include <QPointer>

#include <cstdlib>

namespace overbrow {

namespace {
// A program that links the notch store has the intake reach it from the start.
const bool seamsAtStart = (installStoreSeams(), true);
} // namespace

bool NotchOpenEntry::requestOpen() const {
    if (!handler)
        return false;
    handler();
    return true;
}

LoginItemToggleModel::Intent LoginItemToggleModel::nextIntent(
    bool current, bool wantsOn, const std::function<std::expected<void, LoginItemError>()> &apply) {
    const auto applied = apply();
    if (applied)
        return {wantsOn, std::nullopt};
    return {current, AppStore::loginItemErrorText(applied.error())};
}

std::function<std::unique_ptr<NotchAwarenessHost>(AppStore &)> &AppStoreSeams::awarenessHost() {
    static std::function<std::unique_ptr<NotchAwarenessHost>(AppStore &)> factory;
    return factory;
}

std::function<std::unique_ptr<MainWindowPresenter>()> &AppStoreSeams::mainWindow() {
    static std::function<std::unique_ptr<MainWindowPresenter>()> factory;
    return factory;
}

AppStore &AppStore::shared() {
    (void)seamsAtStart;
    // A call from another file's static initialiser can come before seamsAtStart is set, so the
    // seams are installed here too. This line runs on each call, so installStoreSeams() has to
    // bear repetition.
    installStoreSeams();
    static AppStore *store = new AppStore(Parts{});
    return *store;
}

// The approval center and the history are held as functions, so that making a store does not
// itself create them; they are reached at each use.
AppStore::AppStore(Parts parts, QObject *parent)
    : QObject(parent),
      hookFeed_(std::make_unique<HookFeed>(parts.sink ? parts.sink : std::make_shared<HookSink>())),
      hookInstaller_(parts.installerHome),
      loginItem_(parts.loginItem ? parts.loginItem : &LoginItemService::mainApplication()),
      approvalCenter_(parts.approvalCenter
                          ? std::move(parts.approvalCenter)
                          : std::function<ApprovalCenter &()>(&ApprovalCenter::shared)),
      history_(parts.history ? std::move(parts.history)
                             : std::function<HistoryStore &()>(&HistoryStore::shared)),
      exit_(parts.exit ? std::move(parts.exit) : std::function<void(int)>(&std::exit)) {}

AppStore::~AppStore() = default;

// The field changes before the signal goes out, so a slot that reads the store sees the new value;
// an equal value sends nothing. T is deduced from the field and the value alike, which is why
// callers wrap a plain value in std::optional.
template <typename T> void AppStore::publish(T &field, T value, void (AppStore::*changed)()) {
    if (field == value)
        return;
    field = std::move(value);
    emit(this->*changed)();
}

std::vector<RegistrySession> AppStore::registrySessions() const {
    return hookFeed_->registrySessionsNow();
}

NotchAwarenessHost *AppStore::awarenessHost() {
    // Without an installed factory this returns null, and the next call tries again.
    if (!awarenessHostStorage_)
        if (const auto &factory = AppStoreSeams::awarenessHost())
            awarenessHostStorage_ = factory(*this);
    return awarenessHostStorage_.get();
}

void AppStore::installShutdownHandling() {
    if (shutdownCoordinator_)
        return;
    shutdownCoordinator_ = ShutdownCoordinator::make(approvalCenter_, exit_);
    shutdownTriggers_ = shutdownCoordinator_->installLiveTriggers();
}

void AppStore::setSinkEnabled(bool enabled) {
    if (!sinkDefaults_) {
        publish(sinkEnabled_, false, &AppStore::sinkEnabledChanged);
        return;
    }
    sinkDefaults_->setBool(sinkEnabledDefaultsKey, enabled);
    // The flag is published before the socket changes, so a slot may still see the old socket
    // state. Setting true again is not idle: startSink() retries a sink that is not on.
    publish(sinkEnabled_, enabled, &AppStore::sinkEnabledChanged);
    if (enabled)
        startSink();
    else
        stopSink();
}

void AppStore::enableSinkControls(UserDefaults &defaults) {
    if (sinkDefaults_)
        return;
    // This pointer also marks the controls as live, so it is set before either signal. Only the
    // address is kept, so the defaults must outlive the store's use of them. Reading the flag does
    // not start the socket.
    sinkDefaults_ = &defaults;
    publish(sinkEnabled_, defaults.boolValue(sinkEnabledDefaultsKey).value_or(true),
            &AppStore::sinkEnabledChanged);
    emit sinkControlsLiveChanged();
}

void AppStore::startSink() {
    // A listening sink is left alone; an idle, stopped or failed one tries again.
    if (sinkDefaults_ && !hookFeed_->isSinkOn())
        hookFeed_->startSink();
}

void AppStore::stopSink() {
    if (sinkDefaults_ && hookFeed_->isSinkOn())
        hookFeed_->stopSink();
}

LoginItemService::Status AppStore::loginItemStatus() const {
    return loginItem_->status();
}

void AppStore::setLoginItemEnabled(bool enabled) {
    publish(loginItemEnabled_, enabled, &AppStore::loginItemEnabledChanged);
    UserDefaults::standard().setBool(loginItemEnabledDefaultsKey, enabled);
}

// A failed registration returns before the flag is touched, so the flag and its saved value change
// only on success. An application already enabled is not registered again, but the flag is still
// written.
std::expected<void, LoginItemError> AppStore::enableLoginItem() {
    if (loginItem_->status() != LoginItemService::Status::enabled)
        if (auto registered = loginItem_->registerApplication(); !registered)
            return registered;
    setLoginItemEnabled(true);
    return {};
}

std::expected<void, LoginItemError> AppStore::disableLoginItem() {
    if (loginItem_->status() != LoginItemService::Status::notRegistered)
        if (auto unregistered = loginItem_->unregisterApplication(); !unregistered)
            return unregistered;
    setLoginItemEnabled(false);
    return {};
}

std::string AppStore::loginItemErrorText(const LoginItemError &error) {
    return "Run at login failed \u2014 " + error.localizedDescription + ". " +
           AppCopy::Agents::loginItemError().toStdString();
}

void AppStore::syncDesktopBridge() {
    if (desktopBridge_)
        desktopBridge_->sync(registrySessions(), hookFeed_->events());
}

QCoro::Task<bool> AppStore::linkSessionToInvestigation(RegistrySession session,
                                                       std::string investigationId) {
    if (!desktopBridge_)
        co_return false;
    // The store can be destroyed while the link is awaited, so it is checked before its members
    // are touched again. The sync runs whether or not the link succeeded, and the result is
    // returned even when the store is gone.
    QPointer<AppStore> self(this);
    auto linking = desktopBridge_->link(std::move(session), std::move(investigationId));
    const bool linked = co_await std::move(linking);
    if (self && self->desktopBridge_)
        self->desktopBridge_->sync(self->registrySessions(), self->hookFeed_->events());
    co_return linked;
}

void AppStore::requestNotchTab(NotchTab tab) {
    publish(pendingTabRequest_, std::optional(tab), &AppStore::pendingTabRequestChanged);
}

std::optional<NotchTab> AppStore::takeNotchTabRequest() {
    const auto taken = pendingTabRequest_;
    // Clearing after the copy makes the request one-shot: a second take returns none and, as the
    // field is then unchanged, sends no signal.
    publish(pendingTabRequest_, std::optional<NotchTab>(), &AppStore::pendingTabRequestChanged);
    return taken;
}

void AppStore::setDemoVisibleTab(std::optional<NotchTab> tab) {
    publish(demoVisibleTab_, tab, &AppStore::demoVisibleTabChanged);
}

bool AppStore::demoBadgeVisible(NotchTab activeTab, const std::optional<NotchTab> &demoVisibleTab) {
    return demoVisibleTab && *demoVisibleTab == activeTab;
}

void AppStore::requestAgentsFocus(AgentsFocus focus) {
    publish(agentsTabFocus_, std::optional(std::move(focus)), &AppStore::agentsTabFocusChanged);
}

std::optional<AgentsFocus> AppStore::takeAgentsFocus() {
    auto taken = agentsTabFocus_;
    publish(agentsTabFocus_, std::optional<AgentsFocus>(), &AppStore::agentsTabFocusChanged);
    return taken;
}

// The first session that waits for approval wins, else the first in the list. Of three sessions
// where the second and third wait, the second is chosen.
std::optional<AgentsFocus> AppStore::expandFocus(const std::vector<RegistrySession> &sessions) {
    if (sessions.empty())
        return std::nullopt;
    for (const RegistrySession &session : sessions)
        if (session.state == RegistrySession::State::waitingApproval)
            return AgentsFocus::session(session.key);
    return AgentsFocus::session(sessions.front().key);
}

std::optional<RegistrySessionKey>
AppStore::expandHistoryTarget(const std::vector<RegistrySession> &sessions) {
    const auto focus = expandFocus(sessions);
    if (focus && focus->kind == AgentsFocus::Kind::session)
        return focus->key;
    return std::nullopt;
}

void AppStore::openSessionDetail(const RegistrySessionKey &key) {
    publish(sessionDetail_, std::optional(key), &AppStore::sessionDetailChanged);
}

void AppStore::closeSessionDetail() {
    publish(sessionDetail_, std::optional<RegistrySessionKey>(), &AppStore::sessionDetailChanged);
}

bool AppStore::isFocusComposition(NotchTab activeTab, bool sessionDetailOpen) {
    return activeTab == NotchTab::agents && sessionDetailOpen;
}

std::optional<RegistrySession> AppStore::resolveDetailSession(const RegistrySessionKey &key) const {
    const std::vector<RegistrySession> live = registrySessions();
    for (const RegistrySession &session : live)
        if (session.key == key)
            return session;
    std::vector<RegistrySession> persisted;
    for (auto &stored : history_().sessionsWithLiveness({}, {}))
        persisted.push_back(std::move(stored.session));
    // The live list passed here is empty because the loop above has already searched it; the
    // history is read only after that search fails.
    return SessionRegistry::detailSession(key, {}, persisted);
}

// Agent, process id and terminal must all match; of several matching records the first pending one
// is returned.
std::optional<ApprovalRecord> AppStore::heldApproval(const RegistrySession &session) const {
    for (const ApprovalRecord &record : approvalCenter_().pendingRecords())
        if (record.request.agent == session.key.agent && record.request.pid == session.key.pid &&
            record.request.tty == session.key.tty)
            return record;
    return std::nullopt;
}

void AppStore::registerNotchOpenHandler(std::function<void()> handler) {
    openEntry_.registerHandler(std::move(handler));
}

bool AppStore::requestOpenNotch() const {
    return openEntry_.requestOpen();
}

bool AppStore::requestOpenMainWindow() {
    if (!mainWindowController_)
        if (const auto &factory = AppStoreSeams::mainWindow())
            mainWindowController_ = factory();
    if (mainWindowController_)
        mainWindowController_->showAndActivate(*this);
    return true;
}

bool AppStore::requestOpenMainWindow(const MainRoute &route) {
    // The route is stored before the window is shown, so that the window can take it as it
    // appears.
    mainRouteChannel_.request(route);
    publish(pendingMainRoute_, std::optional(route), &AppStore::pendingMainRouteChanged);
    return requestOpenMainWindow();
}

std::optional<MainRoute> AppStore::takeMainRoute() {
    auto taken = mainRouteChannel_.take();
    publish(pendingMainRoute_, std::optional<MainRoute>(), &AppStore::pendingMainRouteChanged);
    return taken;
}

// An aim without a decision id leaves the earlier aim in place. One with an empty id is stored but
// not passed to the host.
void AppStore::noteNotchReturn(const NotchReturnAim &aim) {
    const auto id = aim.decisionId();
    if (!id)
        return;
    notchReturn_ = aim;
    NotchAwarenessHost *host = awarenessHost();
    if (host && !id->empty())
        host->aimReturn(*aim.route);
}

// Until an aim with a decision id has been noted, this returns before it would create the
// awareness host.
void AppStore::noteDesktopResigned() {
    if (!notchReturn_.decisionId())
        return;
    if (NotchAwarenessHost *host = awarenessHost())
        host->aimReturn(notchReturn_.openRoute());
}

} // namespace overbrow
