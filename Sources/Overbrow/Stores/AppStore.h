#pragma once

// The notch store: the one observable store of the notch shell, on the main thread. It owns
// the hook feed with its socket server (created closed), the read-only hook-settings status
// and the launch-at-login flag, and the small channels through which the notch views, tabs,
// hot keys, awareness surfaces and the desktop main window ask one another to open a tab,
// focus a session, open the main window at a route or return to a decision. Creating it opens
// nothing: the only operation that opens the socket is the feed's own start.

#include "Overbrow/Design/NotchTab.h"
#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Platform/LoginItem.h"
#include "Overbrow/Stores/MainRoute.h"
#include "Overbrow/Stores/ShutdownCoordinator.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace overbrow {

class AppStore;
class ApprovalCenter;
class HistoryStore;
class UserDefaults;

// What the Agents tab should bring into view the next time it is shown.
struct AgentsFocus {
    enum class Kind { session, installer };
    Kind kind = Kind::installer;
    RegistrySessionKey key; // for `session`

    static AgentsFocus session(RegistrySessionKey key) { return {Kind::session, std::move(key)}; }
    static AgentsFocus installer() { return {Kind::installer, {}}; }
    bool operator==(const AgentsFocus &other) const {
        return kind == other.kind && (kind == Kind::installer || key == other.key);
    }
};

struct SessionDetailNavigation {
    std::optional<RegistrySessionKey> openKey;
    void open(RegistrySessionKey key) { openKey = std::move(key); }
    void close() { openKey.reset(); }
    bool operator==(const SessionDetailNavigation &) const = default;
};

// The entry point that opens the notch panel.
struct NotchOpenEntry {
    std::function<void()> handler;
    void registerHandler(std::function<void()> next) { handler = std::move(next); }
    // Calls the handler when there is one; whether there was.
    bool requestOpen() const;
};

namespace LoginItemToggleModel {
struct Intent {
    bool enabled = false;
    std::optional<std::string> error;
    bool operator==(const Intent &) const = default;
};
// Runs `apply` once: the wanted value when it succeeds, the current one and the error's text
// when it fails.
Intent nextIntent(bool current, bool wantsOn,
                  const std::function<std::expected<void, LoginItemError>()> &apply);
} // namespace LoginItemToggleModel

// The awareness host, as far as the notch store reaches it; built above the stores.
class NotchAwarenessHost {
public:
    virtual ~NotchAwarenessHost() = default;
    virtual void aimReturn(const MainRoute &route) = 0;
};

// The desktop main window's controller, as far as the notch store reaches it.
class MainWindowPresenter {
public:
    virtual ~MainWindowPresenter() = default;
    virtual void showAndActivate(AppStore &store) = 0;
};

// The link from agent sessions to investigations through the intent bridge.
class DesktopBridgeLink {
public:
    virtual ~DesktopBridgeLink() = default;
    virtual QCoro::Task<bool> link(RegistrySession session, std::string investigationId) = 0;
    virtual void sync(const std::vector<RegistrySession> &sessions,
                      const std::vector<HookFeedEntry> &events) = 0;
    // The external session id of each linked session to the id of its investigation.
    virtual std::map<QString, QString> investigations() const = 0;
};

// The bridge's state for display.
struct NotchBridgeState {
    enum class Case { bridged, unavailable, idle };
    Case kind = Case::idle;
    int sessions = 0;   // bridged
    std::string reason; // unavailable
    bool operator==(const NotchBridgeState &) const = default;
};

// How the components above the stores are made when the store first needs them; installed
// once by the layers that build them. Until then the store makes none.
namespace AppStoreSeams {
std::function<std::unique_ptr<NotchAwarenessHost>(AppStore &)> &awarenessHost();
std::function<std::unique_ptr<MainWindowPresenter>()> &mainWindow();
} // namespace AppStoreSeams

class AppStore : public QObject {
    Q_OBJECT
public:
    static inline const QString loginItemEnabledDefaultsKey =
        QStringLiteral("TarnwickVantrel.LoginItemEnabled");
    // Whether the hook sink starts at launch while the sink controls are live; absent: it does.
    static inline const QString sinkEnabledDefaultsKey =
        QStringLiteral("TarnwickVantrel.HookSinkEnabled");

    // What the store is made over; the one shared store uses the defaults.
    struct Parts {
        std::shared_ptr<HookSink> sink; // none: the default path and wait
        std::optional<std::string> installerHome;
        LoginItemService *loginItem = nullptr; // none: this application's entry
        std::function<ApprovalCenter &()> approvalCenter;
        std::function<HistoryStore &()> history;
        std::function<void(int)> exit;
    };

    // The one store, made on first use (exactly once, from any thread).
    static AppStore &shared();
    explicit AppStore(Parts parts, QObject *parent = nullptr);
    ~AppStore() override;

    HookFeed &hookFeed() const { return *hookFeed_; }
    const NotchHookInstaller &hookInstaller() const { return hookInstaller_; }
    std::vector<RegistrySession> registrySessions() const;

    // Created with the first read, through the installed factory.
    NotchAwarenessHost *awarenessHost();
    void installShutdownHandling();
    const std::shared_ptr<ShutdownCoordinator> &shutdownCoordinator() const {
        return shutdownCoordinator_;
    }
    const ShutdownCoordinator::LiveTriggers *shutdownTriggers() const {
        return shutdownTriggers_.get();
    }

    bool sinkEnabled() const { return sinkEnabled_; }
    // Until the sink controls are live: stores false whatever it is given, and nothing starts
    // the socket from the flag. Once they are: stores the value in the user defaults, where the
    // next launch finds it, and starts or stops the socket to match.
    void setSinkEnabled(bool enabled);
    // Makes the sink controls live for the rest of the run (the notch shell does so at launch,
    // before its views are made): the flag is read from `defaults` (absent: on) and kept there.
    void enableSinkControls(UserDefaults &defaults);
    bool sinkControlsLive() const { return sinkDefaults_ != nullptr; }
    // The controls' start (Retry included) and stop of the socket; nothing until they are live.
    void startSink();
    void stopSink();

    bool loginItemEnabled() const { return loginItemEnabled_; }
    LoginItemService::Status loginItemStatus() const;
    std::expected<void, LoginItemError> enableLoginItem();
    std::expected<void, LoginItemError> disableLoginItem();
    static std::string loginItemErrorText(const LoginItemError &error);

    DesktopBridgeLink *desktopBridge() const { return desktopBridge_.get(); }
    const NotchBridgeState &bridgeState() const { return bridgeState_; }
    void syncDesktopBridge();
    QCoro::Task<bool> linkSessionToInvestigation(RegistrySession session,
                                                 std::string investigationId);

    const std::optional<NotchTab> &pendingTabRequest() const { return pendingTabRequest_; }
    void requestNotchTab(NotchTab tab);
    std::optional<NotchTab> takeNotchTabRequest();
    const std::optional<NotchTab> &demoVisibleTab() const { return demoVisibleTab_; }
    void setDemoVisibleTab(std::optional<NotchTab> tab);
    static bool demoBadgeVisible(NotchTab activeTab, const std::optional<NotchTab> &demoVisibleTab);

    const std::optional<AgentsFocus> &agentsTabFocus() const { return agentsTabFocus_; }
    void requestAgentsFocus(AgentsFocus focus);
    std::optional<AgentsFocus> takeAgentsFocus();
    static std::optional<AgentsFocus> expandFocus(const std::vector<RegistrySession> &sessions);
    static std::optional<RegistrySessionKey>
    expandHistoryTarget(const std::vector<RegistrySession> &sessions);

    const std::optional<RegistrySessionKey> &sessionDetail() const { return sessionDetail_; }
    void openSessionDetail(const RegistrySessionKey &key);
    void closeSessionDetail();
    static bool isFocusComposition(NotchTab activeTab, bool sessionDetailOpen);
    // The live session with the key, else the stored history's one marked not live.
    std::optional<RegistrySession> resolveDetailSession(const RegistrySessionKey &key) const;
    std::optional<ApprovalRecord> heldApproval(const RegistrySession &session) const;

    const NotchOpenEntry &openEntry() const { return openEntry_; }
    void registerNotchOpenHandler(std::function<void()> handler);
    bool requestOpenNotch() const;
    bool requestOpenMainWindow();
    bool requestOpenMainWindow(const MainRoute &route);
    const std::optional<MainRoute> &pendingMainRoute() const { return pendingMainRoute_; }
    const MainRouteChannel &mainRouteChannel() const { return mainRouteChannel_; }
    MainWindowPresenter *mainWindowController() const { return mainWindowController_.get(); }
    std::optional<MainRoute> takeMainRoute();
    const NotchReturnAim &notchReturn() const { return notchReturn_; }
    void noteNotchReturn(const NotchReturnAim &aim);
    void noteDesktopResigned();

signals:
    void sinkEnabledChanged();
    // Once, when the sink controls become live.
    void sinkControlsLiveChanged();
    void loginItemEnabledChanged();
    void bridgeStateChanged();
    void demoVisibleTabChanged();
    void agentsTabFocusChanged();
    void sessionDetailChanged();
    void pendingMainRouteChanged();
    void pendingTabRequestChanged();

private:
    template <typename T> void publish(T &field, T value, void (AppStore::*changed)());
    void setLoginItemEnabled(bool enabled);

    std::unique_ptr<HookFeed> hookFeed_;
    NotchHookInstaller hookInstaller_;
    bool sinkEnabled_ = false;
    UserDefaults *sinkDefaults_ = nullptr;
    std::unique_ptr<NotchAwarenessHost> awarenessHostStorage_;
    std::shared_ptr<ShutdownCoordinator> shutdownCoordinator_;
    std::unique_ptr<ShutdownCoordinator::LiveTriggers> shutdownTriggers_;
    bool loginItemEnabled_ = false;
    std::unique_ptr<DesktopBridgeLink> desktopBridge_;
    NotchBridgeState bridgeState_;
    std::optional<NotchTab> demoVisibleTab_;
    std::optional<AgentsFocus> agentsTabFocus_;
    std::optional<RegistrySessionKey> sessionDetail_;
    NotchOpenEntry openEntry_;
    std::unique_ptr<MainWindowPresenter> mainWindowController_;
    MainRouteChannel mainRouteChannel_;
    std::optional<MainRoute> pendingMainRoute_;
    NotchReturnAim notchReturn_;
    std::optional<NotchTab> pendingTabRequest_;

    LoginItemService *loginItem_;
    std::function<ApprovalCenter &()> approvalCenter_;
    std::function<HistoryStore &()> history_;
    std::function<void(int)> exit_;
};

} // namespace overbrow
