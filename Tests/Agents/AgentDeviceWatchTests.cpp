/*
 * Runs the device watch of TarnwickAgentService with the outside world replaced. A scripted
 * reading supplies the observed sessions, and the viewer client posts to `answer`, which records
 * each method name in the FakeService that `g_service` points to. CountingActivity shows when the
 * service holds its process activity. The tests change `sessions` or `remote`, run the event loop
 * until the watch has caught up, then check the service, the counters and the stored defaults.
 */
#include "AgentStandIns.h"

#include "Overbrow/Foundation/NotificationHub.h"

#include <QCoroTask>

#include <mutex>

using namespace overbrow;
using namespace agentstest;

namespace {

// Counts the activities begun and still held.
class CountingActivity : public ProcessActivity {
public:
    int begun = 0;
    int held = 0;
    QString reason;

    // The count follows the token's lifetime, so `held` drops when the service destroys its token,
    // with no explicit end call. The reference points into the CountingActivity, which must
    // therefore outlive its tokens.
    class Held : public Token {
    public:
        explicit Held(int &held) : held_(held) { ++held_; }
        ~Held() override { --held_; }

    private:
        int &held_;
    };

    std::unique_ptr<Token> begin(const QString &why) override {
        ++begun;
        reason = why;
        return std::make_unique<Held>(held);
    }
};

// The workspace service as the mirror sees it: a device workspace and accepted reports.
struct FakeService {
    QStringList methods;
};
// `answer` is handed over as a plain function and can capture nothing, so it reaches the current
// test's service through this pointer. It is null outside a DeviceWatch fixture, and calls
// arriving then are answered but not recorded.
FakeService *g_service = nullptr;

// Answers 200 to every call. Only `ensure_device_workspace` gets a workspace, `ws-9`; other
// methods, and bodies that do not parse, get the "running" result.
QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>> answer(QNetworkRequest,
                                                                             QByteArray body) {
    auto call = tarnwick::JSONValue::parse(body.toStdString());
    const QString method =
        call && (*call)["method"] ? QString::fromStdString(*(*call)["method"]->stringValue()) : "";
    if (g_service)
        g_service->methods << method;
    QByteArray reply = method == "ensure_device_workspace"
                           ? R"({"ok":true,"result":{"workspaceId":"ws-9","name":"This Mac"}})"
                           : R"({"ok":true,"result":{"state":"running"}})";
    co_return TarnwickHTTPReply{200, reply};
}

// The key is the part that tells sessions apart: `session("a")` has the id `claude-code:a`.
TarnwickObservedSession session(const QString &key) {
    TarnwickObservedSession s;
    s.id = "claude-code:" + key;
    s.harness = "claude-code";
    s.title = "Fix the build";
    s.activityAt = QDateTime::currentDateTimeUtc();
    s.kind = TarnwickObservedSession::Kind::working;
    return s;
}

class DeviceWatch : public AgentFixture {
protected:
    DeviceWatch() {
        g_service = &service;
        io.viewer = TarnwickViewerClient(&answer);
        // Runs on a worker thread, so the list and the flag are copied under the lock and the read
        // counter is atomic.
        io.sessions = [this](const QString &h, const Environment &) {
            EXPECT_EQ(h, home);
            ++reads;
            std::lock_guard lock(mutex);
            return TarnwickSessionReading{sessions, remote};
        };
    }
    ~DeviceWatch() override { g_service = nullptr; }

    std::unique_ptr<TarnwickAgentService> make() {
        return std::make_unique<TarnwickAgentService>(*defaults, io, fastTimings(), activity);
    }

    FakeService service;
    std::shared_ptr<CountingActivity> activity = std::make_shared<CountingActivity>();
    // One working session by default, so a started watch has something to report and a reason to
    // hold the activity.
    QList<TarnwickObservedSession> sessions{session("a")};
    bool remote = false;
    std::atomic<int> reads = 0;
    std::mutex mutex; // the reading runs off the GUI thread
};

} // namespace

TEST_F(DeviceWatch, MirrorsSessionsHoldsActivityAndStopsCleanly) {
    answerConsent({}, {}, true);
    auto agents = make();
    int ready = 0;
    NotificationHub::shared().observe("tarnwick.desktop.deviceWorkspaceReady", agents.get(),
                                      [&](const QVariant &) { ++ready; });
    agents->startDeviceWatch();
    agents->startDeviceWatch(); // a second start starts no second watch
    // `ws-9` can only come from the fake's reply, so reaching it proves the round trip through the
    // viewer client.
    ASSERT_TRUE(waitUntil([&] { return agents->deviceWorkspaceId() == QString("ws-9"); }));
    EXPECT_EQ(agents->deviceSessions(), sessions);
    EXPECT_EQ(activity->held, 1);
    EXPECT_EQ(activity->reason, "Keeping This Mac agent sessions current");
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(defaults->stringValue(TarnwickAgentService::thisMacWorkspaceIdKey), QString("ws-9"));
    EXPECT_TRUE(service.methods.contains("observe_device_session"));
    ASSERT_TRUE(waitUntil([&] { return reads >= 3; })); // every interval, one watch
    // Still one after three readings: the activity is kept across intervals, not begun anew for
    // each.
    EXPECT_EQ(activity->begun, 1);

    // Switching the list off ends the watch and drops sessions and activity at once, but the
    // workspace id stays known.
    agents->setListsSessions(false);
    EXPECT_FALSE(agents->deviceWatchRuns());
    EXPECT_EQ(activity->held, 0);
    EXPECT_TRUE(agents->deviceSessions().isEmpty());
    EXPECT_EQ(agents->deviceMirrorError(), std::nullopt);
    EXPECT_EQ(agents->deviceWorkspaceId(), QString("ws-9"));
    EXPECT_EQ(defaults->boolValue(WorkConsentStore::listSessionsKey), false);
    const int after = reads;
    letEventsRun(200);
    // A reading already under way may still finish, hence the one extra. A watch still running at
    // 50 ms intervals would add about four in these 200 ms.
    EXPECT_LE(reads, after + 1);
}

TEST_F(DeviceWatch, RemoteProfileListsButHoldsNothingAndProbesNothing) {
    answerConsent({}, {}, true);
    remote = true;
    auto agents = make();
    agents->startDeviceWatch();
    ASSERT_TRUE(waitUntil([&] { return !agents->deviceSessions().isEmpty(); }));
    // Waiting for a second reading gives the watch time to go wrong before the zero counts below
    // are checked.
    ASSERT_TRUE(waitUntil([&] { return reads >= 2; }));
    EXPECT_EQ(activity->begun, 0);
    EXPECT_EQ(viewerProbes, 0);
    EXPECT_TRUE(service.methods.isEmpty());
    agents->stopDeviceWatch();
}

TEST_F(DeviceWatch, NoSessionsEndsTheActivityAndTheSwitchNeedsConsentAndAPreparation) {
    auto agents = make();
    agents->setListsSessions(true);
    // Without a consent answer the switch stores nothing, not even false.
    EXPECT_FALSE(defaults->contains(WorkConsentStore::listSessionsKey));
    answerConsent({}, {}, false);
    auto answered = make();
    answered->setListsSessions(true);
    EXPECT_EQ(defaults->boolValue(WorkConsentStore::listSessionsKey), true);
    // With consent the choice is stored, yet no watch starts because this service has not been
    // prepared. The test then starts it directly.
    EXPECT_FALSE(answered->deviceWatchRuns());

    answered->startDeviceWatch();
    ASSERT_TRUE(waitUntil([&] { return activity->held == 1; }));
    {
        // The watch may be reading on its own thread, so the list is changed under the same lock.
        std::lock_guard lock(mutex);
        sessions.clear();
    }
    ASSERT_TRUE(waitUntil([&] { return activity->held == 0; }));
    // Stopping the owned service also ends the device watch.
    answered->stopOwnedUp();
    EXPECT_FALSE(answered->deviceWatchRuns());
}
