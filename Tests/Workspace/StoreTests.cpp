/*
 * Drives the viewer store through refreshes and selections against an in-memory service, and
 * checks both the final state and the order of its change signals. Service answers each request
 * from fields that a test may alter between refreshes, and its FakeTransport can hold an answer
 * back so that refreshes overlap. The fixture builds stores on a temporary defaults file, fixes
 * their clock and collects signal names in one list. A last test covers the wording that turns
 * service failures into text for the user.
 */
#include "WorkspaceTestSupport.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace workspacetest;

namespace {

// The clock stands still at this moment, so a check of lastUpdated against it tells that the value
// is set, not which refresh set it.
const QDateTime kNow = QDateTime::fromString("2026-01-01T10:00:00Z", Qt::ISODate);

// Both texts go into the JSON as they are, without escaping, so an id or goal with a quote or
// backslash would break the reply.
QByteArray context(const QString &id, const QString &goal = "Goal") {
    return QStringLiteral(R"({"ok":true,"result":{"workspace":{"id":"%1","name":"N"},
        "goal":{"id":"g","title":"%2"},"openTasks":[],"findings":[],"proposedDecisions":[],
        "acceptedDecisions":[],"artifacts":[],"needsYou":[],"needsAttention":[],"participants":[],
        "provenanceSummary":[],"attentionCoverage":{"completeUnderRules":true},"slices":{}}})")
        .arg(id, goal)
        .toUtf8();
}

// The outer workspace id and the one inside the session are separate arguments, which lets a reply
// look right from outside and still carry a session of another workspace.
QByteArray sessions(const QString &id, const QString &sessionWorkspace, bool truncated = false) {
    return QStringLiteral(R"({"ok":true,"result":{"workspaceId":"%1","truncated":%3,"sessions":[
        {"id":"s1","workspaceId":"%2","agentDisplayName":"Codex","harness":"codex","state":"idle"}]}})")
        .arg(id, sessionWorkspace, truncated ? "true" : "false")
        .toUtf8();
}

// The answer function calls this before it looks at the method, so a request without a workspaceId
// has to give an empty string here and not fail.
QString paramOf(const QByteArray &body) {
    auto v = tarnwick::JSONValue::parse(body.toStdString());
    if (const auto *id = (*(*v)["params"])["workspaceId"])
        return QString::fromStdString(*id->stringValue());
    return {};
}

// A service with workspaces a and b whose answers the test can change.
struct Service {
    QByteArray list = R"({"ok":true,"result":[{"id":"a","name":"A"},{"id":"b","name":"B"}]})";
    QString goal = "Goal";
    bool failContext = false;
    QString sessionWorkspace; // empty: the asked one
    FakeTransport fake;

    Service() {
        // The lambda holds a pointer to this Service and reads the fields when it answers. Changes
        // a test makes later therefore take effect, but the Service must stay where it is and
        // outlive the stores that use it; the tests declare it before the store for that reason.
        fake.answer = [this](const QString &method, const QByteArray &body) {
            const QString id = paramOf(body);
            if (method == "list_workspaces")
                return json(200, list);
            if (method == "get_workspace_context")
                return failContext
                           ? json(
                                 503,
                                 R"({"ok":false,"message":"cloud alpha writes are temporarily paused"})")
                           : json(200, context(id, goal));
            // Any method other than the two above gets the sessions reply.
            return json(200, sessions(id, sessionWorkspace.isEmpty() ? id : sessionWorkspace));
        };
    }
};

class StoreTest : public ::testing::Test {
protected:
    StoreTest() : defaults(QString::fromStdString((dir / "defaults.json").string())) {}

    std::unique_ptr<TarnwickViewerStore> makeStore(const FakeTransport &fake) {
        auto store = std::make_unique<TarnwickViewerStore>(fake.client(), defaults);
        // The clock and the connections are set before the store is handed out, so a test sees the
        // signals of its first refresh as well.
        store->setClock([] { return kNow; });
        const std::pair<const char *, void (TarnwickViewerStore::*)()> notifiers[] = {
            {"workspaces", &TarnwickViewerStore::workspacesChanged},
            {"selected", &TarnwickViewerStore::selectedWorkspaceIDChanged},
            {"context", &TarnwickViewerStore::contextChanged},
            {"loading", &TarnwickViewerStore::isLoadingChanged},
            {"error", &TarnwickViewerStore::errorMessageChanged},
            {"updated", &TarnwickViewerStore::lastUpdatedChanged},
            {"sessions", &TarnwickViewerStore::agentSessionsChanged},
            {"truncated", &TarnwickViewerStore::sessionsTruncatedChanged},
            {"sessionsError", &TarnwickViewerStore::sessionsErrorChanged},
        };
        // Each connection keeps its own copy of the label and appends it to the fixture's list.
        // Two stores made in one test write to the same list.
        for (const auto &[name, signal] : notifiers)
            QObject::connect(store.get(), signal, store.get(),
                             [this, n = QString(name)] { changes << n; });
        return store;
    }

    // The order of these members matters: defaults is built from a path inside dir, so dir must
    // come first, and it is also removed last.
    testsupport::TempDir dir;
    UserDefaults defaults;
    QStringList changes;
};

} // namespace

TEST_F(StoreTest, StartsLoadingAndEmpty) {
    Service service;
    auto store = makeStore(service.fake);
    EXPECT_TRUE(store->isLoading());
    EXPECT_TRUE(store->workspaces().isEmpty());
    EXPECT_FALSE(store->context());
    // The store works on a copy of the transport, but the copies share this request log, so an
    // empty log shows that building a store asks for nothing.
    EXPECT_TRUE(service.fake.sent->isEmpty());
}

TEST_F(StoreTest, FirstRefreshTakesTheRememberedWorkspace) {
    defaults.setString(TarnwickViewerStore::selectedWorkspaceKey, "b");
    Service service;
    auto store = makeStore(service.fake);
    QCoro::waitFor(store->refresh());
    EXPECT_EQ(store->selectedWorkspaceID(), QString("b"));
    EXPECT_EQ(store->context()->workspace.id, "b");
    EXPECT_EQ(store->agentSessions().size(), 1);
    // A new store is already loading, so the first refresh signals "loading" just once, when the
    // flag drops at the end.
    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(store->lastUpdated(), kNow);
    EXPECT_FALSE(store->errorMessage());
    // Every property is told in the order it is published, and only when it changed.
    EXPECT_EQ(changes,
              (QStringList{"workspaces", "selected", "context", "sessions", "updated", "loading"}));

    // A remembered workspace that is no longer listed gives the first one; the key stays.
    defaults.setString(TarnwickViewerStore::selectedWorkspaceKey, "gone");
    // A second store is needed because the first one already has a selection; this one has none
    // and must consult the key.
    auto fresh = makeStore(service.fake);
    QCoro::waitFor(fresh->refresh());
    EXPECT_EQ(fresh->selectedWorkspaceID(), QString("a"));
    EXPECT_EQ(defaults.stringValue(TarnwickViewerStore::selectedWorkspaceKey), QString("gone"));
}

TEST_F(StoreTest, ASelectionThatVanishesFallsBackWithoutTheRememberedKey) {
    Service service;
    auto store = makeStore(service.fake);
    QCoro::waitFor(store->refresh());
    ASSERT_EQ(store->selectedWorkspaceID(), QString("a"));
    defaults.setString(TarnwickViewerStore::selectedWorkspaceKey, "a");
    // Neither entry has the id a, and a2 must not pass for it, so the first entry, c, is expected.
    service.list = R"({"ok":true,"result":[{"id":"c","name":"C"},{"id":"a2","name":"A2"}]})";
    changes.clear();
    QCoro::waitFor(store->refresh());
    EXPECT_EQ(store->selectedWorkspaceID(), QString("c"));
    // The old context, update time and sessions are cleared before the selection moves, so no
    // listener sees them under the new id. "updated" comes twice although the clock stands still:
    // once for the clearing and once for the new time.
    EXPECT_EQ(changes, (QStringList{"loading", "workspaces", "context", "updated", "sessions",
                                    "selected", "context", "sessions", "updated", "loading"}));
}

TEST_F(StoreTest, AFailedContextLeavesTheOldOneVisible) {
    Service service;
    auto store = makeStore(service.fake);
    QCoro::waitFor(store->refresh());
    service.failContext = true;
    // The goal changes together with the failure, so the old title below can only come from the
    // context loaded earlier, and "New goal" further down proves a real reload.
    service.goal = "New goal";
    QCoro::waitFor(store->refresh());
    ASSERT_TRUE(store->context());
    EXPECT_EQ(store->context()->goal->title, "Goal");
    EXPECT_EQ(store->errorMessage(), QString("Writing is paused for now."));
    EXPECT_EQ(store->lastUpdated(), kNow);
    EXPECT_FALSE(store->isLoading());

    // The next good refresh clears the failure.
    service.failContext = false;
    QCoro::waitFor(store->refresh());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_EQ(store->context()->goal->title, "New goal");
}

TEST_F(StoreTest, SessionsOfAnotherWorkspaceAreAFailureOfTheSessionsOnly) {
    Service service;
    // Only the id inside the session is wrong; the context reply stays good, which is why the
    // general error must remain unset.
    service.sessionWorkspace = "elsewhere";
    auto store = makeStore(service.fake);
    QCoro::waitFor(store->refresh());
    EXPECT_EQ(store->sessionsError(), QString("The Viewer returned a different workspace."));
    EXPECT_TRUE(store->agentSessions().isEmpty());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_EQ(store->lastUpdated(), kNow);
}

TEST_F(StoreTest, ALaterRefreshSupersedesARunningOne) {
    Service service;
    int calls = 0;
    // The first refresh's list comes back last, and differs.
    service.fake.delayMs = [&calls](const QString &method) {
        // The counter moves for list requests alone, because the method is compared first. The
        // first list waits 80 ms and later ones do not wait.
        return method == "list_workspaces" && ++calls == 1 ? 80 : 0;
    };
    // Delays must be in place before this call: client() copies the transport, so a delayMs
    // assigned afterwards would not reach the store.
    auto store = makeStore(service.fake);
    auto first = store->refresh();
    service.list = R"({"ok":true,"result":[{"id":"b","name":"B"}]})";
    auto second = store->refresh();
    QCoro::waitFor(std::move(second));
    EXPECT_EQ(store->selectedWorkspaceID(), QString("b"));
    EXPECT_FALSE(store->isLoading());
    // The overtaken refresh is run to its end as well, to show that its late finish changes
    // nothing.
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(store->selectedWorkspaceID(), QString("b"));
    EXPECT_EQ(store->workspaces().size(), 1);
}

TEST_F(StoreTest, StaleRefreshNeverClearsTheLoadingFlag) {
    Service service;
    // The second refresh's list answers late and is stale by then; the third one's context
    // answers later still.
    int lists = 0;
    service.fake.delayMs = [&lists](const QString &method) {
        if (method == "list_workspaces")
            return ++lists == 2 ? 40 : 0;
        return method == "get_workspace_context" && lists == 3 ? 150 : 0;
    };
    auto store = makeStore(service.fake);
    // One complete refresh lowers the flag that a new store starts with, so the true seen below
    // comes from the refreshes started next.
    QCoro::waitFor(store->refresh());
    auto first = store->refresh();
    auto second = store->refresh();
    QCoro::waitFor(std::move(first));
    EXPECT_TRUE(store->isLoading());
    QCoro::waitFor(std::move(second));
    EXPECT_FALSE(store->isLoading());
}

TEST_F(StoreTest, SelectingAWorkspace) {
    Service service;
    auto store = makeStore(service.fake);
    QCoro::waitFor(store->refresh());
    changes.clear();
    QCoro::waitFor(store->selectWorkspace("nope"));
    EXPECT_TRUE(changes.isEmpty());

    QCoro::waitFor(store->selectWorkspace("b"));
    EXPECT_EQ(defaults.stringValue(TarnwickViewerStore::selectedWorkspaceKey), QString("b"));
    EXPECT_EQ(store->context()->workspace.id, "b");
    // The first five entries are the move to b, the clearing of the old data and the start of
    // loading; the last four are the arrival of the new data.
    EXPECT_EQ(changes, (QStringList{"selected", "context", "sessions", "updated", "loading",
                                    "context", "sessions", "updated", "loading"}));
}

TEST_F(StoreTest, AnEmptyListSelectsNothing) {
    Service service;
    service.list = R"({"ok":true,"result":[]})";
    auto store = makeStore(service.fake);
    QCoro::waitFor(store->refresh());
    EXPECT_FALSE(store->selectedWorkspaceID());
    EXPECT_FALSE(store->context());
    EXPECT_EQ(store->lastUpdated(), kNow);
    EXPECT_FALSE(store->isLoading());
    // With nothing to select, the list request is the only one sent; no context or sessions are
    // asked for.
    EXPECT_EQ(service.fake.sent->size(), 1);

    // The service down: the failure is published, nothing else changes.
    FakeTransport down;
    down.answer = [](const QString &, const QByteArray &) {
        // This is a failure of the transport itself, with no HTTP reply, unlike the 503 that
        // Service gives.
        return std::expected<TarnwickHTTPReply, TarnwickTransportError>(
            std::unexpect, TarnwickTransportError{1, "Connection refused"});
    };
    auto other = makeStore(down);
    QCoro::waitFor(other->refresh());
    EXPECT_EQ(other->errorMessage(), QString("Connection refused"));
    EXPECT_FALSE(other->isLoading());
    EXPECT_FALSE(other->lastUpdated());
}

TEST(WorkspaceCopy, DisplayRewordsLimitsAndPauses) {
    struct Case {
        const char *failure;
        const char *shown;
    };
    // Case and surrounding space are ignored, but the wording must fit: "daily reads" is not
    // "daily read" and passes through unchanged.
    const Case cases[] = {
        {"Cloud alpha daily write usage limit reached; resets at 00:00 UTC",
         "Today's writing limit is used up. It comes back at midnight UTC."},
        {"cloud alpha daily invitation usage limit reached",
         "Today's invitation limit is used up."},
        {"cloud alpha daily read usage limit reached", "Today's reading limit is used up."},
        {"cloud alpha daily reads usage limit reached",
         "cloud alpha daily reads usage limit reached"},
        {"  Cloud Alpha Writes Are Temporarily Paused\n", "Writing is paused for now."},
        {"cloud alpha usage control is temporarily unavailable",
         "Tarnwick could not check today's limit."},
        {"The Viewer returned a different workspace.",
         "The Viewer returned a different workspace."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TarnwickViewerCopy::display(c.failure), c.shown) << c.failure;

    // The lead-in is added just to text that display leaves as it is; reworded limits and pauses
    // stand alone.
    EXPECT_EQ(TarnwickViewerCopy::sessionNotice("Busy."), "Sessions could not be read. Busy.");
    EXPECT_EQ(TarnwickViewerCopy::sessionNotice("cloud alpha daily read usage limit reached"),
              "Today's reading limit is used up.");
    EXPECT_EQ(TarnwickViewerCopy::sessionNotice("cloud alpha writes are temporarily paused"),
              "Writing is paused for now.");
}
