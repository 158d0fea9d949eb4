// The session-to-investigation bridge: external session ids, the bridge client's calls and
// failure texts, the wiring's links, queues, coalescing, retries and published state on an
// injected clock, timer and sleeper, and the map file.

#include "LedgerTestSupport.h"

#include "Overbrow/LedgerViewer/BridgeInvestigationStore.h"
#include "Overbrow/LedgerViewer/DesktopBridgeWiring.h"
#include "Overbrow/LedgerViewer/LedgerRequestID.h"
#include "Support/RawHTTPPeer.h"
#include "Support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>

namespace {

using namespace overbrow;
using ledgertest::await;
using ledgertest::json;
using ledgertest::StandIn;
using BridgeAnswer = std::optional<std::expected<LedgerHTTPResponse, DesktopBridgeError>>;

// This is the bridge's success reply. Both halves matter: the client tests show that status 200
// with "ok":false still fails, and so does "ok":true under status 302.
LedgerHTTPResponse okReply() {
    return LedgerHTTPResponse{200, R"({"ok":true,"result":{"status":"attached"}})"};
}

// The bridge's transport as a script: each request takes the next answer (an ok reply when
// none is left); a held request waits until the test lets it go.
struct BridgeScript {
    // A request parked in mid-call. Its answer is fixed when the request arrives, not when it is
    // released, so answers pushed while it waits go to later requests.
    struct Held {
        std::coroutine_handle<> waiting;
        BridgeAnswer answer;
    };
    // State sits behind a shared pointer because the transport closure and each running answer
    // coroutine keep their own reference. The test and the client therefore see the same lists,
    // even after the client has been moved into a wiring.
    struct Shared {
        QList<DesktopBridgeRequest> sent;
        std::deque<BridgeAnswer> answers;
        // One-shot: the next request clears it as it parks, so a test that wants two held requests
        // must set it twice.
        bool holdNext = false;
        std::deque<std::shared_ptr<Held>> held;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    // The awaiter that parks a request. It never reports itself ready, so the coroutine suspends
    // at this point and hands over its handle; the stored answer is read only once release()
    // resumes it.
    struct Wait {
        std::shared_ptr<Held> held;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) { held->waiting = h; }
        BridgeAnswer await_resume() const { return held->answer; }
    };

    // The state and the request are taken by value, so they live in the coroutine's own frame and
    // stay valid while it is suspended. A reference to the caller's request would dangle once a
    // held call returned to the test.
    static QCoro::Task<BridgeAnswer> answer(std::shared_ptr<Shared> s,
                                            DesktopBridgeRequest request) {
        // Recorded before anything can suspend, so a held request already counts in sent while its
        // reply is still pending.
        s->sent.push_back(std::move(request));
        BridgeAnswer next = okReply();
        // A held request uses up a scripted answer just as an immediate one does, so the order of
        // push() calls matches the order of requests.
        if (!s->answers.empty()) {
            next = s->answers.front();
            s->answers.pop_front();
        }
        if (!s->holdNext)
            co_return next;
        // Cleared before parking, so that a request made while this one waits is answered at once.
        s->holdNext = false;
        auto held = std::make_shared<Held>(Held{{}, next});
        s->held.push_back(held);
        // A named awaiter: g++ 12 destroys a temporary one in a co_await twice.
        Wait wait{held};
        co_return co_await wait;
    }

    // The stop token is ignored here: a request that has reached the script is answered whatever
    // happens to the token. Cancellation is tested only for calls stopped before they go out.
    DesktopBridgeClient::Transport transport() const {
        return [s = shared](DesktopBridgeRequest request, std::stop_token) {
            return answer(s, std::move(request));
        };
    }
    // The default token carries a space and a newline on purpose: the expected "Bearer tok" header
    // proves that the client trims it. The fixed environment makes the home folder /home/u instead
    // of the one of the user running the tests.
    DesktopBridgeClient client(std::optional<QString> token = QStringLiteral(" tok\n"),
                               QUrl base = QUrl(QStringLiteral("http://127.0.0.1:9420"))) const {
        return DesktopBridgeClient(
            std::move(base), [token] { return token; }, transport(),
            LedgerEnvironment::fixed({}, QStringLiteral("/home/u")));
    }
    void push(BridgeAnswer a) { shared->answers.push_back(std::move(a)); }
    // Lets the oldest held request answer.
    void release() {
        // A request must be held, since front() on an empty queue is undefined. The entry is
        // popped before the resume because resume() runs the rest of the call on this stack, and
        // that code may send again and park a new request. The local pointer keeps the entry alive
        // meanwhile.
        auto held = shared->held.front();
        shared->held.pop_front();
        held->waiting.resume();
    }
    // The index counts requests since the list was last cleared, links included, so after one link
    // the first observation is number 1. The value is returned as a copy because the parsed
    // document lasts only for this expression.
    tarnwick::JSONValue params(qsizetype i) const {
        return *json(shared->sent.at(i).body.toStdString())["params"];
    }
};

// The wiring's timers and clock, in the test's hands.
struct Clockwork {
    struct Shared {
        // Pairs of delay in seconds and work. The delay is kept only so that tests can check it;
        // nothing waits for it.
        QList<std::pair<double, std::function<void()>>> scheduled;
        QList<double> pauses;
        // 1,800,000,000 seconds after the epoch is 2027-01-15 08:00:00 UTC. The tests leave it
        // standing still, which is why the name of a map set aside can be written out in full
        // below.
        IntakeTime now = IntakeTime(std::chrono::seconds(1'800'000'000));
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    // Each closure holds the shared state, so the options can be moved into a wiring and still
    // report back to this object.
    DesktopBridgeOptions options() const {
        DesktopBridgeOptions o;
        o.scheduler = [s = shared](double seconds, std::function<void()> work) {
            s->scheduled.push_back({seconds, std::move(work)});
        };
        // The coroutine never suspends, so a retry pause is recorded and over at once. That also
        // keeps its use of the capture sound: a lambda coroutine that suspended could outlive the
        // closure that holds s.
        o.sleeper = [s = shared](double seconds) -> QCoro::Task<> {
            s->pauses.push_back(seconds);
            co_return;
        };
        o.now = [s = shared] { return s->now; };
        return o;
    }
    // Runs the work that is due, as the timers would.
    int runScheduled() {
        // The list is taken away before any work runs, because the work may schedule more. New
        // entries land in the emptied list and wait for the next call, so a failed send that
        // schedules its retry leaves exactly one entry behind instead of looping here.
        auto due = std::move(shared->scheduled);
        shared->scheduled.clear();
        for (auto &[seconds, work] : due)
            work();
        return static_cast<int>(due.size());
    }
};

// Times are offsets from the same base as the injected clock, so at(0) equals its "now" and a
// larger number is a later event.
IntakeTime at(int second) {
    return IntakeTime(std::chrono::seconds(1'800'000'000 + second));
}

// Only the agent, pid and tty vary, as these are what the external id is built from here; the
// remaining arguments are fixed filler for the tests.
RegistrySession session(std::string agent, std::optional<std::uint32_t> pid,
                        std::optional<std::string> tty) {
    return RegistrySession::make({std::move(agent), pid, std::move(tty)},
                                 RegistrySession::State::working, at(0),
                                 tarnwick::HookEventKind::preToolUse, std::nullopt, std::nullopt,
                                 std::nullopt, std::nullopt, true);
}

RegistrySession claude() {
    return session("claude-code", 4242, "/dev/ttys003");
}

// Agent, pid and tty repeat those of claude(), so the wiring can match the event to that session.
// A change in one of the two helpers needs the same change in the other.
HookFeedEntry event(int second, std::string summary) {
    HookFeedEntry entry;
    entry.timestamp = at(second);
    entry.agent = "claude-code";
    entry.pid = 4242;
    entry.tty = "/dev/ttys003";
    entry.summary = std::move(summary);
    return entry;
}

// The text of a member, or "<none>".
std::string str(const tarnwick::JSONValue *value) {
    return value && value->stringValue() ? *value->stringValue() : std::string("<none>");
}

// Written out by hand rather than computed, so it pins the format: a fixed prefix, agent, pid, tty
// and session id joined by colons. The slashes of /dev/ttys003 become dashes, and the absent
// session id is a lone dash.
const QString claudeId = QStringLiteral("notch:claude-code:4242:-dev-ttys003:-");

TEST(DesktopBridgeIds, SegmentsAreSanitisedAndTheLongestIsShortenedFirst) {
    struct Case {
        QString agent;
        std::optional<std::uint32_t> pid;
        std::optional<QString> tty;
        std::optional<QString> session;
        QString id;
    };
    // An absent pid gives a dash but pid 0 stays "0", so the two remain distinct. A colon inside a
    // segment is replaced, since it would read as a separator; in the third case the combining
    // accent and the colon each become a dash. In the last case the fixed part "notch:codex:7:-:"
    // takes 16 characters, so the 300 letters are cut to 184 to reach the limit of 200.
    const Case cases[] = {
        {QStringLiteral("claude-code"), 4242, QStringLiteral("/dev/ttys003"), std::nullopt,
         claudeId},
        {QStringLiteral("Claude Code"), std::nullopt, QStringLiteral("ttys003"),
         QStringLiteral("a/b"), QStringLiteral("notch:Claude-Code:-:ttys003:a-b")},
        {QStringLiteral(" \t"), 0, QStringLiteral("\n"), QStringLiteral("e\u0301:x"),
         QStringLiteral("notch:-:0:-:e--x")},
        {QStringLiteral("codex"), 7, std::nullopt, QString(300, u'a'),
         QStringLiteral("notch:codex:7:-:") + QString(200 - 16, u'a')},
    };
    for (const auto &c : cases) {
        const QString id = DesktopBridge::serializeExternalID(c.agent, c.pid, c.tty, c.session);
        EXPECT_EQ(id, c.id);
        EXPECT_LE(id.size(), 200);
    }
    // The overload that takes a session must agree with the one that takes separate parts, because
    // the id is the key under which a link is saved and found again.
    EXPECT_EQ(DesktopBridge::externalID(claude()), claudeId);
    EXPECT_EQ(BridgeInvestigationStore::defaultDirectory(QStringLiteral("/h")),
              QStringLiteral("/h/.local/share/TarnwickVantrel/bridge"));
}

TEST(DesktopBridgeCoalescing, ShowsTheLastThreeAndCountsTheRest) {
    // All entries carry the same time, so the order shown comes from the queue's order alone.
    const auto queue = [](QStringList summaries) {
        QList<PendingObservation> out;
        for (const auto &s : summaries)
            out.push_back({s, at(0)});
        return out;
    };
    struct Case {
        QStringList summaries;
        int dropped;
        QString text;
    };
    // The count adds what was dropped earlier to what is queued but not shown: five queued with
    // two dropped shows c, d and e and counts 2 + 2 = 4. An empty summary still takes a place as
    // "(event)", and so does an empty queue, unless something was dropped, when the count stands
    // alone.
    const Case cases[] = {
        {{QStringLiteral("a")}, 0, QStringLiteral("a")},
        {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
          QStringLiteral("e")},
         2,
         QStringLiteral("+4 earlier events; c; d; e")},
        {{QStringLiteral("x"), QString()}, 1, QStringLiteral("+1 earlier event; x; (event)")},
        {{}, 0, QStringLiteral("(event)")},
        {{}, 3, QStringLiteral("+3 earlier events")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopBridgeWiring::coalescedSummary(queue(c.summaries), c.dropped), c.text);
}

TEST(DesktopBridgeClient, CallsUnderATrimmedTokenWithEscapedSortedBodies) {
    BridgeScript script;
    const auto attached = await(script.client().attach(
        claudeId, QStringLiteral("inv/1"), QStringLiteral("5A0B7C62-0000-4000-8000-00000000ABCD")));
    // The result has two layers: the outer one is empty when the call was stopped, the inner one
    // holds success or the error. Both must be checked before the call counts as done.
    ASSERT_TRUE(attached && *attached);
    ASSERT_EQ(script.shared->sent.size(), 1);
    const DesktopBridgeRequest &request = script.shared->sent.first();
    EXPECT_EQ(request.url, QUrl(QStringLiteral("http://127.0.0.1:9420/api/call")));
    EXPECT_EQ(request.timeout, 10);
    EXPECT_EQ(request.headers,
              (QList<std::pair<QByteArray, QByteArray>>{{"Content-Type", "application/json"},
                                                        {"Authorization", "Bearer tok"}}));
    // The body is compared byte for byte: keys in alphabetical order at both levels, no spaces,
    // and the slash of inv/1 escaped as \/.
    EXPECT_EQ(request.body,
              QByteArray(R"({"method":"attach_investigation","params":{"externalId":)"
                         R"("notch:claude-code:4242:-dev-ttys003:-","investigationId":"inv\/1",)"
                         R"("requestId":"5A0B7C62-0000-4000-8000-00000000ABCD"}})"));

    // No token, an empty one and one of whitespace alone must all end the same way, with an error
    // and nothing handed to the transport.
    for (const std::optional<QString> &token : {std::optional<QString>(), std::optional(QString()),
                                                std::optional(QStringLiteral(" \n"))}) {
        BridgeScript none;
        const auto call = await(none.client(token).recordObservation(
            QStringLiteral("inv"), QStringLiteral("s"), QStringLiteral("r")));
        EXPECT_EQ(call->error(), DesktopBridgeError::tokenUnavailable());
        EXPECT_TRUE(none.shared->sent.isEmpty());
        // Stopped before it went out, the call has no outcome.
        std::stop_source stopped;
        stopped.request_stop();
        // The token is still unusable here, yet the result is empty and not tokenUnavailable: a
        // stop takes precedence over the token failure.
        EXPECT_EQ(
            await(none.client(token).recordObservation(QStringLiteral("inv"), QStringLiteral("s"),
                                                       QStringLiteral("r"), stopped.get_token())),
            std::nullopt);
    }
}

TEST(DesktopBridgeClient, TheBodyCapIsInclusive) {
    // {"method":"add_observation","params":{"investigationId":"i","kind":"agent_report",
    // "requestId":"r","summary":"…"}} around a summary of n bytes.
    const qsizetype frame =
        DesktopBridgeClient::callBody(QStringLiteral("add_observation"),
                                      tarnwick::JSONObject{{"investigationId", "i"},
                                                           {"kind", "agent_report"},
                                                           {"requestId", "r"},
                                                           {"summary", ""}})
            .size();
    // One body at the cap and one a byte over it. The larger is refused before the transport sees
    // it, and the error carries the real size, 65537, not the cap.
    for (const qsizetype total : {qsizetype(65536), qsizetype(65537)}) {
        BridgeScript script;
        const auto call = await(script.client().recordObservation(
            QStringLiteral("i"), QString(total - frame, u'x'), QStringLiteral("r")));
        if (total == 65536) {
            EXPECT_TRUE(call && *call);
            EXPECT_EQ(script.shared->sent.first().body.size(), 65536);
        } else {
            EXPECT_EQ(call->error(), DesktopBridgeError::bodyTooLarge(65537));
            EXPECT_TRUE(script.shared->sent.isEmpty());
            EXPECT_EQ(
                DesktopBridgeClient::failureReason(call->error(), QStringLiteral("op")),
                QStringLiteral("op — request body 65537 bytes exceeds the bridge's 64KB cap"));
        }
    }
}

TEST(DesktopBridgeClient, RepliesAndTheirFailureTexts) {
    const QString long301 = QString(301, u'm');
    struct Case {
        LedgerHTTPResponse reply;
        std::optional<DesktopBridgeError> error;
        QString text;
    };
    // Success needs both status 200 and "ok":true. A body that is not JSON leaves only the status.
    // An error of the wrong type discards the whole body, so "gone" is lost, while a body with no
    // error at all keeps its message. A message of 301 characters is cut to 300 plus an ellipsis.
    const Case cases[] = {
        {{200, R"({"ok":true})"}, std::nullopt, {}},
        {{200, R"({"ok":false,"error":"busy"})"},
         DesktopBridgeError::http(200, QStringLiteral("busy"), std::nullopt),
         QStringLiteral("op — bridge answered HTTP 200 (busy)")},
        {{500, "Internal Server Error"},
         DesktopBridgeError::http(500, std::nullopt, std::nullopt),
         QStringLiteral("op — bridge answered HTTP 500")},
        {{404, R"({"ok":false,"error":7,"message":"gone"})"},
         DesktopBridgeError::http(404, std::nullopt, std::nullopt),
         QStringLiteral("op — bridge answered HTTP 404")},
        {{404, R"({"ok":false,"error":"not_found","message":"no such case"})"},
         DesktopBridgeError::http(404, QStringLiteral("not_found"), QStringLiteral("no such case")),
         QStringLiteral("op — bridge answered HTTP 404 (not_found): no such case")},
        {{400, R"({"ok":false,"message":")" + long301.toUtf8() + R"("})"},
         DesktopBridgeError::http(400, std::nullopt, QString(300, u'm') + QStringLiteral("\u2026")),
         QStringLiteral("op — bridge answered HTTP 400: ") + QString(300, u'm') + u'\u2026'},
        {{302, R"({"ok":true})"},
         DesktopBridgeError::http(302, std::nullopt, std::nullopt),
         QStringLiteral("op — bridge answered HTTP 302")},
    };
    for (const auto &c : cases) {
        BridgeScript script;
        script.push(c.reply);
        const auto call = await(
            script.client().attach(QStringLiteral("e"), QStringLiteral("i"), QStringLiteral("r")));
        ASSERT_TRUE(call.has_value());
        if (!c.error) {
            EXPECT_TRUE(*call) << c.reply.body.toStdString();
            continue;
        }
        ASSERT_FALSE(*call) << c.reply.body.toStdString();
        EXPECT_EQ(call->error(), *c.error);
        EXPECT_EQ(DesktopBridgeClient::failureReason(call->error(), QStringLiteral("op")), c.text);
    }
    // Network details have a shorter limit than bridge messages: 201 characters are cut to 200
    // plus the ellipsis.
    EXPECT_EQ(DesktopBridgeClient::failureReason(DesktopBridgeError::network(QString(201, u'd')),
                                                 QStringLiteral("op")),
              QStringLiteral("op — ") + QString(200, u'd') + u'\u2026');
    // The path in the text comes from the environment passed in, which is why this call needs a
    // fixed home folder.
    EXPECT_EQ(DesktopBridgeClient::failureReason(
                  DesktopBridgeError::tokenUnavailable(), QStringLiteral("op"),
                  LedgerEnvironment::fixed({}, QStringLiteral("/home/u"))),
              QStringLiteral("op — no intent token at /home/u/.ostrel-app/intent-token (the "
                             "bridge door is closed; start `ostrel-app intent` to open it)"));
}

TEST(DesktopBridgeClient, BaseFromTheEnvironmentAndOnlyToPermittedHosts) {
    // The space makes the host invalid, and an unusable override falls back to the default address
    // instead of failing.
    EXPECT_EQ(DesktopBridgeClient::resolveBaseURL(
                  {{QStringLiteral("OSTREL_APP_INTENT_URL"), QStringLiteral("http://exa mple:1")}}),
              DesktopBridgeClient::defaultBaseURL());
    // Surrounding spaces and the trailing slash are removed, so that appending /api/call does not
    // give a double slash.
    EXPECT_EQ(DesktopBridgeClient::resolveBaseURL({{QStringLiteral("OSTREL_APP_INTENT_URL"),
                                                    QStringLiteral(" http://[::1]:77/ ")}}),
              QUrl(QStringLiteral("http://[::1]:77")));
    BridgeScript script;
    const auto call =
        await(script.client(QStringLiteral("t"), QUrl(QStringLiteral("http://10.0.0.9:9420")))
                  .attach(QStringLiteral("e"), QStringLiteral("i"), QStringLiteral("r")));
    ASSERT_TRUE(call && !*call);
    EXPECT_EQ(call->error().kind, DesktopBridgeError::Case::transport);
    EXPECT_TRUE(script.shared->sent.isEmpty());
    EXPECT_TRUE(LedgerRequestID::parse(DesktopBridgeClient::newRequestID(),
                                       LedgerRequestID::LetterCase::upper));
}

// The fixture gives each test its own home folder, script and clock. Wirings made by the tests are
// locals of the test body, so they are gone before the members they report to.
class DesktopBridgeWiringTest : public ::testing::Test {
protected:
    std::unique_ptr<DesktopBridgeWiring> wiring(DesktopBridgeOptions options) {
        auto w =
            std::make_unique<DesktopBridgeWiring>(script.client(), mapDir(), std::move(options));
        // Set after construction, so published holds only what the wiring reports from then on. A
        // second wiring in the same test appends to the same list; tests that care about one
        // wiring ask its state() instead.
        w->onStateChange = [this](const BridgeState &s) { published.push_back(s); };
        return w;
    }
    std::unique_ptr<DesktopBridgeWiring> wiring() { return wiring(clock.options()); }
    QString mapDir() const {
        return BridgeInvestigationStore::defaultDirectory(
            QString::fromStdString(home.path().string()));
    }
    QString mapFile() const { return mapDir() + QStringLiteral("/session-investigations.json"); }
    // Gives the plain yes or no of the link; the reason for a refusal has to be read from the
    // wiring's state.
    bool link(DesktopBridgeWiring &w, QString investigation = QStringLiteral("inv_1")) {
        return await(w.link(claude(), std::move(investigation)));
    }

    testsupport::TempDir home;
    BridgeScript script;
    Clockwork clock;
    QList<BridgeState> published;
};

TEST_F(DesktopBridgeWiringTest, ALinkIsTrimmedSavedAndSkipsTheEventBeforeIt) {
    auto w = wiring();
    // The event is seen while the session has no link, so it must neither be sent now nor be
    // picked up later when the link exists.
    w->sync({claude()}, {event(1, "before the link")});
    EXPECT_EQ(published.last(), BridgeState::idle());
    ASSERT_TRUE(link(*w, QStringLiteral("  inv_1\n")));
    EXPECT_EQ(str(script.params(0)["investigationId"]), std::string("inv_1"));
    EXPECT_EQ(w->linkedInvestigation(claude()), QStringLiteral("inv_1"));
    EXPECT_EQ(published.last(), BridgeState::bridged(1));

    // The feed is passed in again with the old event still in it, as a feed that repeats recent
    // entries would do. Nothing is scheduled, because the event was already there when the link
    // was made.
    w->sync({claude()}, {event(1, "before the link")});
    EXPECT_EQ(clock.runScheduled(), 0);
    w->sync({claude()}, {event(1, "before the link"), event(2, "ran tests")});
    // A repeated event must not be queued twice or start a second timer: one entry is scheduled,
    // with a delay of 5 seconds.
    w->sync({claude()}, {event(2, "ran tests")});
    ASSERT_EQ(clock.shared->scheduled.size(), 1);
    EXPECT_EQ(clock.shared->scheduled.first().first, 5.0);
    clock.runScheduled();
    // Request 0 was the link, request 1 is the observation, and it carries only the event that
    // came after the link.
    ASSERT_EQ(script.shared->sent.size(), 2);
    EXPECT_EQ(str(script.params(1)["summary"]), std::string("ran tests"));
    EXPECT_EQ(str(script.params(1)["kind"]), std::string("agent_report"));
    EXPECT_EQ(str(script.params(1)["investigationId"]), std::string("inv_1"));

    // A new wiring finds the link in the map file.
    auto again = wiring();
    EXPECT_EQ(again->linkedInvestigation(claude()), QStringLiteral("inv_1"));
    // Qt's permission bits have one hex digit each for owner, current user, group and others. The
    // mask 0x7777 keeps all four, and owner and current user both show because the test owns the
    // file, so this means mode 0600.
    EXPECT_EQ(QFileInfo(mapFile()).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    // The mask 0x0077 keeps the group and others digits, which must be empty for the folder.
    EXPECT_EQ(QFileInfo(mapDir()).permissions() & 0x0077, QFileDevice::Permissions());
}

TEST_F(DesktopBridgeWiringTest, LinkAttemptsRetriesAndRefusals) {
    auto w = wiring();
    // A 404 is final: the bridge has answered that the investigation does not exist, so there is
    // one request and no retry.
    script.push(LedgerHTTPResponse{404, R"({"ok":false,"error":"not_found","message":"no case"})"});
    EXPECT_FALSE(link(*w));
    EXPECT_EQ(script.shared->sent.size(), 1);
    EXPECT_EQ(w->state(),
              BridgeState::unavailable(QStringLiteral(
                  "linking the session — bridge answered HTTP 404 (not_found): no case")));

    // Cleared so that the indexes below count from the first attempt of the next link. The clock's
    // pauses are not cleared, so the exact list {1, 4} also proves that the 404 above did not
    // pause.
    script.shared->sent.clear();
    // Three kinds of failure that are worth another attempt: a server error, a failed connection,
    // and status 200 without "ok":true. The three answers use up the three attempts, so no default
    // ok reply is reached.
    script.push(LedgerHTTPResponse{500, "no"});
    script.push(std::unexpected(DesktopBridgeError::network(QStringLiteral("Connection refused"))));
    script.push(LedgerHTTPResponse{200, R"({"ok":false})"});
    EXPECT_FALSE(link(*w));
    ASSERT_EQ(script.shared->sent.size(), 3);
    EXPECT_EQ(clock.shared->pauses, (QList<double>{1.0, 4.0}));
    // The same request id goes out with each attempt, so the bridge can recognise a repeat of a
    // link it may already have made.
    const std::string requestId = str(script.params(0)["requestId"]);
    EXPECT_EQ(str(script.params(1)["requestId"]), requestId);
    EXPECT_EQ(str(script.params(2)["requestId"]), requestId);
    // Needed beside the comparisons above, since three requests without an id would also compare
    // equal.
    EXPECT_TRUE(LedgerRequestID::parse(QString::fromStdString(requestId),
                                       LedgerRequestID::LetterCase::upper));
    EXPECT_EQ(w->state(), BridgeState::unavailable(QStringLiteral(
                              "linking the session failed after 3 attempts — nothing was attached "
                              "(the bridge is unreachable or erroring; press Link to try again)")));

    // An id that is blank after trimming is refused with a text that tells the user what to enter.
    EXPECT_FALSE(link(*w, QStringLiteral(" \n")));
    EXPECT_EQ(w->state(), BridgeState::unavailable(QStringLiteral(
                              "linking the session — enter the id of an existing investigation")));

    // A second link of the session while the first is out changes nothing.
    script.shared->holdNext = true;
    // The link runs until its request is parked, so the session already has a link under way when
    // the next line asks for another. Had the second one been sent, the default ok reply would
    // have made it true.
    auto first = w->link(claude(), QStringLiteral("inv_1"));
    EXPECT_FALSE(await(w->link(claude(), QStringLiteral("inv_2"))));
    script.release();
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_EQ(w->linkedInvestigation(claude()), QStringLiteral("inv_1"));
    EXPECT_EQ(w->state(), BridgeState::bridged(1));
}

TEST_F(DesktopBridgeWiringTest, AFullQueueDropsTheOldestAndCountsThem) {
    auto w = wiring();
    ASSERT_TRUE(link(*w));
    // Each event arrives in a sync of its own and none is sent in between, so all 51 pile up
    // behind a single scheduled send.
    for (int i = 1; i <= 51; ++i)
        w->sync({claude()}, {event(i, "step " + std::to_string(i))});
    // Neither entry is new: step 51 was already taken and the other is older than it, so the count
    // below must not change.
    w->sync({claude()}, {event(51, "step 51"), event(0, "")});
    EXPECT_EQ(clock.runScheduled(), 1);
    // Of 51 events three are shown and 48 counted. The total comes out right only if events
    // dropped from the full queue are added to those still queued but not shown.
    EXPECT_EQ(str(script.params(1)["summary"]),
              std::string("+48 earlier events; step 49; step 50; step 51"));
    // An event without a summary is taken but sends nothing.
    w->sync({claude()}, {event(60, "")});
    EXPECT_EQ(clock.runScheduled(), 0);
}

// A failed send keeps its text at the head of the queue and comes back on its own; while one
// send of a session is out, the next waits for it.
TEST_F(DesktopBridgeWiringTest, FailedSendsRetryOnTheirOwnAndSendsOfASessionAreSerialised) {
    auto w = wiring();
    ASSERT_TRUE(link(*w));
    script.push(LedgerHTTPResponse{503, R"({"ok":false,"error":"unavailable"})"});
    w->sync({claude()}, {event(1, "edit a")});
    // This send is answered with the scripted 503. The wiring publishes the failure and schedules
    // the retry itself.
    clock.runScheduled();
    EXPECT_EQ(w->state(), BridgeState::unavailable(QStringLiteral(
                              "sending the session observation — bridge answered HTTP 503 "
                              "(unavailable)")));
    ASSERT_EQ(clock.shared->scheduled.size(), 1); // the retry, without a new event

    // Set only now, so that the retry is the request that parks and not the first send.
    script.shared->holdNext = true;
    clock.runScheduled();
    ASSERT_EQ(script.shared->held.size(), 1);
    EXPECT_EQ(str(script.params(2)["summary"]), std::string("edit a"));

    // This event is queued behind the parked send. If it went out at once, it could reach the
    // bridge ahead of the older text.
    w->sync({claude()}, {event(2, "edit b")});
    clock.runScheduled(); // the session's send is still out: nothing more goes
    EXPECT_EQ(script.shared->sent.size(), 3);
    // The resume runs the wiring's completion before release() returns, so the state can be
    // checked at once, and the waiting event has been scheduled by then.
    script.release();
    EXPECT_EQ(w->state(), BridgeState::bridged(1));
    EXPECT_EQ(clock.runScheduled(), 1);
    ASSERT_EQ(script.shared->sent.size(), 4);
    EXPECT_EQ(str(script.params(3)["summary"]), std::string("edit b"));
    // A new observation needs an id of its own; with the earlier id it could pass for a repeat of
    // "edit a".
    EXPECT_NE(str(script.params(3)["requestId"]), str(script.params(2)["requestId"]));
}

TEST_F(DesktopBridgeWiringTest, AnUnreadableMapIsKeptAsideAndAFailedSaveIsPublished) {
    ASSERT_TRUE(QDir().mkpath(mapDir()));
    {
        // The inner scope closes the file, and so flushes it, before the wiring loads it. The
        // content is valid JSON but has no "sessions" member, which is enough to count as
        // unreadable.
        QFile file(mapFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"links":{}})");
    }
    auto w = wiring();
    EXPECT_TRUE(w->investigations().empty());
    // The load failure stays in the store's last error: the wiring starts with no links and its
    // state is still idle.
    ASSERT_TRUE(w->store().lastError().has_value());
    EXPECT_TRUE(w->store().lastError()->startsWith(
        QStringLiteral("the bridge session map is unreadable (")));
    EXPECT_EQ(w->state(), BridgeState::idle());

    // The first save after a failed load moves the old file aside before writing the new map, so
    // its bytes are kept, and the success clears the error.
    ASSERT_TRUE(link(*w));
    EXPECT_EQ(w->store().lastError(), std::nullopt);
    const QString aside = mapFile() + QStringLiteral(".corrupt-20270115T080000Z");
    EXPECT_EQ(testsupport::readFile(aside.toStdString()), R"({"links":{}})");
    EXPECT_EQ(testsupport::readFile(mapFile().toStdString()),
              R"({"sessions":{"notch:claude-code:4242:-dev-ttys003:-":"inv_1"}})");

    // The temporary file cannot be made (a folder holds its name): the link holds, and the
    // user is told.
    ASSERT_TRUE(QDir().mkpath(mapDir() + QStringLiteral("/session-investigations.tmp/x")));
    // The link succeeds although the save fails: the bridge has accepted it and the wiring keeps
    // it in memory, so only the published state tells of the problem.
    EXPECT_TRUE(await(w->link(session("codex", 7, std::nullopt), QStringLiteral("inv_2"))));
    EXPECT_EQ(w->state(), BridgeState::unavailable(QStringLiteral(
                              "the bridge session map could not be written (tmp file)")));
    EXPECT_EQ(w->linkedInvestigation(session("codex", 7, std::nullopt)), QStringLiteral("inv_2"));
}

// A FIFO at the map's name reads as an unreadable map at once, not as a wait for a writer.
TEST(BridgeInvestigationStore, AFifoAtTheMapsNameIsUnreadableAtOnce) {
    const testsupport::TempDir dir;
    std::optional<QString> error;
    // An ordinary open of a FIFO for reading blocks until a writer appears, which would hang the
    // load. The error is copied out because the store is local to the callback.
    EXPECT_TRUE(testsupport::returnsBesideAFifo(dir / "session-investigations.json", [&] {
        BridgeInvestigationStore store(QString::fromStdString(dir.path().string()));
        store.load();
        error = store.lastError();
    }));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->startsWith(
        QStringLiteral("the bridge session map is unreadable (not a regular file)")))
        << error->toStdString();
}

// Two unreadable maps set aside within one second both stay, under names of their own.
TEST(BridgeInvestigationStore, UnreadableMapsSetAsideInOneSecondAreAllKept) {
    const testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    // The same instant as the test clock's, built from calendar parts: 2027-01-15 08:00 UTC. Both
    // rounds of the loop get it, so both ask for the same name.
    const auto fixed = [] {
        return std::chrono::sys_days(std::chrono::year(2027) / 1 / 15) + std::chrono::hours(8);
    };
    const std::filesystem::path map = dir / "session-investigations.json";
    // The first text does not parse; the second is valid JSON but an array, not an object. The
    // second round overwrites the good map saved by the first, so each round begins with an
    // unreadable file.
    for (const std::string &junk : {std::string("{first"), std::string("[\"second\"]")}) {
        dir.write("session-investigations.json", junk);
        BridgeInvestigationStore store(folder, fixed);
        store.load();
        ASSERT_TRUE(store.lastError().has_value());
        // Saving is what must put the unreadable file out of the way. The second time the plain
        // name is taken, so the copy gets the suffix -2 and the first one is not overwritten.
        store.set(QStringLiteral("notch:codex:7:-:-"), QStringLiteral("inv_1"));
        EXPECT_EQ(store.lastError(), std::nullopt);
    }
    EXPECT_EQ(testsupport::readFile(dir / "session-investigations.json.corrupt-20270115T080000Z"),
              "{first");
    EXPECT_EQ(testsupport::readFile(dir / "session-investigations.json.corrupt-20270115T080000Z-2"),
              "[\"second\"]");
    EXPECT_EQ(testsupport::readFile(map), R"({"sessions":{"notch:codex:7:-:-":"inv_1"}})");
}

TEST_F(DesktopBridgeWiringTest, AgainstTheStandInBridge) {
    StandIn bridge(QStringLiteral("bridge"));
    ASSERT_TRUE(bridge.started());
    // This test uses the real network transport with the injected clock, so timers are still run
    // by hand while the replies arrive in their own time.
    const DesktopBridgeClient client(
        QUrl(bridge.base()), [] { return std::optional(StandIn::token()); },
        DesktopBridgeClient::urlSessionTransport());
    DesktopBridgeWiring w(client, mapDir(), clock.options());
    EXPECT_FALSE(await(w.link(claude(), QStringLiteral("inv_missing"))));
    EXPECT_TRUE(w.state().reason.startsWith(
        QStringLiteral("linking the session — bridge answered HTTP 404 (not_found)")));
    EXPECT_TRUE(await(w.link(claude(), QStringLiteral("inv_1"))));
    // The observation's send ends with a publication; the test waits for that.
    int publications = 0;
    w.onStateChange = [&](const BridgeState &) { ++publications; };
    w.sync({claude()}, {event(5, "wrote src/a.c")});
    // Reset after the sync, which may publish as well, so that the wait below ends only on a
    // publication made after the send began.
    publications = 0;
    clock.runScheduled();
    ASSERT_TRUE(ledgertest::waitUntil([&] { return publications > 0; }));
    EXPECT_EQ(w.state(), BridgeState::bridged(1));
    const auto log = bridge.log();
    // The refused link, the accepted link and the observation make three. A retry of the 404 would
    // show up here as a fourth.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(*log[2]["method"]->stringValue(), "add_observation");
    EXPECT_TRUE(LedgerRequestID::parse(QString::fromStdString(*log[2]["requestId"]->stringValue()),
                                       LedgerRequestID::LetterCase::upper));
    // The body is searched as it was received, so the slash must still be in its escaped form.
    EXPECT_NE(log[2]["body"]->stringValue()->find(R"(src\/a.c)"), std::string::npos);
}

// Like the other clients, the bridge's never follows a redirect (nor keeps its cookie).
TEST(DesktopBridgeStandIn, RedirectsAreRefused) {
    StandIn bridge(QStringLiteral("bridge"),
                   {QStringLiteral("--mode"), QStringLiteral("redirect")});
    ASSERT_TRUE(bridge.started());
    const DesktopBridgeClient client(
        QUrl(bridge.base()), [] { return std::optional(StandIn::token()); },
        DesktopBridgeClient::urlSessionTransport());
    // The second call is the one that would carry a cookie kept from the first reply.
    for (int i = 0; i < 2; ++i) {
        const auto call =
            await(client.attach(QStringLiteral("e"), QStringLiteral("inv_1"), QStringLiteral("R")));
        ASSERT_TRUE(call && !*call);
        EXPECT_EQ(call->error(), DesktopBridgeError::http(302, std::nullopt, std::nullopt));
    }
    const auto log = bridge.log();
    // Two calls must leave two entries; a followed redirect would add another request to the log.
    ASSERT_EQ(log.size(), 2);
    for (const auto &entry : log) {
        EXPECT_EQ(*entry["path"]->stringValue(), "/api/call");
        EXPECT_TRUE(entry["headers"]->member("cookie")->isNull());
    }
}

// A bridge that takes a call whole and closes without an answer gets it once; the call reads
// as the network's failure.
TEST(DesktopBridgeStandIn, ACallWhoseConnectionClosesGoesOutOnce) {
    // Only the first request is met with a closed connection; later ones would get a 409. A hidden
    // resend by the network layer would therefore show twice, as an HTTP error in place of the
    // network error and as a second recorded request.
    testsupport::RawHTTPPeer bridge([](int number, const testsupport::RawHTTPRequest &) {
        return number == 0
                   ? QByteArray()
                   : testsupport::RawHTTPPeer::reply(
                         409, R"({"ok":false,"error":"conflict","message":"requestid reused"})");
    });
    ASSERT_TRUE(bridge.started());
    const DesktopBridgeClient client(
        bridge.url(), [] { return std::optional(StandIn::token()); },
        DesktopBridgeClient::urlSessionTransport());
    const auto call =
        await(client.attach(QStringLiteral("e"), QStringLiteral("inv_1"), QStringLiteral("R")));
    ASSERT_TRUE(call && !*call);
    EXPECT_EQ(call->error(), DesktopBridgeError::network(QStringLiteral("Connection closed")));
    EXPECT_EQ(bridge.requests().size(), 1);
}

} // namespace
