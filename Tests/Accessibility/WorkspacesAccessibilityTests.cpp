// The Workspaces tab in the open panel as a screen reader and a keyboard user meet it.

#include "AccessibilityAudit.h"
#include "Shell/LegacyPanelRig.h"

#include "Overbrow/Intake/HookSinkRecords.h"
#include "Overbrow/Tabs/Workspaces/WorkspaceMembershipModel.h"
#include "Overbrow/Tabs/Workspaces/WorkspacesView.h"

#include "Support/Wait.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// A prompt of the session in its folder, as the sink hands it to the feed.
void prompt(AppStore &store, const RegistrySessionKey &key, const std::string &sessionID,
            const std::string &cwd, const std::string &text) {
    using tarnwick::JSONValue;
    // Used twice below: wrapped under "event" for the parser, and as canonical text beside the
    // parsed result, so both forms describe the same prompt.
    const JSONValue event = JSONValue::object({{"hook_event_name", "UserPromptSubmit"},
                                               {"session_id", sessionID},
                                               {"cwd", cwd},
                                               {"prompt", text}});
    // The parse result is dereferenced at once, so the object built above has to stay one that the
    // parser accepts.
    store.hookFeed().ingest(
        HookFrame{HookEventSource{key.agent, key.pid, key.tty},
                  *tarnwick::HookEvent::parse(JSONValue::object({{"event", event}})),
                  event.canonical(),
                  {}});
}

} // namespace

// Every pill and menu is named as its line says, "Unassigned" is a heading, and Tab reaches
// every control in the order they stand.
TEST(WorkspacesAccessibility, ControlsAreNamedAndReachedByTab) {
    // The tab's list comes from here rather than from a workspace service.
    struct Listing {
        // Initialised before the constructor body runs, so it holds the original sources when the
        // body replaces them. The destructor puts them back for later tests, and as listing is
        // declared before the rig, that happens after the panel is gone.
        WorkspaceMembershipModel::Sources live = WorkspaceMembershipModel::defaultSources();
        Listing() {
            WorkspaceMembershipModel::defaultSources() = {
                []() -> QCoro::Task<WorkspaceMembershipModel::WorkspaceList> {
                    co_return QList<DurableWorkspaceRecord>{{"ws_alpha", "Alpha"}};
                },
                []() -> QCoro::Task<WorkspaceMembershipModel::TitleMap> {
                    // The title read fails on purpose; the refresh is still expected to finish and
                    // the controls to be named.
                    co_return std::unexpected(QStringLiteral("no viewer"));
                }};
        }
        ~Listing() { WorkspaceMembershipModel::defaultSources() = live; }
    } listing;
    {
        // This store ends with the block and is not handed to the rig, so the approval can reach
        // the panel only through the default directory.
        WorkspaceMembershipStore membership(WorkspaceMembershipStore::defaultDirectory());
        membership.replaceWorkspaces({{"ws_alpha", "Alpha"}});
        ASSERT_EQ(membership.approve("/src/api", "ws_alpha"), WorkspaceMembershipChange::saved());
    }
    legacytest::PanelRig rig;
    // The session runs in /src/web while the approval is for /src/api, so it belongs to no
    // workspace. This one prompt gives the "1 working" of the header and the "Fix login" in the
    // control names.
    prompt(rig.store, {"codex", 7, std::string("ttys007")}, "s-1", "/src/web", "Fix login");
    rig.model.setActiveTab(NotchTab::workspaces);
    ASSERT_TRUE(rig.show());
    ASSERT_TRUE(rig.settled());
    auto *tab = qobject_cast<WorkspacesView *>(rig.panel->page());
    ASSERT_NE(tab, nullptr);
    // The sources are coroutines, so the audit waits for a finished refresh rather than reading a
    // half-filled list.
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab->finishedRefreshes() >= 1; }));
    QWidget *panel = rig.panel.get();

    EXPECT_EQ(a11ytest::problems(panel), QStringList()) << lines(a11ytest::problems(panel));
    EXPECT_EQ(a11ytest::focusRingProblems(panel), QStringList())
        << lines(a11ytest::focusRingProblems(panel));
    EXPECT_TRUE(a11ytest::namesWithRole(panel, QAccessible::Heading).contains("Unassigned"));
    const a11ytest::Element header =
        a11ytest::find(panel, "1 local sessions by directory: 1 working");
    ASSERT_NE(header.iface, nullptr);
    EXPECT_EQ(header.description, WorkspaceBoard::limitation);

    const QList<QWidget *> stops = a11ytest::focusStops(panel);
    const QStringList order = a11ytest::tabOrder(panel, stops.first());
    EXPECT_EQ(order.size(), stops.size()) << lines(order);
    const QStringList controls{"Remove approval for /src/api",
                               "Assign Fix login to a workspace",
                               "Approve the directory of Fix login for a workspace",
                               "Prepare worktree",
                               "Merge preview",
                               "Merge",
                               "Checkpoint",
                               "Undo"};
    // Each search starts just after the last hit, so the names must come in this order, though
    // other stops may lie between them. A missing name gives -1 and leaves last alone: with hits
    // at 3, none and 5, the third search still starts at 4.
    qsizetype last = -1;
    for (const QString &name : controls) {
        const qsizetype at = order.indexOf(name, last + 1);
        EXPECT_GT(at, last) << name.toStdString() << " in\n" << lines(order);
        last = std::max(last, at);
    }
    EXPECT_EQ(a11ytest::find(panel, "Undo").description,
              "Undo stays a preview in this build unless the directory is a shell worktree.");
    EXPECT_EQ(a11ytest::readingOrderProblems(panel), QStringList())
        << lines(a11ytest::readingOrderProblems(panel));
}
