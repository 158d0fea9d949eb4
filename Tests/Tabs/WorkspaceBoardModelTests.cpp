// The durable board over the hook feed's sessions, and the membership model's refresh against
// the stand-in workspace service and ledger viewer.

#include "Tabs/WorkspacesTestSupport.h"

#include "Overbrow/LedgerViewer/LedgerViewerClient.h"
#include "Overbrow/Tabs/Workspaces/DurableWorkspaceBoard.h"
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipModel.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"

#include "Support/StandInServer.h"
#include "Support/TempDir.h"

#include <QCoroTask>
#include <QFile>

#include <gtest/gtest.h>

using namespace overbrow;
using workspacestest::session;

namespace {

using Board = DurableWorkspaceBoard;

// Mappings tie a repository path to a workspace id, and assignments tie a session key such as
// "codex:b1" to one.
WorkspaceMembershipRecord record(QList<DurableWorkspaceRecord> workspaces,
                                 QList<ApprovedRepositoryMapping> mappings = {},
                                 std::map<QString, QString> assignments = {}) {
    return {std::move(workspaces), std::move(mappings), std::move(assignments)};
}

QString python() {
    return QStringLiteral(OVERBROW_PYTHON3);
}

} // namespace

TEST(DurableWorkspaceBoard, PlacesSessionsAndGathersTheirInvestigationsOnce) {
    // Lies below the mapped "/src/api/", so a1 joins ws_a through a parent folder, while a2
    // matches the folder itself.
    const auto a1 = session({.pid = 1, .sessionID = "a1", .workingDirectory = "/src/api/x"});
    const auto a2 = session({.pid = 2, .sessionID = "a2", .workingDirectory = "/src/api"});
    // No mapping covers this path; b1 reaches ws_b only through its explicit assignment.
    const auto b1 = session({.pid = 3, .sessionID = "b1", .workingDirectory = "/elsewhere"});
    // A relative path falls under no mapping, and this session has no assignment either.
    const auto lost = session({.pid = 4, .sessionID = "lost", .workingDirectory = "relative"});
    // Workspace ids and names are trimmed, a blank name gives way to the id, and the first entry
    // for an id wins: " ws_a " becomes ws_a with the name Alpha, and "Duplicate" is dropped.
    const auto board = Board::build(
        {a1, a2, b1, lost},
        record(
            {{" ws_a ", " Alpha "}, {"ws_b", " "}, {"ws_a", "Duplicate"}},
            {{"/src/web", "ws_a"}, {"/src/api/", "ws_a"}, {"bad", "ws_a"}, {"/src/web", "ws_b "}},
            {{"codex:b1", "ws_b"}}),
        {{"codex:a1", " inv_1 "},
         {"codex:a2", "inv_1"},
         {"codex:b1", "inv_1"},
         {"codex:lost", "inv_2"}},
        {{"inv_1", "  "}});
    ASSERT_EQ(board.sections.size(), 2u);
    // Paths come out sorted and without a trailing slash, and the relative "bad" is left out. Both
    // sessions link to inv_1, which is listed once, under its id because its title is blank.
    EXPECT_EQ(board.sections[0],
              (Board::Section{
                  "ws_a", "Alpha", {"/src/api", "/src/web"}, {{"inv_1", "inv_1"}}, {a1, a2}}));
    // Links are merged within a section, not across the board, so inv_1 appears here again through
    // b1.
    EXPECT_EQ(board.sections[1], (Board::Section{"ws_b", "ws_b", {}, {{"inv_1", "inv_1"}}, {b1}}))
        << "a mapping to \"ws_b \" is not ws_b's";
    // The link from this session to inv_2 shows up in no section, since only placed sessions
    // contribute investigations.
    EXPECT_EQ(board.unassigned, (std::vector{lost}));
}

TEST(DurableWorkspaceBoard, KnownTitlesNameTheLinksAndEveryWorkspaceGetsASection) {
    const auto a1 = session({.sessionID = "a1", .workingDirectory = "/src/api"});
    const auto board = Board::build(
        {a1}, record({{"ws_a", "Alpha"}, {"ws_empty", "Empty"}}, {{"/src/api", "ws_a"}}),
        {{"codex:a1", "inv_1"}}, {{"inv_1", " Flaky test "}});
    ASSERT_EQ(board.sections.size(), 2u);
    EXPECT_EQ(board.sections[0].investigations,
              (QList<Board::LinkedInvestigation>{{"inv_1", "Flaky test"}}));
    EXPECT_EQ(board.sections[1], (Board::Section{"ws_empty", "Empty", {}, {}, {}}));
    EXPECT_EQ(Board::build({a1}, {}, {}, {}).unassigned, (std::vector{a1})) << "nothing saved";
}

// The model against the stand-in service: a list that arrives prunes and saves; a failed one
// leaves everything as it was and says why; titles come from the ledger viewer.
TEST(WorkspaceMembershipModel, RefreshAppliesTheListAndTheTitles) {
    testsupport::TempDir dir;
    // The padded id and the empty name check that a list from the service gets the same tidying as
    // saved records.
    const std::string state =
        dir.write("state.json", R"({"workspaces":[{"id":" ws_alpha ","name":" Alpha "},)"
                                R"({"id":"ws_beta","name":""}]})")
            .string();
    testsupport::StandInServer service(python(), "workspace_service.py",
                                       {"--state", QString::fromStdString(state)});
    testsupport::StandInServer failing(python(), "workspace_service.py",
                                       {"--mode", "list_workspaces=error-500-message"});
    testsupport::StandInServer viewer(python(), "ostrel_companion.py",
                                      {"--role", "viewer", "--token", "t0k"});
    // Ports are read further down, so the test stops here unless all three servers are running.
    ASSERT_TRUE(service.started() && failing.started() && viewer.started());

    const auto serviceAt = [](const testsupport::StandInServer &server) {
        return [port = server.port()]() -> QCoro::Task<WorkspaceMembershipModel::WorkspaceList> {
            const TarnwickViewerClient client(TarnwickViewerClient::networkTransport(
                QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port))));
            // Awaited here instead of passing the task on, because `client` lives in this
            // coroutine's frame and has to last until the reply is in.
            co_return co_await WorkspaceMembershipModel::liveWorkspaces(client);
        };
    };
    const auto titles = [port =
                             viewer.port()]() -> QCoro::Task<WorkspaceMembershipModel::TitleMap> {
        const LedgerViewerClient client(QStringLiteral("http://127.0.0.1:%1").arg(port),
                                        URLSessionLedgerTransport{},
                                        [] { return std::optional(QStringLiteral("t0k")); });
        co_return co_await WorkspaceMembershipModel::liveInvestigationTitles(client);
    };
    const auto noTitles = []() -> QCoro::Task<WorkspaceMembershipModel::TitleMap> {
        co_return std::unexpected(QStringLiteral("no viewer"));
    };

    WorkspaceMembershipStore store(dir / "workspaces");
    // Seeds one workspace whose name is out of date and one the service does not list, along with
    // an assignment to the latter.
    store.replaceWorkspaces({{"ws_alpha", "Old"}, {"ws_gone", "Gone"}});
    ASSERT_EQ(store.assign("codex:s-1", "ws_gone"), WorkspaceMembershipChange::saved());
    WorkspaceMembershipModel model(std::move(store), {serviceAt(service), titles});
    EXPECT_EQ(model.viewerStatus(), std::nullopt);
    QCoro::waitFor(model.refresh());
    // ws_gone is pruned together with the assignment that pointed to it, "Old" becomes "Alpha",
    // and the empty name turns into the id.
    EXPECT_EQ(model.record(), record({{"ws_alpha", "Alpha"}, {"ws_beta", "ws_beta"}}));
    // A second store over the same folder reads from disk, which shows that the refresh saved its
    // result and did not just hold it in memory.
    EXPECT_EQ(WorkspaceMembershipStore(dir / "workspaces").record(), model.record());
    EXPECT_EQ(model.viewerStatus(), std::nullopt);
    EXPECT_EQ(model.investigationTitles(),
              (std::map<QString, QString>{{"inv_1", "Flaky checkout test"}}));
    EXPECT_EQ(service.logLines().size(), 1);
    EXPECT_TRUE(service.logLines().front().contains("list_workspaces"));

    // Starts from what the first model saved, so ws_alpha is known when the mapping is approved.
    WorkspaceMembershipModel broken(WorkspaceMembershipStore(dir / "workspaces"),
                                    {serviceAt(failing), noTitles});
    // The mapping gives the record something that a wrongly applied empty list would remove.
    ASSERT_EQ(broken.approve("/src/api", "ws_alpha"), WorkspaceMembershipChange::saved());
    const WorkspaceMembershipRecord before = broken.record();
    QCoro::waitFor(broken.refresh());
    EXPECT_EQ(broken.record(), before);
    ASSERT_TRUE(broken.viewerStatus());
    // The status reports the failed list; the "no viewer" error from the titles does not take its
    // place.
    EXPECT_EQ(*broken.viewerStatus(), "The viewer broke.");
    EXPECT_TRUE(broken.investigationTitles().empty());

    // The next refresh whose list and save work clears the status again.
    testsupport::StandInServer empty(
        python(), "workspace_service.py",
        {"--state",
         QString::fromStdString(dir.write("empty.json", R"({"workspaces":[]})").string())});
    ASSERT_TRUE(empty.started());
    WorkspaceMembershipModel emptied(WorkspaceMembershipStore(dir / "workspaces"),
                                     {serviceAt(empty), noTitles});
    QCoro::waitFor(emptied.refresh());
    // An empty list that arrives is a real answer, unlike a failed one: it removes both workspaces
    // and the approved mapping with them.
    EXPECT_EQ(emptied.record(), WorkspaceMembershipRecord());
    // The titles failed here too, yet there is no status: a title failure alone is not reported.
    EXPECT_EQ(emptied.viewerStatus(), std::nullopt);
    // Saving over an existing file leaves the earlier one beside it under this name.
    EXPECT_TRUE(std::filesystem::exists(dir / "workspaces" / "membership.json.previous"));
}

// A refresh whose owner asked it to stop applies nothing that arrives afterwards.
TEST(WorkspaceMembershipModel, AStoppedRefreshAppliesNothing) {
    testsupport::TempDir dir;
    bool listed = false;
    const auto list = [&listed]() -> QCoro::Task<WorkspaceMembershipModel::WorkspaceList> {
        listed = true;
        co_return QList<DurableWorkspaceRecord>{{"ws_a", "Alpha"}};
    };
    WorkspaceMembershipModel model(WorkspaceMembershipStore(dir / "workspaces"), {list, {}});
    std::stop_source stop;
    // Requested before the refresh begins, yet `listed` still turns true: the list is fetched, and
    // the stop takes effect when its result would be applied.
    stop.request_stop();
    QCoro::waitFor(model.refresh(stop.get_token()));
    EXPECT_TRUE(listed);
    EXPECT_EQ(model.record(), WorkspaceMembershipRecord());
    // The file's absence shows that neither opening the store nor the stopped refresh wrote
    // anything.
    EXPECT_FALSE(std::filesystem::exists(dir / "workspaces" / "membership.json"));
}

// One typo in the file: the refresh that opens the tab writes the service's list, and its
// status says where the unreadable file went rather than clearing the message unseen.
TEST(WorkspaceMembershipModel, TheRefreshShowsWhatBecameOfAnUnreadableFile) {
    testsupport::TempDir dir;
    // The text breaks off after a comma with no closing brace, so it cannot be parsed as JSON.
    dir.write("workspaces/membership.json", R"({"assignments":{"k":"ws_a"},"mappings":[],)");
    // This list always succeeds, so the status checked below can come only from the unreadable
    // file.
    const auto list = []() -> QCoro::Task<WorkspaceMembershipModel::WorkspaceList> {
        co_return QList<DurableWorkspaceRecord>{{"ws_a", "Alpha"}};
    };
    const auto noTitles = []() -> QCoro::Task<WorkspaceMembershipModel::TitleMap> {
        co_return std::unexpected(QStringLiteral("no viewer"));
    };
    WorkspaceMembershipModel model(WorkspaceMembershipStore(dir / "workspaces"), {list, noTitles});
    QCoro::waitFor(model.refresh());
    // Fatal when empty, because the checks below dereference the status.
    ASSERT_TRUE(model.viewerStatus());
    EXPECT_TRUE(model.viewerStatus()->startsWith(
        QStringLiteral("The workspace membership file was unreadable (")));
    EXPECT_TRUE(model.viewerStatus()->contains(QStringLiteral(" It was kept as ")));
    // The second refresh succeeds as well and finds a readable file, but a clean run does not wipe
    // this message.
    QCoro::waitFor(model.refresh());
    EXPECT_TRUE(model.viewerStatus().has_value()); // until the user acts
}
