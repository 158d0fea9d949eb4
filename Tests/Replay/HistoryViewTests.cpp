// The session history view and the history integrity notice.

#include "Replay/ReplayTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookStatusLine.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/History/HistoryIntegrityNotice.h"
#include "Overbrow/Tabs/History/HistoryPieces.h"
#include "Overbrow/Tabs/History/SessionHistoryView.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace replaytest;
using tarnwick::HookEventKind;
using Kind = HistoryOutcome::Kind;
using State = RegistrySession::State;

namespace {

// These tests build the history view and the integrity notice from fixed data and read back their
// rows, chips, labels and accessible names. SessionHistoryView takes everything in its
// constructor, the current time included, so ages can be compared exactly. HistoryIntegrityNotice
// instead reads a store and shows a new report after refresh(). The helper here lists a row's chip
// texts in order, which shows both the event and the outcome of an entry.
QStringList chipTexts(QWidget *row) {
    QStringList texts;
    for (auto *chip : row->findChildren<HistoryChip *>())
        texts << chip->text();
    return texts;
}

} // namespace

TEST(SessionHistoryView, TimelineDecisionsAndTheirReadings) {
    const double now = 100000;
    // The ages cover three units: 45 seconds, 3600 seconds as 1h, and 90000 seconds, which is 25
    // hours and reads as 1d.
    const std::vector<HistoryEntry> entries{
        entry(now - 45, HookEventKind::preToolUse, "Bash", "git status"),
        entry(now - 3600, HookEventKind::permissionRequest, "", "rm -rf build",
              HistoryOutcome::of(Kind::denied)),
        entry(now - 90000, HookEventKind::stop, std::nullopt, "done",
              HistoryOutcome::unmodeled("allowed later")),
    };
    ApprovalReceiptRow receipt;
    receipt.decision = "deny";
    // A time that cannot be read must not break the row or leave out its age: the decision still
    // reads "1h ago", which is the age of its history entry.
    receipt.timestamp = "not a time";
    HistoryEntry stale = entry(now - 600, HookEventKind::permissionRequest, std::nullopt, "x",
                               HistoryOutcome::of(Kind::denied));
    const std::vector<DecisionRecord> decisions{{entries[1], receipt}, {stale, std::nullopt}};
    int backs = 0;
    SessionHistoryView view(
        session(codexKey, State::working, now), entries, decisions, [&] { ++backs; }, at(now));

    ASSERT_NE(view.backButton(), nullptr);
    EXPECT_EQ(view.backButton()->toolTip(), QStringLiteral("Back to the session list"));
    // The callback counts in a local variable that it captures by reference, so backs is declared
    // before the view.
    view.backButton()->click();
    EXPECT_EQ(backs, 1);
    auto *status = view.findChild<LookStatusLine *>();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isActive());
    EXPECT_EQ(status->text(), QStringLiteral(u"RUNNING · WORKING IN ITS TERMINAL"));

    ASSERT_EQ(view.timelineRows().size(), 3);
    EXPECT_EQ(view.timelineRows()[0]->accessibleName(), QStringLiteral("TOOL: Bash, 45s ago"));
    // This entry's tool name is empty and the next one has none; in both cases the event's own
    // word takes the tool's place.
    EXPECT_EQ(view.timelineRows()[1]->accessibleName(), QStringLiteral("ASKING: ASKING, 1h ago"));
    EXPECT_EQ(view.timelineRows()[2]->accessibleName(), QStringLiteral("STOP: STOP, 1d ago"));
    EXPECT_EQ(chipTexts(view.timelineRows()[0]), QStringList{QStringLiteral("TOOL")});
    EXPECT_EQ(chipTexts(view.timelineRows()[1]),
              (QStringList{QStringLiteral("ASKING"), QStringLiteral("DENIED")}));
    auto tinted = view.timelineRows()[2]->findChildren<HistoryChip *>();
    ASSERT_EQ(tinted.size(), 2);
    // An outcome the model does not know is still shown, in capitals, and here takes the colour of
    // a finished state.
    EXPECT_EQ(tinted[1]->text(), QStringLiteral("ALLOWED LATER"));
    EXPECT_EQ(tinted[1]->textColor(), Look::doneFill());
    // Dividers stand between rows, not after them: three timeline rows need two and two decisions
    // need one.
    EXPECT_EQ(view.findChildren<HairlineDivider *>().size(), 2 + 1);

    // The receipt's word passes unchanged; without a receipt the outcome's code does, and with
    // no outcome time the entry's own time gives the age.
    ASSERT_EQ(view.decisionRows().size(), 2);
    EXPECT_EQ(view.decisionRows()[0]->accessibleName(), QStringLiteral("deny: , 1h ago"));
    EXPECT_EQ(view.decisionRows()[1]->accessibleName(), QStringLiteral("denied: , 10m ago"));
    // The colour goes by the exact word, so "denied" from the outcome's code stays neutral.
    auto neutral = view.decisionRows()[1]->findChildren<HistoryChip *>();
    ASSERT_EQ(neutral.size(), 1);
    EXPECT_EQ(neutral[0]->textColor(), Look::textSecondary()) << "lower case is not DENIED";

    // The height comes from the size hint so that the picture holds the whole list.
    view.resize(520, view.sizeHint().height());
    replaytest::saveShot(&view, QStringLiteral("history-session"));
}

TEST(SessionHistoryView, NoEntriesShowTheEmptyStateWithoutDecisions) {
    const HistoryEntry decided =
        entry(10, HookEventKind::permissionRequest, "Bash", "x", HistoryOutcome::of(Kind::allowed));
    // An empty callback is passed for going back, and the view then makes no back button. A
    // decision is passed without entries to show that it alone does not bring up the decisions
    // part.
    SessionHistoryView view(session(codexKey, State::finished, 100), {}, {{decided, std::nullopt}},
                            {}, at(100));
    EXPECT_EQ(view.backButton(), nullptr);
    EXPECT_FALSE(view.findChild<LookStatusLine *>()->isActive());
    auto *empty = view.findChild<NoRecordedActivity *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->accessibleName(),
              QStringLiteral("NO RECORDED ACTIVITY. This session has no entries in the persisted "
                             "history (last 7 days)."));
    EXPECT_TRUE(view.decisionRows().isEmpty());
    // The heading must be gone too, not just the rows beneath it.
    QStringList texts;
    for (auto *label : view.findChildren<LookLabel *>())
        texts << label->text();
    EXPECT_FALSE(texts.contains(QStringLiteral("DECISIONS")));
}

TEST(HistoryIntegrityNotice, ShowsTheScrubNoticeOnlyWhenThereIsOne) {
    History history;
    HistoryIntegrityNotice notice(history.store);
    EXPECT_TRUE(notice.isHidden()) << "no scrub report yet";

    // A line that is not JSON cannot be redacted, so the scrub below has something to report. The
    // file has to be written before the scrub runs.
    history.dir.write("history/2025-03-10.jsonl", "not json\n");
    history.store.scrubStoredRows(at(0));
    ASSERT_TRUE(history.store.integrityNotice());
    // The notice was built before the report existed, so the test refreshes it before expecting
    // any text.
    notice.refresh();
    EXPECT_FALSE(notice.isHidden());
    EXPECT_EQ(notice.text(), QString::fromStdString(*history.store.integrityNotice()));
    EXPECT_TRUE(
        notice.text().startsWith(QStringLiteral("Older history that could not be redacted")));
    auto *label = notice.findChild<SelectableLabel *>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->color(), Look::waitFill());
    EXPECT_EQ(label->maximumLines(), 0);
}
