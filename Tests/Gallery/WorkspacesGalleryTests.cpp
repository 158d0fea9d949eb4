// The Workspaces tab in the open panel over the shared stores: agents report their sessions
// over the socket, the workspace list comes from the stand-in workspace service and the
// investigation titles from the stand-in ledger viewer.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/LedgerViewer/LedgerViewerClient.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipModel.h"
#include "Overbrow/Tabs/Workspaces/WorkspacesView.h"
#include "Overbrow/Workspace/TarnwickViewerClient.h"

#include "Support/StandInServer.h"

#include <QAbstractButton>
#include <QDir>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

// The tab's sources pointed at the stand-ins for as long as the object lives.
struct StandInSources {
    WorkspaceMembershipModel::Sources live = WorkspaceMembershipModel::defaultSources();
    StandInSources(int servicePort, int viewerPort) {
        WorkspaceMembershipModel::defaultSources() = {
            [servicePort]() -> QCoro::Task<WorkspaceMembershipModel::WorkspaceList> {
                const TarnwickViewerClient client(TarnwickViewerClient::networkTransport(
                    QUrl(QStringLiteral("http://127.0.0.1:%1").arg(servicePort))));
                co_return co_await WorkspaceMembershipModel::liveWorkspaces(client);
            },
            [viewerPort]() -> QCoro::Task<WorkspaceMembershipModel::TitleMap> {
                const LedgerViewerClient client(
                    QStringLiteral("http://127.0.0.1:%1").arg(viewerPort),
                    URLSessionLedgerTransport{},
                    [] { return std::optional(QStringLiteral("t0k")); });
                co_return co_await WorkspaceMembershipModel::liveInvestigationTitles(client);
            }};
    }
    ~StandInSources() { WorkspaceMembershipModel::defaultSources() = live; }
};

tarnwick::JSONValue promptIn(const std::string &sessionID, const QString &cwd, const char *text) {
    tarnwick::JSONValue event =
        gallery::hookEvent("UserPromptSubmit", sessionID, cwd.toStdString());
    event.objectValue()->set("prompt", text);
    return event;
}

} // namespace

TEST_F(GalleryTest, WorkspacesLiveGroupsTheSocketsSessions) {
    const QString python = QStringLiteral(OVERBROW_PYTHON3);
    testsupport::StandInServer service(python, "workspace_service.py");
    testsupport::StandInServer viewer(python, "ostrel_companion.py",
                                      {"--role", "viewer", "--token", "t0k"});
    ASSERT_TRUE(service.started() && viewer.started());
    const StandInSources sources(service.port(), viewer.port());

    // The user approved one folder for Alpha before.
    const QString api = QDir::homePath() + QStringLiteral("/dev/api");
    {
        WorkspaceMembershipStore membership(WorkspaceMembershipStore::defaultDirectory());
        membership.replaceWorkspaces({{"ws_alpha", "Alpha"}});
        ASSERT_EQ(membership.approve(api, "ws_alpha"), WorkspaceMembershipChange::saved());
    }
    ASSERT_TRUE(send(promptIn("s-a", api + "/server", "Fix login"), {"codex", 4102, "ttys002"}));
    ASSERT_TRUE(
        send(promptIn("s-b", "/tmp/scratch", "Write docs"), {"claude-code", 4103, "ttys003"}));

    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 640}));
    panel.pill(NotchTab::workspaces)->click();
    ASSERT_EQ(panel.pageTab(), NotchTab::workspaces);
    auto *tab = qobject_cast<WorkspacesView *>(panel.page());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(eventually([&] { return tab->finishedRefreshes() >= 1; }, "the refresh"));
    ASSERT_TRUE(eventually([&] { return !panel.isAnimating(); }, "the page's fade to end"));

    EXPECT_EQ(tab->membership().record().workspaces,
              (QList<DurableWorkspaceRecord>{{"ws_alpha", "Alpha"}, {"ws_beta", "Beta"}}));
    EXPECT_EQ(tab->membership().investigationTitles().at("inv_1"), "Flaky checkout test");
    EXPECT_TRUE(eventually(
        [&] {
            return shows(&panel, {"2 workspaces", "Alpha", api, "Fix login", api + "/server",
                                  "Beta", "No approved repository", "Unassigned", "Write docs",
                                  "/tmp/scratch", "2 local sessions: 2 working",
                                  "tarnwick/writedocs-claude-code-sb", "Prepare worktree"});
        },
        "the sessions in their sections"));
    EXPECT_TRUE(reads(&panel, {"Workspaces", "Remove approval for " + api,
                               "Assign Write docs to a workspace",
                               "Approve the directory of Write docs for a workspace", "Unassigned",
                               "2 local sessions by directory: 2 working"}));
    saveShot(&panel, "workspaces-live");
}
