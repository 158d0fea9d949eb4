// The notch store's channels, launch at login, the shared instances over it, and the global
// hot keys with a fake service (and, where an X server can be started, real grabs).

#include "Stores/StoresTestSupport.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/IntakeSeams.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Platform/X11/X11HotKeys.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/GlobalHotkeys.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/LocalPolicyStore.h"

#include "Support/TempDir.h"
#include "Support/TempHome.h"
#include "Support/XvfbServer.h"

#include <QCoroTask>
#include <QDir>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace storestest;
using tarnwick::HookEventKind;

namespace {

// Keeps the login state in memory. A test sets `current` and `failure` directly, and the two
// counters show whether the store called the service at all or settled the matter from status()
// alone.
class FakeLoginItem : public LoginItemService {
public:
    Status current = Status::notRegistered;
    // While this is set, registering and unregistering both return a copy of it and leave
    // `current` as it was. It stays in force until the test clears it.
    std::optional<LoginItemError> failure;
    int registers = 0, unregisters = 0;

    Status status() const override { return current; }
    std::expected<void, LoginItemError> registerApplication() override {
        // Counted before the failure check, so a refused attempt counts as a call too.
        ++registers;
        if (failure)
            return std::unexpected(*failure);
        current = Status::enabled;
        return {};
    }
    std::expected<void, LoginItemError> unregisterApplication() override {
        ++unregisters;
        if (failure)
            return std::unexpected(*failure);
        current = Status::notRegistered;
        return {};
    }
};

// The store receives its host as a unique_ptr made by a factory, so the test has no handle on it.
// The fake therefore writes each route into a list that the fixture owns and the test can read.
class FakeHost : public NotchAwarenessHost {
public:
    explicit FakeHost(std::vector<MainRoute> &aims) : aims_(aims) {}
    void aimReturn(const MainRoute &route) override { aims_.push_back(route); }

private:
    // A reference, so the list must outlive the host. The Store fixture ensures this by declaring
    // `aims` before `store`.
    std::vector<MainRoute> &aims_;
};

// Counts the times it is shown and ignores the store it is given. The route to open is checked
// through the store's pending route instead.
class FakeWindow : public MainWindowPresenter {
public:
    explicit FakeWindow(int &shown) : shown_(shown) {}
    void showAndActivate(AppStore &) override { ++shown_; }

private:
    int &shown_;
};

// An AppStore on a temporary folder with fake services. The order of the members matters: they are
// built from top to bottom and destroyed in reverse, so the folder exists before the history uses
// it, and everything `store` points to or calls back into is still there when it is destroyed.
struct Store {
    testsupport::TempDir dir;
    FakeLoginItem login;
    HistoryStore history{dir / "history"};
    // `created` counts hosts made by the factory, `shown` counts window presentations, and `exits`
    // counts calls of the store's exit callback, which returns here instead of ending the test
    // process.
    int created = 0, shown = 0, exits = 0;
    std::vector<MainRoute> aims;
    // The callbacks capture `this`, so the fixture must stay at the address where it was built.
    AppStore store{AppStore::Parts{
        std::make_shared<HookSink>((dir / "hook.sock").string()), dir.path().string(), &login,
        nullptr, [this]() -> HistoryStore & { return history; }, [this](int) { ++exits; }}};

    // The two factories are static, shared by every store in the process. Only one fixture may be
    // alive at a time, because a second would replace the first one's factories and clear them
    // when it ends.
    Store() {
        AppStoreSeams::awarenessHost() = [this](AppStore &) {
            ++created;
            return std::make_unique<FakeHost>(aims);
        };
        AppStoreSeams::mainWindow() = [this] { return std::make_unique<FakeWindow>(shown); };
    }
    // This body runs before the members are destroyed, so the factories go while the captured
    // `this` is still valid. Left in place, they would make a later test write into a dead
    // fixture.
    ~Store() {
        AppStoreSeams::awarenessHost() = nullptr;
        AppStoreSeams::mainWindow() = nullptr;
    }
};

// The process id and terminal are fixed, so two sessions differ in their key only by agent. The
// same agent name twice gives the same key.
RegistrySession sessionOf(const std::string &agent, RegistrySession::State state) {
    RegistrySession session;
    session.key = {agent, 1, std::string("tty")};
    session.state = state;
    return session;
}

// Runs `work` and returns how often the signal fired meanwhile. The cast is not checked at run
// time, so `object` must really be an AppStore.
int countEmissions(QObject *object, void (AppStore::*signal)(), const std::function<void()> &work) {
    int count = 0;
    const auto connection =
        QObject::connect(static_cast<AppStore *>(object), signal, [&] { ++count; });
    work();
    // The slot refers to the local `count`, so it has to be disconnected before this returns.
    // Otherwise a later emission would write to a variable that is gone.
    QObject::disconnect(connection);
    return count;
}

} // namespace

TEST(AppStore, StartsClosedWithItsFlagsOff) {
    // Stored as true before the store is built, so the check below proves that the starting flag
    // does not come from this setting while the login service reports notRegistered.
    UserDefaults::standard().setBool(AppStore::loginItemEnabledDefaultsKey, true);
    Store s;
    EXPECT_FALSE(s.store.loginItemEnabled());
    EXPECT_FALSE(s.store.sinkEnabled());
    EXPECT_FALSE(s.store.hookFeed().isSinkOn());
    EXPECT_EQ(s.store.bridgeState(), NotchBridgeState{});
    s.store.setSinkEnabled(true);
    EXPECT_FALSE(s.store.sinkEnabled());
    EXPECT_EQ(s.created, 0); // nothing above the store is made until asked for
}

// One store goes through three stages, and each starts from what the last one left: already
// enabled, then disabled, then a failed attempt to enable.
TEST(AppStore, LaunchAtLogin) {
    Store s;
    s.login.current = LoginItemService::Status::enabled;
    ASSERT_TRUE(s.store.enableLoginItem());
    // The service already reported enabled, so the store skips registration, yet it still sets its
    // flag and the stored setting.
    EXPECT_EQ(s.login.registers, 0);
    EXPECT_TRUE(s.store.loginItemEnabled());
    EXPECT_EQ(UserDefaults::standard().boolValue(AppStore::loginItemEnabledDefaultsKey),
              std::optional<bool>(true));

    s.login.current = LoginItemService::Status::requiresApproval;
    ASSERT_TRUE(s.store.disableLoginItem());
    // An entry that still waits for approval counts as something to remove, so disabling calls the
    // service rather than only clearing the flag.
    EXPECT_EQ(s.login.unregisters, 1);
    EXPECT_FALSE(s.store.loginItemEnabled());

    // Disabling left the fake at notRegistered, so the next enable cannot take the shortcut seen
    // above and has to reach the failing registration.
    s.login.failure = LoginItemError{"No entry could be written"};
    const auto failed = s.store.enableLoginItem();
    ASSERT_FALSE(failed);
    // A failed enable changes neither the flag nor the stored setting. Both keep the false that
    // disabling left.
    EXPECT_FALSE(s.store.loginItemEnabled());
    EXPECT_EQ(UserDefaults::standard().boolValue(AppStore::loginItemEnabledDefaultsKey),
              std::optional<bool>(false));
    const std::string text = AppStore::loginItemErrorText(failed.error());
    EXPECT_TRUE(
        text.starts_with("Run at login failed \u2014 No entry could be written. Launch at login"));

    // The toggle asks to go from off to on. When the action fails it falls back to off and carries
    // the same text as loginItemErrorText; when it succeeds, as in the next check, it is on with
    // no text.
    const auto kept =
        LoginItemToggleModel::nextIntent(false, true, [&] { return s.store.enableLoginItem(); });
    EXPECT_EQ(kept, (LoginItemToggleModel::Intent{false, text}));
    EXPECT_EQ(LoginItemToggleModel::nextIntent(
                  false, true, [] { return std::expected<void, LoginItemError>(); }),
              (LoginItemToggleModel::Intent{true, std::nullopt}));
}

TEST(AutostartLoginItem, WritesAndRemovesTheEntry) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString((dir / "autostart").string());
    // The path has a space, so the entry is only usable if the Exec value is quoted. The last
    // argument is what differs from the refused copy at the end of this test.
    AutostartLoginItem item(folder, QStringLiteral("/opt/tarn wick/bin/overbrow"), true);
    EXPECT_EQ(item.status(), LoginItemService::Status::notRegistered);
    ASSERT_TRUE(item.registerApplication());
    EXPECT_EQ(item.status(), LoginItemService::Status::enabled);
    const std::string entry = testsupport::readFile(item.entryPath().toStdString());
    EXPECT_NE(entry.find("Exec=\"/opt/tarn wick/bin/overbrow\"\n"), std::string::npos) << entry;
    EXPECT_EQ(mode(item.entryPath().toStdString()), 0600u);
    ASSERT_TRUE(item.unregisterApplication());
    EXPECT_EQ(item.status(), LoginItemService::Status::notRegistered);

    // Two layers of escaping apply, first for a quoted Exec argument and then for a desktop entry
    // string. A dollar sign gets one backslash from the first layer, which the second doubles to
    // two; a single backslash becomes two and then four. A percent sign is doubled, since a single
    // one would begin a field code.
    EXPECT_EQ(AutostartLoginItem::execValue(QStringLiteral("/a\"b$c%d\\e")),
              QStringLiteral("\"/a\\\\\"b\\\\$c%%d\\\\\\\\e\""));
    // Out of an AppImage the entry starts the image, not the executable in its passing mount.
    EXPECT_EQ(
        AutostartLoginItem::launchTarget(QStringLiteral("/tmp/.mount_ovXy12/usr/bin/overbrow"),
                                         QStringLiteral("/home/ada/Apps/Overbrow.AppImage")),
        QStringLiteral("/home/ada/Apps/Overbrow.AppImage"));
    // With no image path the executable itself is the target.
    EXPECT_EQ(AutostartLoginItem::launchTarget(QStringLiteral("/usr/bin/overbrow"), QString()),
              QStringLiteral("/usr/bin/overbrow"));
    // A copy that runs from a build folder is refused.
    AutostartLoginItem bare(folder, QStringLiteral("/tmp/build/overbrow"), false);
    EXPECT_FALSE(bare.registerApplication());
    // The folder holds no entry at this point, as was the case when the first item reported
    // notRegistered. The different answer comes from the item itself being one that cannot be
    // registered.
    EXPECT_EQ(bare.status(), LoginItemService::Status::notFound);
}

TEST(AppStore, ChannelsPublishOnlyChanges) {
    Store s;
    const RegistrySessionKey key{"codex", 7, std::string("ttys003")};
    // The second call names the session that is already open, so two calls give one emission.
    EXPECT_EQ(countEmissions(&s.store, &AppStore::sessionDetailChanged,
                             [&] {
                                 s.store.openSessionDetail(key);
                                 s.store.openSessionDetail(key);
                             }),
              1);
    s.store.closeSessionDetail();
    EXPECT_FALSE(s.store.sessionDetail());

    // Taking from an empty channel gives nothing. Taking a request also clears it, so the handoff
    // tab is delivered once and nothing stays pending afterwards.
    EXPECT_EQ(s.store.takeNotchTabRequest(), std::nullopt);
    EXPECT_EQ(s.store.takeAgentsFocus(), std::nullopt);
    s.store.requestNotchTab(NotchTab::handoff);
    EXPECT_EQ(s.store.takeNotchTabRequest(), std::optional(NotchTab::handoff));
    EXPECT_FALSE(s.store.pendingTabRequest());
    s.store.requestAgentsFocus(AgentsFocus::installer());
    EXPECT_EQ(s.store.takeAgentsFocus(), std::optional(AgentsFocus::installer()));

    // The badge shows only on the tab named by the second argument; with no such tab it stays
    // hidden.
    EXPECT_FALSE(AppStore::demoBadgeVisible(NotchTab::search, std::nullopt));
    EXPECT_TRUE(AppStore::demoBadgeVisible(NotchTab::search, NotchTab::search));
    EXPECT_TRUE(AppStore::isFocusComposition(NotchTab::agents, true));
    EXPECT_FALSE(AppStore::isFocusComposition(NotchTab::replay, true));
}

TEST(AppStore, ExpandFocusPrefersAWaitingSession) {
    using State = RegistrySession::State;
    // With no sessions there is nothing to focus.
    EXPECT_EQ(AppStore::expandFocus({}), std::nullopt);
    const auto working = sessionOf("a", State::working);
    const auto waiting = sessionOf("b", State::waitingApproval);
    EXPECT_EQ(AppStore::expandFocus({working, sessionOf("c", State::finished)}),
              std::optional(AgentsFocus::session(working.key)));
    // The waiting session comes last, behind two working ones, and is still chosen. State outranks
    // position in the list.
    EXPECT_EQ(AppStore::expandFocus({working, working, waiting}),
              std::optional(AgentsFocus::session(waiting.key)));
    // The history target follows the same preference but returns the bare session key, not a focus
    // value.
    EXPECT_EQ(AppStore::expandHistoryTarget({working, waiting}), std::optional(waiting.key));
}

TEST(AppStore, DetailSessionsComeLiveFirstThenFromHistory) {
    Store s;
    const HookFeedEntry row = feedRow(HookEventKind::stop, utc(2025, 3, 10, 9));
    s.history.record(HistoryEntry::fromFeed(row));
    // Built from the same agent, process id and terminal as the stored row, because those three
    // together are how a session is looked up.
    const RegistrySessionKey key{row.agent, row.pid, row.tty};
    const auto stored = s.store.resolveDetailSession(key);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->isLive);

    HookFrame frame;
    // The same source as the stored row, so both history and the feed now match the key. The live
    // one must win, and the last kind, userPromptSubmit instead of the stored stop, shows which
    // was returned.
    frame.source = {row.agent, row.pid, row.tty};
    frame.event.hookEventName = HookEventKind::userPromptSubmit;
    s.store.hookFeed().ingest(frame);
    const auto live = s.store.resolveDetailSession(key);
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->isLive);
    EXPECT_EQ(live->lastKind, HookEventKind::userPromptSubmit);
    EXPECT_FALSE(s.store.resolveDetailSession({"nobody", std::nullopt, std::nullopt}));
}

TEST(AppStore, MainWindowRoutesAndTheNotchReturn) {
    Store s;
    s.store.noteDesktopResigned();
    s.store.noteNotchReturn(NotchReturnAim{MainRoute::inbox()});
    s.store.noteNotchReturn(NotchReturnAim{});
    // Neither resigning without an aim, nor an inbox route, nor an empty aim makes a host. Only an
    // aim at a decision does.
    EXPECT_EQ(s.created, 0);
    EXPECT_EQ(s.store.notchReturn(), NotchReturnAim{});

    s.store.noteNotchReturn(NotchReturnAim{MainRoute::decision("")});
    EXPECT_EQ(s.created, 1);
    // An empty decision id is enough to make the host and is remembered as given, but it is not
    // passed on as a route.
    EXPECT_TRUE(s.aims.empty());
    EXPECT_EQ(s.store.notchReturn().decisionId(), std::optional<std::string>(""));
    s.store.noteNotchReturn(NotchReturnAim{MainRoute::decision("d-7")});
    s.store.noteDesktopResigned();
    EXPECT_EQ(s.created, 1);
    // Noting d-7 and then resigning the desktop give two aims at the same route, both through the
    // one host made earlier.
    EXPECT_EQ(s.aims,
              (std::vector<MainRoute>{MainRoute::decision("d-7"), MainRoute::decision("d-7")}));

    EXPECT_TRUE(s.store.requestOpenMainWindow(MainRoute::lesson("l-1")));
    EXPECT_TRUE(s.store.requestOpenMainWindow(MainRoute::investigation("i-2")));
    EXPECT_EQ(s.shown, 2);
    // Each request shows the window, but only one route can be pending: the investigation replaced
    // the lesson that nobody had taken.
    EXPECT_EQ(s.store.pendingMainRoute(), std::optional(MainRoute::investigation("i-2")));
    EXPECT_EQ(s.store.takeMainRoute(), std::optional(MainRoute::investigation("i-2")));
    EXPECT_FALSE(s.store.pendingMainRoute());
    EXPECT_EQ(s.store.takeMainRoute(), std::nullopt);
}

TEST(AppStore, WithoutABridgeNothingIsLinked) {
    Store s;
    s.store.syncDesktopBridge();
    // Linking is a coroutine, so waitFor runs the event loop until it finishes and hands back its
    // result.
    EXPECT_FALSE(QCoro::waitFor(s.store.linkSessionToInvestigation(
        sessionOf("a", RegistrySession::State::working), "inv-1")));
    // The request reports whether a handler was there to receive it. It fails before the
    // registration below and succeeds after it, with one call.
    EXPECT_FALSE(s.store.requestOpenNotch());
    int opened = 0;
    s.store.registerNotchOpenHandler([&] { ++opened; });
    EXPECT_TRUE(s.store.requestOpenNotch());
    EXPECT_EQ(opened, 1);
}

TEST(AppStore, ShutdownHandlingIsInstalledOnce) {
    Store s;
    s.store.installShutdownHandling();
    const auto first = s.store.shutdownCoordinator();
    ASSERT_TRUE(first);
    ASSERT_TRUE(s.store.shutdownTriggers());
    EXPECT_EQ(s.store.shutdownTriggers()->sources().size(), 3u);
    s.store.installShutdownHandling();
    // Compares the coordinator itself, so the second install must have kept the first object
    // rather than built an equal one.
    EXPECT_EQ(s.store.shutdownCoordinator(), first);
}

// Uses the process-wide instances instead of the fixture, so their state outlasts this test.
TEST(AppStore, SharedInstancesMeetOverTheStoresFeed) {
    AppStore &store = AppStore::shared();
    EXPECT_EQ(&AppStore::shared(), &store);
    // Addresses are compared, not contents: the approval centre and the intake seam must use the
    // very feed the store owns, or events taken in by one would not reach the others.
    EXPECT_EQ(&ApprovalCenter::shared().feed(), &store.hookFeed());
    EXPECT_EQ(&IntakeSeams::notchFeed()(), &store.hookFeed());
    (void)PromptQueue::shared();
    EXPECT_FALSE(store.hookFeed().isSinkOn());
    // The approval centre ran the receipts migration when it was made.
    EXPECT_EQ(ApprovalCenter::shared().migrationReport(),
              std::optional(ReceiptsMigrationReport::notNeeded()));
    // The socket server's policy is the local policy file's.
    const auto policy = IntakeSeams::localPolicy()();
    EXPECT_EQ(policy.document, LocalPolicyStore::defaultStore().load().document);
}

namespace {

// Refuses the key codes a test lists and records the accepted chords in order. A test simulates a
// key press by calling `pressed` itself.
class FakeHotKeys : public GlobalHotKeyService {
public:
    int handlerStatus = noErr;
    std::set<std::uint32_t> refusedKeyCodes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> registered; // key code, modifiers
    int removedHandlers = 0, unregistered = 0;
    // Filled only by a successful installHandler, and not cleared by removeHandler.
    Pressed pressed;

    int installHandler(Pressed handler) override {
        if (handlerStatus == noErr)
            pressed = std::move(handler);
        return handlerStatus;
    }
    void removeHandler() override { ++removedHandlers; }
    int registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID,
                       Ref &ref) override {
        if (refusedKeyCodes.contains(keyCode))
            return -9878;
        registered.emplace_back(keyCode, modifiers);
        // The reference is the count of chords accepted so far, so the first is 1. Unregistering
        // does not shorten the list, so references are not reused.
        ref = registered.size();
        return noErr;
    }
    void unregisterHotKey(Ref) override { ++unregistered; }
};

// `hotkeys` comes last and is therefore destroyed first, while the service and store it refers to
// still exist.
struct Keys {
    Store s;
    FakeHotKeys service;
    GlobalHotkeys hotkeys{service, [this]() -> AppStore & { return s.store; }};
};

} // namespace

TEST(GlobalHotkeys, TheTable) {
    const auto &all = RecoveredHotkeyTable::all();
    // The 3 wired and 9 deferred rows listed below make up the whole table. The order of the wired
    // rows matters, as a row's position is the id its hot key is registered under.
    ASSERT_EQ(all.size(), 12u);
    std::vector<std::string> wired;
    for (const auto &row : RecoveredHotkeyTable::wired())
        wired.push_back(row.id);
    EXPECT_EQ(wired, (std::vector<std::string>{"talk-to-assistant", "search", "show-approval"}));
    std::vector<std::string> deferred;
    for (const auto &[row, reason] : RecoveredHotkeyTable::deferred()) {
        deferred.push_back(row.id);
        EXPECT_EQ(reason, row.disposition.reason);
    }
    EXPECT_EQ(deferred,
              (std::vector<std::string>{"ask-about-screen", "text-grab", "screenshot-shelf",
                                        "colour-picker", "kill-the-hog", "bookmark", "hold-to-talk",
                                        "tuck-window", "bring-window-back"}));
    EXPECT_EQ(HotkeyModifiers::display, "\u2303\u2325");
    // Closing the card is not an answer to the request, so it maps to no decision.
    EXPECT_EQ(hookApprovalDecision(ApprovalCardAction::close), std::nullopt);
    // "Always" from the main window lasts for the session only.
    EXPECT_EQ(hookApprovalDecision(ApprovalCardAction::allowAlwaysFromMainWindow),
              std::optional(HookApprovalDecision::allowAlwaysSession()));
    EXPECT_EQ(display(ApprovalCardKey::commandOptionReturn), "\u2318\u2325\u21a9");
}

TEST(GlobalHotkeys, InstallsTheWiredChordsOnce) {
    Keys k;
    k.hotkeys.install();
    k.hotkeys.install();
    // Three chords after two installs, so the second call did nothing. They follow the wired
    // order: 36 for the assistant, 49 for search, 35 for the approval.
    EXPECT_EQ(k.service.registered, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                                        {36, 6144}, {49, 6144}, {35, 6144}}));
    EXPECT_EQ(k.hotkeys.registeredIDs(),
              (std::vector<std::string>{"talk-to-assistant", "search", "show-approval"}));
    EXPECT_EQ(HotkeyStatusPresentation::make(k.hotkeys.issues(), 3, 3),
              (std::optional<HotkeyStatusPresentation>({"All shortcuts registered", true, {}})));
    // No chords and no issues means nothing was attempted, so there is no status to show. With
    // issues, a count of 0 does give a status, as a later test checks.
    EXPECT_EQ(HotkeyStatusPresentation::make({}, 0, 3), std::nullopt);

    k.hotkeys.uninstall();
    // One release for each of the three chords and one removal of the handler. The installed mark
    // is cleared as well, which lets a later install run again.
    EXPECT_EQ(k.service.unregistered, 3);
    EXPECT_EQ(k.service.removedHandlers, 1);
    EXPECT_TRUE(k.hotkeys.registeredIDs().empty());
    EXPECT_FALSE(k.hotkeys.installed());
}

TEST(GlobalHotkeys, RefusedChordsAreReportedAndTheOthersStillWork) {
    Keys k;
    // This is the key of wired row 0, so the refusal comes first and the two rows after it show
    // that installing carries on.
    k.service.refusedKeyCodes = {36};
    k.hotkeys.install();
    EXPECT_FALSE(k.hotkeys.wiredRows().contains(0));
    // Rows keep their table positions when an earlier one is refused: search stays 1 and does not
    // move up to 0.
    EXPECT_TRUE(k.hotkeys.wiredRows().contains(1));
    EXPECT_TRUE(k.hotkeys.wiredRows().contains(2));
    ASSERT_EQ(k.hotkeys.issues().size(), 1u);
    EXPECT_EQ(k.hotkeys.issues()[0], "Talk to the assistant (\u2303\u2325Return) could not be "
                                     "registered (OSStatus -9878) \u2014 the chord may be taken "
                                     "by another app");
    EXPECT_EQ(HotkeyStatusPresentation::make(k.hotkeys.issues(), 2, 3)->value,
              "2 of 3 shortcuts registered \u2014 1 problem");

    // ⌃⌥Space still asks for the Search tab.
    k.service.pressed(HotKeyID{GlobalHotkeys::signature, 1});
    EXPECT_EQ(k.s.store.pendingTabRequest(), std::optional(NotchTab::search));
    // A missing event is reported as not handled. A pressed id with no wired row, like the refused
    // 0 below, returns noErr but changes nothing, so the search request stays pending.
    EXPECT_EQ(GlobalHotkeys::handleHotKeyEvent(nullptr, &k.hotkeys),
              GlobalHotkeys::eventNotHandledErr);
    const HotKeyPressedEvent unknown{HotKeyID{0, 0}};
    EXPECT_EQ(GlobalHotkeys::handleHotKeyEvent(&unknown, &k.hotkeys), GlobalHotKeyService::noErr);
    EXPECT_EQ(k.s.store.pendingTabRequest(), std::optional(NotchTab::search));
    // Id 2 is the show-approval row, which asks for the Agents tab.
    const HotKeyPressedEvent approval{HotKeyID{0, 2}}; // the signature is not compared
    GlobalHotkeys::handleHotKeyEvent(&approval, &k.hotkeys);
    EXPECT_EQ(k.s.store.pendingTabRequest(), std::optional(NotchTab::agents));

    // Messages of earlier installs stay after an uninstall.
    k.hotkeys.uninstall();
    EXPECT_EQ(k.hotkeys.issues().size(), 1u);
}

TEST(GlobalHotkeys, NoHandlerNoChords) {
    Keys k;
    k.service.handlerStatus = GlobalHotKeyService::unavailable;
    k.hotkeys.install();
    // Counts as installed although the handler failed and no chord was tried. That mark is what
    // makes the next install return without adding a second message.
    EXPECT_TRUE(k.hotkeys.installed());
    EXPECT_TRUE(k.service.registered.empty());
    ASSERT_EQ(k.hotkeys.issues().size(), 1u);
    EXPECT_EQ(k.hotkeys.issues()[0], "Global hotkey handler failed to install (OSStatus -1) "
                                     "\u2014 no global binding is registered; the notch itself "
                                     "still works");
    k.hotkeys.install(); // not retried until uninstalled
    EXPECT_EQ(k.hotkeys.issues().size(), 1u);

    k.service.handlerStatus = GlobalHotKeyService::noErr;
    // All three chords are refused this time. Their three messages join the handler message kept
    // from the first install, which gives the 4 problems below.
    k.service.refusedKeyCodes = {36, 49, 35};
    k.hotkeys.uninstall();
    k.hotkeys.install();
    EXPECT_EQ(HotkeyStatusPresentation::make(k.hotkeys.issues(), 0, 3)->value,
              "0 of 3 shortcuts registered \u2014 4 problems");
}

TEST(X11HotKeys, GrabsAChordOnTheRootWindowThatOthersCannotTake) {
    testsupport::XvfbServer server;
    if (!server.running())
        GTEST_SKIP() << "no X server could be started";
    // Two separate connections, because the server refuses a grab only when another client holds
    // it.
    X11HotKeys ours(server.display()), theirs(server.display());
    ASSERT_EQ(ours.installHandler([](const HotKeyID &) {}), GlobalHotKeyService::noErr);
    ASSERT_EQ(theirs.installHandler([](const HotKeyID &) {}), GlobalHotKeyService::noErr);
    GlobalHotKeyService::Ref ref = 0, other = 0;
    ASSERT_EQ(ours.registerHotKey(RecoveredHotkeyTable::KeyCodes::space,
                                  HotkeyModifiers::carbonFlags, {GlobalHotkeys::signature, 1}, ref),
              GlobalHotKeyService::noErr);
    // The chord is taken: another client is refused (BadAccess), and keeps nothing of it.
    EXPECT_EQ(theirs.registerHotKey(RecoveredHotkeyTable::KeyCodes::space,
                                    HotkeyModifiers::carbonFlags, {0, 0}, other),
              10);
    // The same modifiers with another key are free, so the refusal concerned the one chord and the
    // second client can still register.
    EXPECT_EQ(theirs.registerHotKey(RecoveredHotkeyTable::KeyCodes::p, HotkeyModifiers::carbonFlags,
                                    {0, 1}, other),
              GlobalHotKeyService::noErr);
    // The release must have reached the server by the time the other connection asks again. If it
    // were still buffered on this one, the chord would look taken.
    ours.unregisterHotKey(ref);
    EXPECT_EQ(theirs.registerHotKey(RecoveredHotkeyTable::KeyCodes::space,
                                    HotkeyModifiers::carbonFlags, {0, 0}, other),
              GlobalHotKeyService::noErr);

    // No server is expected at this display, so installing the handler fails, and registering a
    // chord afterwards must report the same code.
    X11HotKeys nowhere(std::string_view(":9999"));
    EXPECT_EQ(nowhere.installHandler([](const HotKeyID &) {}), GlobalHotKeyService::unavailable);
    EXPECT_EQ(nowhere.registerHotKey(49, 6144, {0, 0}, other), GlobalHotKeyService::unavailable);
}
