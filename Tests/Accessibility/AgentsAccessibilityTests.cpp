// The Agents tab as a screen reader and a keyboard user meet it: the first-run card, the
// demonstration page, and live rows with a held request.

#include "AccessibilityAudit.h"
#include "Tabs/AgentsTestSupport.h"

#include "Overbrow/Intake/SessionGrant.h"
#include "Overbrow/Tabs/Agents/AgentsView.h"

#include <QApplication>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace agentstest;

namespace {

// Joins a list into one line per entry, as a std::string that gtest can stream behind a failed
// expectation. An empty list gives an empty string.
std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// The page in a scroll area, in an active window.
struct Window {
    QScrollArea area;
    // Belongs to `area` once setWidget takes it, so it goes with the area and must not be deleted
    // separately. The tests declare the rig before the window, so the view is destroyed while the
    // rig it was built on is still alive.
    AgentsView *view;
    explicit Window(PageRig &rig) : view(new AgentsView(rig.stores())) {
        area.setWidgetResizable(true);
        area.setWidget(view);
        // The test's own frame around the page: neither read nor a focus stop.
        area.setFocusPolicy(Qt::NoFocus);
        area.setAccessibleName(QStringLiteral("Agents"));
        // A fatal ASSERT_ cannot be used in a constructor, because it expands to a return. A
        // window that does not become active is therefore recorded as a failure and the test goes
        // on.
        EXPECT_TRUE(showActive(&area, {560, 2400}));
        settle();
    }
    // Calls settle() on both sides of refreshNow(), so the view refreshes after pending work and
    // the checks that follow see the outcome. Tests that start the sink or change the page call
    // this; the first-run and demo tests rely on the constructor's settle() alone.
    void refresh() {
        settle();
        view->refreshNow();
        settle();
    }
};

// Runs both audits even when the first one fails, since EXPECT does not leave the function.
// Comparing with an empty list and streaming the entries puts each faulty element on its own line
// of the output. Callers pass the page and not the scroll area, so the frame around it is not
// judged.
void expectClean(QWidget *root) {
    const QStringList problems = a11ytest::problems(root);
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    const QStringList rings = a11ytest::focusRingProblems(root);
    EXPECT_EQ(rings, QStringList()) << lines(rings);
}

TEST(AgentsAccessibility, TheFirstRunCardIsNamedAndReached) {
    PageRig rig;
    Window window(rig);
    expectClean(window.view);
    // The whole list is compared, so an extra radio button or a different order fails as well as a
    // missing one. The push buttons further down are only looked up by name, so others may stand
    // beside them.
    EXPECT_EQ(a11ytest::namesWithRole(&window.area, QAccessible::RadioButton),
              (QStringList{"Claude Code", "Codex"}));
    EXPECT_EQ(a11ytest::namesWithRole(&window.area, QAccessible::CheckBox),
              QStringList{"Run at login"});
    const QStringList buttons = a11ytest::namesWithRole(&window.area, QAccessible::PushButton);
    for (const char *name : {"Sink off", "Desktop bridge idle — no sessions bridged yet",
                             "Hand off", "Hooks off", "Journal title", "Start sink",
                             "Install hooks for Claude Code", "Remove hooks for Claude Code"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(name))) << name << "\n" << lines(buttons);
    EXPECT_NE(a11ytest::find(&window.area, "Detected agents").iface, nullptr);
    const QList<QWidget *> stops = a11ytest::focusStops(window.view);
    // Must be fatal: stops.first() below is not valid on an empty list.
    ASSERT_FALSE(stops.isEmpty());
    const QStringList order = a11ytest::tabOrder(&window.area, stops.first());
    // These names only have to occur somewhere on Tab's way round; the sequence written here is
    // not compared. Order is judged by readingOrderProblems below, from where the stops lie on the
    // screen.
    for (const char *name : {"Hand off", "Hooks off", "Journal title",
                             "Install hooks for Claude Code", "Run at login", "Target session"})
        EXPECT_TRUE(order.contains(QString::fromUtf8(name))) << name << "\n" << lines(order);
    const QStringList reading = a11ytest::readingOrderProblems(&window.area);
    EXPECT_EQ(reading, QStringList()) << lines(reading);
}

// The installer over a listening sink: one row of controls per agent, reached by the keyboard.
TEST(AgentsAccessibility, TheInstallerAboveThePageIsNamedAndReached) {
    PageRig rig;
    // The sink has to be listening before the window is built, as this test is about the page in
    // that state. If listening fails, the assertion ends the test instead of auditing a different
    // page.
    ASSERT_TRUE(rig.listen());
    Window window(rig);
    window.refresh();
    const a11ytest::Element open = a11ytest::find(&window.area, "Open the hook installer");
    ASSERT_NE(open.iface, nullptr);
    // Both this pointer and the interface above are dereferenced by the press that follows, so
    // each is asserted and not merely expected.
    ASSERT_NE(open.iface->actionInterface(), nullptr);
    // A reader's press clicks the button a moment later, as a pointer's would.
    open.iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press returns before the click has happened, so the expanded state is polled for.
    // Reading it at once could still find the installer closed, and the names below would then be
    // missing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.view->installerExpanded(); }));
    window.refresh();
    expectClean(window.view);
    const QStringList buttons = a11ytest::namesWithRole(&window.area, QAccessible::PushButton);
    const QList<QWidget *> stops = a11ytest::focusStops(window.view);
    ASSERT_FALSE(stops.isEmpty());
    const QStringList order = a11ytest::tabOrder(&window.area, stops.first());
    // Each name is looked up twice: among the push buttons, which shows it is read with the right
    // role, and on the Tab path, which shows the keyboard gets there. A button that takes no focus
    // would pass the first check and fail the second.
    for (const char *name : {"Install hooks for Claude Code", "Remove hooks for Claude Code",
                             "Install hooks for Codex", "Remove hooks for Codex"}) {
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(name))) << name << "\n" << lines(buttons);
        EXPECT_TRUE(order.contains(QString::fromUtf8(name))) << name << "\n" << lines(order);
    }
    const QStringList reading = a11ytest::readingOrderProblems(&window.area);
    EXPECT_EQ(reading, QStringList()) << lines(reading);
}

TEST(AgentsAccessibility, TheDemoPageReadsItsPickerAsAGroupOfTwo) {
    PageRig rig;
    // Stored before the window is built, so that the view starts in this mode. The assertion on
    // source() confirms it, because the checks below mean nothing on a live page.
    rig.defaults.setString(QStringLiteral("tarnwick.shell.agents.mode"), QStringLiteral("demo"));
    Window window(rig);
    ASSERT_EQ(window.view->source(), AgentsView::FeedSource::demo);
    expectClean(window.view);
    const a11ytest::Element group = a11ytest::find(&window.area, "Feed source");
    ASSERT_NE(group.iface, nullptr);
    EXPECT_EQ(group.role, QAccessible::Grouping);
    // The picker's two segments are read as radio buttons inside the group. The exact comparison
    // also shows that no other radio button is on the demo page, such as the agent choices of the
    // first-run card.
    EXPECT_EQ(a11ytest::namesWithRole(&window.area, QAccessible::RadioButton),
              (QStringList{"DEMO", "LIVE"}));
    EXPECT_NE(a11ytest::find(&window.area, "Demo data").iface, nullptr);
    // The demo rows open nothing, so they take no focus; their chevrons are dimmed.
    for (QWidget *stop : a11ytest::focusStops(&window.area))
        EXPECT_NE(stop->accessibleName(), QStringLiteral("Open focused view"));
}

TEST(AgentsAccessibility, LiveRowsWithAHeldRequest) {
    PageRig rig;
    rig.policy = intaketest::policyGiving(tarnwick::PolicyEffect::ask, "r1");
    ASSERT_TRUE(rig.listen());
    // Used twice: the request is held under this key, and the last check expects the pressed row
    // to open exactly this session.
    const RegistrySessionKey key{"claude-code", 4103, "ttys003"};
    rig.event({"codex", 4102, "ttys002"}, "UserPromptSubmit");
    ASSERT_TRUE(rig.hold("git status", key));
    Window window(rig);
    window.refresh();
    expectClean(window.view);
    // The codex event is sent first, yet the claude-code row with the held request is expected on
    // top, so the rows are not in order of arrival.
    EXPECT_EQ(a11ytest::namesWithRole(&window.area, QAccessible::ListItem),
              (QStringList{"claude-code: ttys003", "codex: ttys002"}));
    const QStringList buttons = a11ytest::namesWithRole(&window.area, QAccessible::PushButton);
    for (const char *name : {"Approve once", "Always: this command (session)", "Deny",
                             "Open focused view", "Target session", "Steer", "Queue"})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(name))) << name << "\n" << lines(buttons);
    EXPECT_TRUE(a11ytest::namesWithRole(&window.area, QAccessible::EditableText)
                    .contains(QStringLiteral("Deny reason (optional)")));
    // The keys are the window's; there is no hidden button for Y in the tree.
    EXPECT_EQ(a11ytest::find(&window.area, "Approve once (Y)").iface, nullptr);
    // The expected name joins the heading, the rule and the scope note, so finding it proves that
    // a reader gets all three from a single element. The note is taken from SessionGrant, which
    // keeps the test in step with its wording.
    const a11ytest::Element rule =
        a11ytest::find(&window.area, QStringLiteral("SESSION RULE — exactly what \"Always\" would "
                                                    "send Bash(git status) ") +
                                         QString::fromUtf8(SessionGrant::scopeNote.data()));
    EXPECT_NE(rule.iface, nullptr) << "the session rule reads as one text";
    // A row is pressed as a whole: its list item opens the session.
    const a11ytest::Element row = a11ytest::find(&window.area, "claude-code: ttys003");
    ASSERT_NE(row.iface, nullptr);
    ASSERT_NE(row.iface->actionInterface(), nullptr);
    // Unlike the installer button above, the outcome is read straight after this call without
    // waiting, so the row has to open its session within the press itself.
    row.iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Comparing with an engaged optional fails both when nothing was opened and when a different
    // session was.
    EXPECT_EQ(rig.store.sessionDetail(), std::optional(key));
}

} // namespace
