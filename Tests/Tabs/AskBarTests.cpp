// The follow-up bar over a real prompt queue: its target, the draft, the queue rows and their
// states, the 50-pending cap, and the demonstration twin.

#include "Tabs/AgentsTestSupport.h"

#include "Overbrow/Design/LookAskBar.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/DemoAskBarSection.h"
#include "Overbrow/Tabs/Agents/LiveAskBarSection.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace agentstest;
using State = RegistrySession::State;

namespace {

// The pid also supplies the terminal name and the times: pid 2 gives "ttys2" and at(2), so
// sessions with different pids differ in all of these. Without a sessionID the key holds agent,
// pid and terminal only.
RegistrySession session(const std::string &agent, std::uint32_t pid, State state,
                        std::optional<std::string> sessionID = std::nullopt) {
    return RegistrySession::make({agent, pid, "ttys" + std::to_string(pid)}, state, at(pid),
                                 tarnwick::HookEventKind::stop, std::move(sessionID), at(pid),
                                 std::nullopt, std::nullopt, true);
}

QString key(const RegistrySession &s) {
    return QString::fromStdString(s.key.pickerKey());
}

// Member order matters: members are destroyed in reverse, so the section goes before the queue it
// works on, and the queue before the folder that holds its ledger. The section sits in a
// unique_ptr so that a test can hand it over to a Qt parent.
struct Bar {
    testsupport::TempDir folder;
    PromptQueue queue{folder.path().string(), (folder.path() / "ledger").string()};
    std::unique_ptr<LiveAskBarSection> bar;

    explicit Bar(std::vector<RegistrySession> sessions)
        : bar(std::make_unique<LiveAskBarSection>(std::move(sessions), queue)) {}
    // Returns the chip texts from the top row down. It settles first, so that rows changed by the
    // last action are read in their new state. isVisibleTo asks only about the path up to the
    // rows' container, so this works whether or not the window is on screen.
    QStringList chips() const {
        settle();
        QStringList texts;
        for (auto *chip : bar->queueRows()->findChildren<StateChip *>())
            if (chip->isVisibleTo(bar->queueRows()))
                texts << chip->text();
        return texts;
    }
};

// The finished session stands first in the list and the working one second, so a bar that simply
// took the first session would fail the "nothing picked" case. A key that matches a listed session
// wins over this fallback, even when that session is finished.
TEST(LiveAskBar, TheTargetFallsBackToTheFirstUnfinishedSession) {
    const RegistrySession a = session("codex", 1, State::finished);
    const RegistrySession b = session("claude-code", 2, State::working);
    struct Case {
        const char *name;
        std::vector<RegistrySession> sessions;
        QString targetKey;
        std::optional<RegistrySession> target;
    } cases[] = {
        {"no sessions", {}, {}, std::nullopt},
        {"nothing picked", {a, b}, {}, b},
        {"all finished", {a}, {}, a},
        {"a finished pick stays", {a, b}, key(a), a},
        // The picked session left the list: nothing is queued until the user picks again.
        {"the pick left", {a, b}, QStringLiteral("pi|9|ttys9"), std::nullopt},
    };
    for (const Case &c : cases) {
        // Each case gets a new bar, so no pick carries over. The bar is not shown here: target()
        // has to work out its answer without the alignment that showing brings.
        Bar bar(c.sessions);
        bar.bar->setTargetKey(c.targetKey);
        EXPECT_EQ(bar.bar->target(), c.target) << c.name;
    }
}

TEST(LiveAskBar, ComingOnScreenAlignsTheTarget) {
    const RegistrySession a = session("codex", 1, State::finished);
    const RegistrySession b = session("claude-code", 2, State::working);
    Bar bar({a, b});
    // Showing writes the fallback into targetKey itself, so the picker and the stored key agree
    // before the user picks anything.
    bar.bar->show();
    EXPECT_EQ(bar.bar->targetKey(), key(b));
    EXPECT_EQ(bar.bar->picker()->currentText(),
              QStringLiteral("to: ") + QString::fromStdString(b.title()));
    Bar empty({});
    empty.bar->show();
    EXPECT_EQ(empty.bar->targetKey(), QString());
    EXPECT_EQ(empty.bar->picker()->count(), 0);
    empty.bar->setDraft(QStringLiteral("go on"));
    EXPECT_FALSE(empty.bar->queueButton()->isEnabled());
    // Return reaches the section through this signal and not through the button, so a disabled
    // button does not stop it. The handler needs its own check for a target, and must leave the
    // draft in place when there is none.
    emit empty.bar->askBar()->returnPressed();
    EXPECT_EQ(empty.bar->draft(), QStringLiteral("go on"));
    EXPECT_TRUE(empty.queue.entries().empty());
}

// One session has an id and the other has none, which covers both forms of the key that is pinned
// to a queued prompt.
TEST(LiveAskBar, QueuesTheTrimmedDraftPinnedToTheTarget) {
    const RegistrySession b = session("claude-code", 2, State::working, "sess-2");
    const RegistrySession c = session("codex", 3, State::working);
    Bar bar({b, c});
    bar.bar->show();
    // A draft of white space alone counts as empty, although a target is there.
    bar.bar->setDraft(QStringLiteral(" \n "));
    EXPECT_FALSE(bar.bar->steerButton()->isEnabled());
    bar.bar->setDraft(QStringLiteral("  run the tests \n"));
    ASSERT_TRUE(bar.bar->queueButton()->isEnabled());
    bar.bar->queueButton()->click();
    // The ASSERT guards the index below: with an empty queue, entries()[0] would read past the
    // end.
    ASSERT_EQ(bar.queue.entries().size(), 1u);
    EXPECT_EQ(bar.queue.entries()[0].prompt, "run the tests");
    EXPECT_EQ(bar.queue.entries()[0].session,
              std::optional(SessionKey{"claude-code", "sess-2", 2, "ttys2"}));
    EXPECT_EQ(bar.bar->draft(), QString());

    // A target without a session id pins agent, pid and terminal only; Return queues too.
    bar.bar->setTargetKey(key(c));
    bar.bar->setDraft(QStringLiteral("and lint"));
    emit bar.bar->askBar()->returnPressed();
    ASSERT_EQ(bar.queue.entries().size(), 2u);
    // entries() runs from oldest to newest, so the second prompt is at index 1, while the rows
    // show the newest on top.
    EXPECT_EQ(bar.queue.entries()[1].session,
              std::optional(SessionKey{"codex", std::nullopt, 3, "ttys3"}));
    EXPECT_EQ(bar.chips(), (QStringList{QStringLiteral(u"pending — sends on Stop"),
                                        QStringLiteral(u"pending — sends on Stop")}));
    // Collects the buttons afresh on each call, because a cancel changes which of them are
    // visible. The result is in row order, so front() belongs to the newest prompt.
    const auto cancels = [&] {
        settle();
        QList<PillButton *> shown;
        for (auto *button : bar.bar->queueRows()->findChildren<PillButton *>())
            if (button->isVisibleTo(bar.bar->queueRows()))
                shown << button;
        return shown;
    };
    EXPECT_EQ(cancels().size(), 2);

    // Cancel keeps the row, marked cancelled, without its button.
    cancels().front()->click();
    settle();
    EXPECT_EQ(bar.chips().front(), QStringLiteral("cancelled"));
    EXPECT_EQ(cancels().size(), 1);

    // The picked session leaves: nothing goes elsewhere, and the draft stays.
    bar.bar->setSessions({b});
    bar.bar->setDraft(QStringLiteral("keep me"));
    EXPECT_FALSE(bar.bar->queueButton()->isEnabled());
    emit bar.bar->askBar()->returnPressed();
    // The count of 2 includes the cancelled entry, which stays in the queue's list.
    EXPECT_EQ(bar.queue.entries().size(), 2u);
    EXPECT_EQ(bar.bar->draft(), QStringLiteral("keep me"));
}

TEST(LiveAskBar, AtTheCapTheOldestPendingIsCancelledAndTheErrorShows) {
    const RegistrySession b = session("claude-code", 2, State::working);
    Bar bar({b});
    bar.bar->show();
    // Fills the queue directly and not through the bar, so the rows also have to follow prompts
    // that were queued elsewhere.
    for (int i = 0; i < int(PromptQueue::pendingCap); ++i)
        ASSERT_TRUE(bar.queue.queue("claude-code", "p" + std::to_string(i)));
    bar.bar->setDraft(QStringLiteral("one more"));
    bar.bar->queueButton()->click();
    settle();
    const QStringList chips = bar.chips();
    // 50 pending prompts and one more give 51 rows, because the one that is pushed out stays
    // listed as cancelled. The pending count is then 50 - 1 + 1 = 50, the cap again.
    ASSERT_EQ(chips.size(), 51);
    EXPECT_EQ(chips.front(), QStringLiteral(u"pending — sends on Stop")) << "the newest on top";
    EXPECT_EQ(chips.back(), QStringLiteral("cancelled")) << "the oldest pending was cancelled";
    EXPECT_EQ(bar.queue.pendingCount(), PromptQueue::pendingCap);
    // The new prompt is queued and an error is set all the same: it tells the user that an older
    // prompt was dropped. The ASSERT also protects the dereference in the search below.
    ASSERT_TRUE(bar.queue.lastError());
    const auto errors = bar.bar->findChildren<SelectableLabel *>();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](SelectableLabel *l) {
        return !l->isHidden() && l->fullText() == QString::fromStdString(*bar.queue.lastError());
    }));
}

TEST(LiveAskBar, ASentFollowUpShowsItsTimeAndNoCancel) {
    PromptQueue::Entry entry;
    entry.state = PromptQueue::EntryState::sent;
    EXPECT_EQ(LiveAskBarSection::stateText(entry), QStringLiteral(u"sent —"));
    // Only the prefix is compared, and that the dash is gone, so the test does not fix how the
    // time is written.
    entry.sentAt = at(0);
    EXPECT_TRUE(LiveAskBarSection::stateText(entry).startsWith(QStringLiteral("sent ")));
    EXPECT_NE(LiveAskBarSection::stateText(entry), QStringLiteral(u"sent —"));
}

// The demonstration twin is built without sessions or a queue, so it has nothing to send to. Its
// steer button gives a reason in the tooltip, while the queue button has none.
TEST(DemoAskBar, TakesNoInputAndQueuesNothing) {
    DemoAskBarSection bar;
    EXPECT_FALSE(bar.askBar()->isEnabled());
    EXPECT_FALSE(bar.steerButton()->isEnabled());
    EXPECT_FALSE(bar.queueButton()->isEnabled());
    EXPECT_FALSE(bar.steerButton()->toolTip().isEmpty());
    EXPECT_TRUE(bar.queueButton()->toolTip().isEmpty());
}

TEST(LiveAskBar, ItsFieldShowsTheWholePlaceholderBesideALongTarget) {
    RegistrySession long_ = session("claude-code", 4102, State::working);
    long_.taskTitle = "Rework the release pipeline so that nightly builds publish their notes";
    Bar bar({long_});
    // The host is declared after the bar and so is destroyed first, which deletes the section
    // while its queue still exists.
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    column->addWidget(bar.bar.get());
    host.setFixedWidth(560);
    host.show();
    settle();
    QLineEdit *field = bar.bar->findChild<LookAskBar *>()->field();
    const QFontMetricsF metrics(field->font());
    // The long title goes into the target picker, which shares the width of 560 with the field.
    // The 4 extra pixels leave some room around the text. EXPECT lets the test go on after a
    // failure, so the release below is still reached.
    EXPECT_GE(field->width(), metrics.horizontalAdvance(field->placeholderText()) + 4)
        << "the placeholder is not cut";
    bar.bar.release(); // the host owns it now
}

} // namespace
