// The Handoff and Policy tabs in the open panel over the shared stores: a session that agents
// report over the socket is handed off, and the policy in force is shown and tried.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Design/DataEditor.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Foundation/CommandRunner.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Shell/Legacy/OpenPanelView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Tabs/Handoff/HandoffComposeSection.h"
#include "Overbrow/Tabs/Handoff/HandoffView.h"
#include "Overbrow/Tabs/Policy/PolicyView.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

const gallery::Sender agent{"claude-code", 4102, "ttys002"};

// A repository with one commit, made with git itself.
bool makeRepository(const QString &folder) {
    QDir().mkpath(folder);
    for (const QStringList &arguments :
         {QStringList{"init", "-q"},
          QStringList{"-c", "user.name=Gallery", "-c", "user.email=gallery@example.invalid",
                      "commit", "-q", "--allow-empty", "-m", "start"}}) {
        CommandRequest request;
        request.launch.executable = QStringLiteral("/usr/bin/git");
        request.launch.arguments = arguments;
        request.launch.workingDirectory = folder;
        request.timeout = std::chrono::seconds(60);
        if (CommandRunner::blockingRun(request).exitCode != 0)
            return false;
    }
    return true;
}

// Scrolls the panel's page until `widget` is in view.
void scrollTo(QWidget *widget) {
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(widget, 0, 16);
            break;
        }
}

// Whether the whole of `widget` shows in the viewport of the scroll area around it.
bool wholeInView(QWidget *widget) {
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            return area->viewport()->rect().contains(shown);
        }
    return false;
}

} // namespace

// An agent working in a repository is handed off: the tab takes up the request, composes and
// signs the packet, and shows it with Start for the same kind of agent.
TEST_F(GalleryTest, HandoffLiveComposesFromASessionOnTheSocket) {
    const QString folder = QDir::homePath() + QStringLiteral("/dev/overbrow");
    ASSERT_TRUE(makeRepository(folder));
    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-h", folder.toStdString()), agent));
    ASSERT_TRUE(send(gallery::hookEvent("PreToolUse", "s-h", folder.toStdString()), agent));
    std::optional<RegistrySession> session;
    ASSERT_TRUE(eventually(
        [&] {
            for (const RegistrySession &s : store().registrySessions())
                if (s.key.agent == agent.agent && s.workingDirectory)
                    session = s;
            return session.has_value();
        },
        "the agent's session with its folder"));
    const auto request = HandoffComposeRequest::gather(*session, feed().events());
    ASSERT_TRUE(request);

    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 560}));
    HandoffComposeStore::shared().setPendingRequest(*request);
    model.setActiveTab(NotchTab::handoff);
    ASSERT_EQ(panel.pageTab(), NotchTab::handoff);
    auto *tab = qobject_cast<HandoffView *>(panel.page());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(eventually([] { return HandoffComposeStore::shared().draft().has_value(); },
                           "the composed draft"));
    EXPECT_EQ(HandoffComposeStore::shared().draft()->packet.repoName, "overbrow");
    EXPECT_EQ(HandoffComposeStore::shared().draft()->packet.fromAgent,
              tarnwick::AgentKind::claudeCode);
    ASSERT_TRUE(
        eventually([&] { return tab->composeSection()->isVisible(); }, "the compose section"));
    EXPECT_TRUE(shows(&panel, {"Handoff", "Discard", "Start", "Read from file\u2026", "Decode",
                               "Accept", "packet inspector", "Team server is not connected"}));
    EXPECT_TRUE(reads(&panel, {"Handoff source", "DEMO", "LIVE", "COMPOSE", "signature valid",
                               "will run: claude -p <handoff packet>", "Start",
                               "Expected sender key (optional, base64 \u2014 mismatch \u21D2 "
                               "unknown sender)"}));
    ASSERT_TRUE(eventually([&] { return !panel.isAnimating(); }, "the page's fade to end"));
    saveShot(&panel, "handoff-live");

    // Back to the sample, the panel shows its DEMO badge.
    tab->setSource(TabMode::demo);
    EXPECT_EQ(store().demoVisibleTab(), NotchTab::handoff);
    EXPECT_TRUE(shows(&panel, {"Handoff packet preview", "DEMO \u2014 sample armor"}));
    saveShot(&panel, "handoff-demo-badge");
    tab->setSource(TabMode::live);

    // A long paste scrolls inside its field; the field, its bar and the key field below keep
    // the panel's face.
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1 of a pasted packet").arg(i);
    tab->pasteField()->setPlainText(lines.join(QLatin1Char('\n')));
    ASSERT_TRUE(eventually([&] { return tab->pasteField()->verticalScrollBar()->isVisible(); },
                           "the paste field's scroll bar"));
    scrollTo(tab->expectedKeyField());
    EXPECT_EQ(lightFaces(&panel), QStringList());
    saveShot(&panel, "handoff-live-paste");
}

// The policy in force is the starter until a file is saved; the evaluator tries a call.
TEST_F(GalleryTest, PolicyLiveShowsTheStarterAndEvaluates) {
    OverbrowModel model;
    CaughtStore caught;
    OpenPanelView panel(model, caught);
    panel.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&panel, {560, 560}));
    model.setActiveTab(NotchTab::policy);
    auto *tab = qobject_cast<PolicyView *>(panel.page());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(eventually([&] { return tab->isVisible() && tab->loaded(); },
                           "the policy page, read from its file"));
    EXPECT_EQ(tab->loaded()->source, LocalPolicyStore::Source::starter);
    // The page lays out what it read on its next turn: a loaded machine can be a turn behind.
    EXPECT_TRUE(eventually(
        [&] {
            return shows(&panel, {"Policy", "Refresh", "Starter policy is effective",
                                  QString::fromStdString(LocalPaths::policyURL().string()),
                                  "Rules (first match wins)", "Protected paths", "Live evaluator",
                                  "Edit policy\u2026"});
        },
        "the starter policy's page"));
    tab->commandField()->setText(QStringLiteral("git push origin main --force"));
    EXPECT_TRUE(
        reads(&panel, {"Policy source", "starter (no policy.json yet)", "verdict: block",
                       "rule no-force-push \u2014 No force pushes", "tool", "command", "files"}));
    ASSERT_TRUE(eventually([&] { return !panel.isAnimating(); }, "the page's fade to end"));
    saveShot(&panel, "policy-live");

    // The evaluator's fields and the editor, with its bar, keep the panel's face; the verdict
    // row under the fields is in view whole, above the footer.
    scrollTo(tab->verdictChip());
    EXPECT_TRUE(wholeInView(tab->filesField()));
    EXPECT_TRUE(wholeInView(tab->verdictChip()));
    EXPECT_TRUE(wholeInView(tab->verdictText()));
    EXPECT_EQ(lightFaces(&panel), QStringList());
    saveShot(&panel, "policy-live-evaluator");
    tab->openEditor();
    ASSERT_TRUE(eventually([&] { return !tab->isExpanding() && tab->editor()->isVisible(); },
                           "the editor to open"));
    scrollTo(tab->editor());
    EXPECT_EQ(lightFaces(&panel), QStringList());
    saveShot(&panel, "policy-live-editor");
}
