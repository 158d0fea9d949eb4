/*
 * Feeds hand-built workspace contexts and session lists to a WorkAlertWatch and checks which
 * alerts come out. The fixture gives the watch one callback that reads the active flag and one
 * that appends to delivered, so a test steers and observes it through those two members. The watch
 * judges a call against what earlier calls showed it, so the order of the note calls is part of
 * what a test checks.
 */
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkAlertWatch.h"
#include "Overbrow/Workspace/TarnwickRecords.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"
#include "Support/Printers.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

struct Delivery {
    WorkAlertKind kind;
    QStringList names;
    // Compares names in order as well as kind, which the list comparisons in the expectations rely
    // on.
    bool operator==(const Delivery &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Delivery.
void PrintTo(const Delivery &d, std::ostream *os) {
    testsupport::Fields(os, "Delivery")("kind", d.kind)("names", d.names);
}

TarnwickWorkspaceContext context(const char *workspace, QList<const char *> ids,
                                 bool complete = true) {
    TarnwickWorkspaceContext c;
    c.workspace.id = QString::fromLatin1(workspace);
    c.workspace.name = QStringLiteral("W");
    // The summary is built from the id, so item "d" is expected in an alert as "Summary d".
    for (const char *id : ids)
        c.needsYou.append(
            {QString::fromLatin1(id), "k", QStringLiteral("Summary ") + id, "open", "r"});
    c.attentionComplete = complete;
    return c;
}

TarnwickAgentSession session(const char *id, const char *name, const char *state) {
    TarnwickAgentSession s;
    s.id = id;
    s.workspaceId = "w";
    s.agentDisplayName = name;
    s.harness = "codex";
    s.state = state;
    s.expiresAt = QStringLiteral("2030-01-01T00:00:00Z");
    return s;
}

class WorkAlertWatchTest : public ::testing::Test {
protected:
    WorkAlertWatchTest()
        : defaults(QString::fromStdString((dir.path() / "defaults.json").string())),
          watch(
              defaults, [this] { return active; },
              [this](WorkAlertKind kind, const QStringList &names) {
                  delivered.append({kind, names});
              }) {
        // Fixed well before the 2030 expiry that session() sets, so the result does not depend on
        // the real date.
        watch.setClock([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC); });
    }

    // Declaration order matters: defaults takes its path from dir, and watch uses defaults, active
    // and delivered, so it is built last and destroyed first.
    testsupport::TempDir dir;
    UserDefaults defaults;
    bool active = false;
    QList<Delivery> delivered;
    WorkAlertWatch watch;
};

TEST_F(WorkAlertWatchTest, FirstContextOnlyPrimes) {
    watch.noteContext(context("w", {"a", "b", "c"}));
    EXPECT_TRUE(delivered.isEmpty());
    watch.noteContext(context("w", {"a", "b", "c", "d"}));
    EXPECT_EQ(delivered, (QList<Delivery>{{WorkAlertKind::needsYou, {"Summary d"}}}));
}

TEST_F(WorkAlertWatchTest, ItemsSeenWhileActiveNeverAlertLater) {
    watch.noteContext(context("w", {"a"}));
    active = true;
    // Item b becomes known here without an alert, so the same list is no news once active is
    // false.
    watch.noteContext(context("w", {"a", "b"}));
    active = false;
    watch.noteContext(context("w", {"a", "b"}));
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(WorkAlertWatchTest, IncompleteListsChangeNothing) {
    watch.noteContext(context("w", {"a"}));
    // Had this partial list made b known, the complete one below would deliver nothing.
    watch.noteContext(context("w", {"a", "b"}, false));
    EXPECT_TRUE(delivered.isEmpty());
    watch.noteContext(context("w", {"a", "b"}));
    EXPECT_EQ(delivered, (QList<Delivery>{{WorkAlertKind::needsYou, {"Summary b"}}}));
}

TEST_F(WorkAlertWatchTest, AnotherWorkspacePrimesAfreshAndReturningItemsAlertAgain) {
    watch.noteContext(context("w", {"a"}));
    watch.noteContext(context("v", {"x", "y"}));
    EXPECT_TRUE(delivered.isEmpty());
    // Leaving x out of a complete list forgets it, so its return in the next call counts as new.
    watch.noteContext(context("v", {"y"}));
    watch.noteContext(context("v", {"x", "y"}));
    EXPECT_EQ(delivered, (QList<Delivery>{{WorkAlertKind::needsYou, {"Summary x"}}}));
    watch.noteContext(std::nullopt);
    EXPECT_EQ(delivered.size(), 1);
}

TEST_F(WorkAlertWatchTest, SwitchOffStillKeepsTheKnownSet) {
    defaults.setBool(QStringLiteral("tarnwick.desktop.alertNeedsYou"), false);
    watch.noteContext(context("w", {"a"}));
    // With the switch off b is still recorded, so switching on later does not bring up old items.
    watch.noteContext(context("w", {"a", "b"}));
    EXPECT_TRUE(delivered.isEmpty());
    defaults.setBool(QStringLiteral("tarnwick.desktop.alertNeedsYou"), true);
    watch.noteContext(context("w", {"a", "b"}));
    EXPECT_TRUE(delivered.isEmpty());
}

TEST_F(WorkAlertWatchTest, SessionsThatFinishOrAreInterrupted) {
    watch.noteSessions({session("1", "Codex", "running"), session("2", "Claude", "running")});
    EXPECT_TRUE(delivered.isEmpty());
    watch.noteSessions({session("1", "Codex", "exited"), session("2", "Claude", "failed")});
    EXPECT_EQ(delivered, (QList<Delivery>{{WorkAlertKind::finished, {"Codex"}},
                                          {WorkAlertKind::interrupted, {"Claude"}}}));
    defaults.setBool(QStringLiteral("tarnwick.desktop.alertAgents"), false);
    delivered.clear();
    // Session 3 is shown running first, so its exit is the same change that alerted for session 1
    // and the silence comes from the switch.
    watch.noteSessions({session("3", "Pi", "running")});
    watch.noteSessions({session("3", "Pi", "exited")});
    EXPECT_TRUE(delivered.isEmpty());
}

TEST(WorkAlerts, Switches) {
    testsupport::TempDir dir;
    UserDefaults defaults(QString::fromStdString((dir.path() / "d.json").string()));
    EXPECT_TRUE(WorkAlerts::isEnabled(WorkAlertKind::interrupted, defaults));
    // A stored text is not a boolean, so the alert stays on, as it does when the key is absent.
    defaults.setString(QStringLiteral("tarnwick.desktop.alertInterrupted"), QStringLiteral("no"));
    EXPECT_TRUE(WorkAlerts::isEnabled(WorkAlertKind::interrupted, defaults));
    defaults.setBool(QStringLiteral("tarnwick.desktop.alertInterrupted"), false);
    EXPECT_FALSE(WorkAlerts::isEnabled(WorkAlertKind::interrupted, defaults));
}

} // namespace
