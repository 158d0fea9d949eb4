// The Replay tab over a notch store and a history store of its own: the list of live and
// stored sessions, opening one and stepping through its stored steps.

#include "Replay/ReplayTestSupport.h"

#include "Support/Wait.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Tabs/History/HistoryIntegrityNotice.h"
#include "Overbrow/Tabs/Replay/ReplaySessionBlock.h"
#include "Overbrow/Tabs/Replay/ReplayTabView.h"
#include "Overbrow/Tabs/SessionChromeRow.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace replaytest;
using tarnwick::HookEventKind;

namespace {

struct Tab {
    History history;
    AppStore store{AppStore::Parts{std::make_shared<HookSink>((history.dir / "hook.sock").string()),
                                   history.dir.path().string(),
                                   nullptr,
                                   nullptr,
                                   [this]() -> HistoryStore & { return history.store; },
                                   {}}};

    // A live row of the session as the sink hands it to the feed.
    void live(const RegistrySessionKey &key, const std::string &name = "UserPromptSubmit") {
        using tarnwick::JSONValue;
        const JSONValue event =
            JSONValue::object({{"hook_event_name", name}, {"session_id", key.agent}});
        store.hookFeed().ingest(
            HookFrame{HookEventSource{key.agent, key.pid, key.tty},
                      *tarnwick::HookEvent::parse(JSONValue::object({{"event", event}})),
                      event.canonical(),
                      {}});
    }
};

QStringList subtitles(const ReplayTabView &view) {
    QStringList texts;
    for (QAbstractButton *button : view.sessionButtons())
        texts << button->accessibleName();
    return texts;
}

QStringList titles(const ReplayTabView &view) {
    QStringList texts;
    if (const ReplaySessionBlock *block = view.openBlock())
        for (LookLabel *title : block->stepTitles())
            texts << title->text() + (title->color() == Look::textPrimary() ? "*" : "");
    return texts;
}

} // namespace

TEST(ReplayTab, NothingToReplay) {
    Tab tab;
    ReplayTabView view(tab.store, tab.history.store);
    EXPECT_EQ(view.header()->text(), QStringLiteral("0 sessions"));
    EXPECT_EQ(view.header()->toolTip(), ReplayTabView::headerHelp);
    EXPECT_TRUE(view.notice()->isHidden());
    auto labels = view.findChildren<LookLabel *>();
    const bool empty = std::any_of(labels.begin(), labels.end(), [&](LookLabel *label) {
        return label->text() == QStringLiteral("No sessions to replay.") &&
               label->isVisibleTo(&view);
    });
    EXPECT_TRUE(empty);
}

TEST(ReplayTab, ListsLiveAndStoredSessionsAndStepsThroughOne) {
    Tab tab;
    const RegistrySessionKey stored{"claude-code", 7, "ttys007"};
    const RegistrySessionKey bare{"pi", 8, "ttys008"};
    tab.history.add(100, HookEventKind::userPromptSubmit, std::nullopt, "Fix the build", stored);
    tab.history.add(110, HookEventKind::preToolUse, "Bash", "make", stored);
    tab.history.add(120, HookEventKind::stop, std::nullopt, "", stored);
    tab.history.add(90, HookEventKind::preToolUse, "Read", "notes", codexKey);
    tab.live(codexKey);
    tab.live(bare);
    ReplayTabView view(tab.store, tab.history.store);

    // The live sessions first (codex is both live and stored: listed once, live), then the
    // stored one.
    ASSERT_EQ(view.sessions().size(), 3u);
    EXPECT_EQ(view.header()->text(), QStringLiteral("3 sessions"));
    EXPECT_EQ(view.sessions()[2].key, stored);
    EXPECT_TRUE(view.sessions()[0].isLive);
    EXPECT_EQ(subtitles(view).mid(1),
              (QStringList{QStringLiteral("codex: ttys002, 1 stored step"),
                           QStringLiteral("Fix the build, 3 stored steps")}));
    EXPECT_TRUE(subtitles(view)[0].endsWith(QStringLiteral(", No stored steps")));

    // Opening shows every step, the last one current.
    view.sessionButtons()[2]->click();
    ASSERT_NE(view.openBlock(), nullptr);
    EXPECT_EQ(view.openBlock()->counter()->text(), QStringLiteral("3 of 3"));
    EXPECT_EQ(titles(view), (QStringList{"Fix the build", "make", "Step*"}));
    view.openBlock()->stepButton()->click();
    EXPECT_EQ(titles(view), QStringList{"Fix the build*"});
    EXPECT_EQ(view.openBlock()->counter()->text(), QStringLiteral("1 of 3"));
    view.step();
    view.step();
    EXPECT_EQ(view.openBlock()->counter()->text(), QStringLiteral("3 of 3"));
    view.step();
    EXPECT_EQ(view.openBlock()->counter()->text(), QStringLiteral("1 of 3"))
        << "wraps to the first";
    view.openBlock()->showAllButton()->click();
    EXPECT_EQ(view.openBlock()->counter()->text(), QStringLiteral("3 of 3"));
    view.step();

    // New entries stay hidden until Step or Show all.
    tab.history.add(130, HookEventKind::sessionEnd, std::nullopt, "bye", stored);
    view.refresh();
    EXPECT_EQ(view.openBlock()->counter()->text(), QStringLiteral("1 of 4"));
    EXPECT_EQ(titles(view), QStringList{"Fix the build*"});

    // Its row closes it; another row opens that one whole; one with nothing stored says so.
    view.sessionButtons()[2]->click();
    EXPECT_EQ(view.openBlock(), nullptr);
    EXPECT_EQ(view.revealed(), 1);
    view.sessionButtons()[1]->click();
    EXPECT_EQ(titles(view), QStringList{"notes*"});
    view.sessionButtons()[0]->click();
    ASSERT_NE(view.openBlock(), nullptr);
    EXPECT_EQ(view.openBlock()->stepButton(), nullptr);
    auto texts = view.openBlock()->findChildren<LookLabel *>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](LookLabel *l) {
        return l->text() == QStringLiteral("Nothing from this session is in the 7-day history.");
    }));
}

TEST(ReplayTab, FollowsTheFeedAndOpensOnReturn) {
    Tab tab;
    tab.history.add(100, HookEventKind::preToolUse, "Bash", "make", codexKey);
    tab.history.add(110, HookEventKind::postToolUse, "Bash", "make", codexKey);
    ReplayTabView view(tab.store, tab.history.store);
    view.resize(520, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.sessions().size(), 1u);
    QAbstractButton *row = view.sessionButtons()[0];

    // A new live session shows after the feed changed; the stored one keeps its row.
    tab.live({"grok", 3, "ttys003"});
    EXPECT_TRUE(testsupport::waitUntil([&] { return view.sessions().size() == 2; }));
    EXPECT_EQ(view.sessionButtons()[1], row);

    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_NE(view.openBlock(), nullptr);
    EXPECT_EQ(view.openBlock()->session().key, codexKey);
    QCoreApplication::processEvents();
    replaytest::saveShot(&view, QStringLiteral("replay-tab"));

    // A keyboard user presses Step again and again: the focus stays on it, so every press
    // steps (and none lands on the next control, such as another session's row).
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QAbstractButton *step = view.openBlock()->stepButton();
    step->setFocus(Qt::TabFocusReason);
    QTest::keyClick(step, Qt::Key_Space);
    EXPECT_EQ(view.openBlock()->counter()->text(), QStringLiteral("1 of 2"));
    QCoreApplication::processEvents();
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, view.openBlock()->stepButton());
    QTest::keyClick(focused, Qt::Key_Space);
    ASSERT_NE(view.openBlock(), nullptr);
    EXPECT_EQ(view.openBlock()->counter()->text(), QStringLiteral("2 of 2"));
}
