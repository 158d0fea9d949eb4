// The pure rules of the replay: the focused page's segments, rows and pinned follow-ups, the
// track's geometry, the lap, the stored steps, the history wording and the Replay tab's list.

#include "Replay/ReplayTestSupport.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Tabs/Focused/FocusedSessionModel.h"
#include "Overbrow/Tabs/Focused/LapModel.h"
#include "Overbrow/Tabs/Focused/ReplayRowView.h"
#include "Overbrow/Tabs/Focused/ReplayTrackModel.h"
#include "Overbrow/Tabs/History/SessionHistoryModel.h"
#include "Overbrow/Tabs/Replay/ReplayBoard.h"
#include "Overbrow/Tabs/Replay/ReplayTabView.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace overbrow;
using namespace replaytest;
using tarnwick::HookEventKind;
using Kind = HistoryOutcome::Kind;
using State = RegistrySession::State;

TEST(FocusedSessionModel, SegmentsReadOnlyTheirExactRawValues) {
    using FocusedSessionModel::Segment;
    // The order is part of the comparison, so moving a segment in the list fails here even if the
    // set stays the same.
    EXPECT_EQ(FocusedSessionModel::allSegments,
              (std::array{Segment::review, Segment::steering, Segment::replay}));
    // The round trip also proves the raw values distinct: if two segments shared one, the lookup
    // could return only one of them and the other would fail.
    for (Segment s : FocusedSessionModel::allSegments)
        EXPECT_EQ(FocusedSessionModel::segment(FocusedSessionModel::rawValue(s)), s);
    // The lookup neither folds case nor trims, so a capital letter or a trailing space gives no
    // segment instead of a near match.
    EXPECT_EQ(FocusedSessionModel::segment(u"Review"), std::nullopt);
    EXPECT_EQ(FocusedSessionModel::segment(u"replay "), std::nullopt);
}

TEST(FocusedSessionModel, StepsWinOverHistoryAndRowsKeepTheirOrder) {
    const std::vector<HistoryEntry> history{entry(10, HookEventKind::sessionStart),
                                            entry(20, HookEventKind::preToolUse, "Bash")};
    // The times 30, 5, 40 and the numbers 2, 1, 3 are both out of order, so a sort by either would
    // move the second step to the front and fail below.
    const std::vector<SessionStep> steps{step(30, 2, "Read"), step(5, 1, "Bash"),
                                         step(40, 3, "Edit")};
    EXPECT_TRUE(FocusedSessionModel::replayRows({}, {}).empty());

    const auto fromSteps = FocusedSessionModel::replayRows(steps, history);
    ASSERT_EQ(fromSteps.size(), 3u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ASSERT_TRUE(fromSteps[i].isStep());
        EXPECT_EQ(*fromSteps[i].step(), steps[i]) << "no sorting here";
    }
    // History entries become rows only when there are no steps at all; the two sources are not
    // mixed.
    const auto fromHistory = FocusedSessionModel::replayRows({}, history);
    ASSERT_EQ(fromHistory.size(), 2u);
    EXPECT_EQ(fromHistory[1].id(), history[1].id);

    // A step and an entry sharing an id are still two different rows.
    SessionStep twin = steps[0];
    twin.entryId = history[0].id;
    // Equality looks beyond the id at what the row holds, so code that keys rows on id() alone
    // would take these two for one.
    const FocusedSessionModel::ReplayRow stepRow{twin}, entryRow{history[0]};
    EXPECT_EQ(stepRow.id(), entryRow.id());
    EXPECT_NE(stepRow, entryRow);
}

TEST(FocusedSessionModel, PinsMatchWithMissingPartsAsWildcards) {
    using EntryState = PromptQueue::EntryState;
    const SessionKey pin{"codex", "s-1", 4102, "ttys002"};
    // Same process and terminal as the pin above but no session id, so an entry from session s-9
    // still matches it.
    const SessionKey pinWithoutID{"codex", std::nullopt, 4102, "ttys002"};
    struct Case {
        std::optional<SessionKey> key;
        SessionKey pin;
        bool pinned;
    } cases[] = {
        {std::nullopt, pin, false},                                        // no key never pins
        {SessionKey{"codex", "s-1", 4102, "ttys002"}, pin, true},          // the full identity
        {SessionKey{"codex", "s-9", 4102, "ttys002"}, pinWithoutID, true}, // the pin lacks an id
        {SessionKey{"codex", std::nullopt, std::nullopt, std::nullopt}, pin, true}, // agent only
        {SessionKey{"codex", "s-1", 4103, "ttys002"}, pin, false}, // another process
        {SessionKey{"codex", "s-1", 4102, "ttys009"}, pin, false}, // another terminal
        {SessionKey{"Codex", "s-1", 4102, "ttys002"}, pin, false}, // case counts
    };
    for (const Case &c : cases) {
        PromptQueue::Entry entry;
        entry.id = QUuid::createUuid();
        // The agent on the entry itself stays "codex" throughout, so the cases without a key and
        // with "Codex" show that the match reads the session key and does not fall back to this
        // field.
        entry.agent = "codex";
        entry.session = c.key;
        EXPECT_EQ(FocusedSessionModel::isPinned(entry, c.pin), c.pinned)
            << (c.key ? c.key->json().canonical() : std::string("no key"));
    }

    // Every state is listed; only a pending one counts as queued.
    std::vector<PromptQueue::Entry> entries(3);
    // The pending state comes last so that pop_back below removes just that entry and leaves the
    // sent and cancelled ones.
    const EntryState states[] = {EntryState::sent, EntryState::cancelled, EntryState::pending};
    for (int i = 0; i < 3; ++i) {
        entries[std::size_t(i)].session = pin;
        entries[std::size_t(i)].state = states[i];
        entries[std::size_t(i)].prompt = std::to_string(i);
    }
    // Sent and cancelled prompts stay in the list, so its size says nothing about whether
    // something is still waiting.
    EXPECT_EQ(FocusedSessionModel::pinnedPrompts(entries, pin).size(), 3u);
    EXPECT_TRUE(FocusedSessionModel::hasPendingPinnedPrompt(entries, pin));
    entries.pop_back();
    EXPECT_FALSE(FocusedSessionModel::hasPendingPinnedPrompt(entries, pin));
    EXPECT_FALSE(FocusedSessionModel::hasPendingPinnedPrompt({}, pin));
}

TEST(ReplayTrackModel, MarkersPlayheadAndHits) {
    using namespace ReplayTrackModel;
    // Two 8 point insets need 16 points, so a width of 15.9 yields no markers rather than
    // overlapping or negative positions. No rows and a NaN width give none either.
    EXPECT_TRUE(markerCenters(10, 15.9).empty());
    EXPECT_TRUE(markerCenters(0, 200).empty());
    EXPECT_TRUE(markerCenters(3, std::nan("")).empty());
    // A lone marker sits in the middle, 200 / 2 = 100, not at the left inset.
    EXPECT_EQ(markerCenters(1, 200), std::vector<double>{100});
    // The outer markers stand 8 points from the edges and the rest share the space evenly: (116 -
    // 16) / 2 = 50 apart, hence 8, 58 and 108.
    EXPECT_EQ(markerCenters(3, 116), (std::vector<double>{8, 58, 108}));
    // Index 7 of 5 rows is clamped to the last, whose marker is at 116 - 8 = 108; a negative index
    // is clamped to the first, at 8.
    EXPECT_EQ(playheadX(7, 5, 116), std::optional(108.0)) << "past the end stands on the last";
    EXPECT_EQ(playheadX(-3, 5, 116), std::optional(8.0));
    EXPECT_EQ(playheadX(0, 10, 15.9), std::nullopt);
    EXPECT_EQ(playheadX(0, 0, 200), std::nullopt);

    // A hit needs the nearest marker within 14 points, the limit included: with one marker at 100,
    // both 86 and 114 hit while 85.9 misses. On a width of 36 the three markers stand at 8, 18 and
    // 28, so 13 is a tie and 27 goes to the last.
    struct Hit {
        double x;
        int count;
        double width;
        std::optional<int> index;
    } hits[] = {
        {86, 1, 200, 0},
        {114, 1, 200, 0},
        {85.9, 1, 200, std::nullopt},
        {33, 3, 116, std::nullopt}, // 25 points from two markers
        {13, 3, 36, 0},             // 5 points from two markers: the lower wins
        {27, 3, 36, 2},
        {5, 10, 15.9, std::nullopt},
        {100, 0, 200, std::nullopt},
    };
    for (const Hit &h : hits)
        EXPECT_EQ(index(h.x, h.count, h.width), h.index)
            << h.x << " on " << h.count << " rows of " << h.width;
}

TEST(LapModel, CountsSpanAndActiveTime) {
    // Without steps there is no start or end to report, so the result is no lap rather than one
    // filled with zeros.
    EXPECT_EQ(LapModel::lap(QStringLiteral("t"), {}, 0), std::nullopt);

    // The last argument is the outcome count, which is passed through and not derived from the
    // steps.
    const auto one = LapModel::lap(QStringLiteral("one"), {step(100, 1, "Read")}, 2);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->stepCount, 1);
    EXPECT_EQ(one->startedAt, one->endedAt);
    EXPECT_EQ(LapModel::spanText(one->startedAt, one->endedAt), QStringLiteral("0s"));
    // One step leaves no gap to measure, so the active time is missing, not zero.
    EXPECT_EQ(one->agentActiveTime, std::nullopt);
    EXPECT_EQ(one->outcomeCount, 2);

    // Given out of order, sorted by time then number; "read" and "bash" are other tools.
    const std::vector<SessionStep> steps{step(400, 4, "Edit"), step(100, 2, "Bash"),
                                         step(100, 1, "Grep"), step(220, 3, "read"),
                                         step(521, 5, "bash"), step(600, 6)};
    const auto lap = LapModel::lap(QStringLiteral("Fix"), steps, 0);
    ASSERT_TRUE(lap);
    // Tool names match by exact case: Grep is the one read, Bash the one command and Edit the one
    // edit, while "read", "bash" and the step without a tool fall into other. The four groups add
    // up to the six steps.
    EXPECT_EQ((std::array{lap->stepCount, lap->reads, lap->commands, lap->edits, lap->otherSteps}),
              (std::array<std::int64_t, 5>{6, 1, 1, 1, 3}));
    EXPECT_EQ(lap->startedAt, at(100));
    // The end comes from the latest time, not from the position in the input, which starts with
    // the step at 400. In the active time a gap of exactly 120 seconds still counts and one of 121
    // does not.
    EXPECT_EQ(lap->endedAt, at(600));
    // Gaps 0, 120, 180 (idle), 121 (idle), 79.
    EXPECT_EQ(lap->agentActiveTime, std::optional(199.0));
    // Hands-on time is not known from the steps, and leverage needs it as its divisor, so both
    // stay empty.
    EXPECT_EQ(lap->handsOnTime, std::nullopt);
    EXPECT_EQ(lap->leverage, std::nullopt);
    EXPECT_EQ(LapModel::countsLine(*lap),
              QStringLiteral(u"6 steps · 1 reads · 1 commands · 1 edits · 3 other"));
    // Unsorted, the negative gaps count for nothing.
    EXPECT_EQ(LapModel::agentActiveTime(steps), std::optional(120.0 + 0.0 + 79.0));

    Lap plain;
    plain.stepCount = 1;
    plain.reads = 1;
    // Only the "other" part disappears at zero; commands and edits are written even when they are
    // 0. The words stay plural for a count of one.
    EXPECT_EQ(LapModel::countsLine(plain),
              QStringLiteral(u"1 steps · 1 reads · 0 commands · 0 edits"));
    // A zero or missing divisor gives no ratio, which keeps an infinite value out of the result;
    // otherwise it is a plain quotient, 60 / 30 = 2.
    EXPECT_EQ(LapModel::leverage(60, 0), std::nullopt);
    EXPECT_EQ(LapModel::leverage(60, std::nullopt), std::nullopt);
    EXPECT_EQ(LapModel::leverage(60, 30), std::optional(2.0));
    // A missing end gives no text at all, whereas an end before the start is treated as a span of
    // zero.
    EXPECT_EQ(LapModel::spanText(at(10), std::nullopt), std::nullopt);
    EXPECT_EQ(LapModel::spanText(at(100), at(10)), QStringLiteral("0s"));
}

TEST(LapModel, DurationTexts) {
    // Seconds are rounded first, so 59.5 becomes 60 and reads as 1m, but leftover seconds are then
    // dropped: 119 is still 1m. From an hour on the minutes take two digits, 3900 being 1h and 300
    // seconds, and hours run past 24 because there is no day unit.
    const std::pair<std::optional<double>, const char *> cases[] = {
        {std::nullopt, "0s"}, {-5, "0s"},       {59.4, "59s"},    {59.5, "1m"},       {119, "1m"},
        {3599, "59m"},        {3600, "1h 00m"}, {3900, "1h 05m"}, {90000, "25h 00m"}, {120, "2m"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(LapModel::durationText(seconds), QString::fromLatin1(text))
            << seconds.value_or(-1);
}

TEST(ReplaySteps, NumberedStepsFromTheHistoryInItsOrder) {
    HistoryEntry withTool = entry(30, HookEventKind::permissionRequest, "Bash", "git push",
                                  HistoryOutcome::of(Kind::allowedAlwaysSession));
    withTool.cwd = "/work/repo";
    withTool.detail = "{\"tool_input\":1}";
    // The times fall from 50 to 10 while the expected numbers rise from 1, so numbering follows
    // position in the history and not the clock.
    const std::vector<HistoryEntry> history{
        entry(50, HookEventKind::stop), withTool,
        entry(10, HookEventKind::preToolUse, std::nullopt, "x", HistoryOutcome::unmodeled("odd"))};
    const std::vector<StoredReplayStep> steps = ReplaySteps::from(history);
    ASSERT_EQ(steps.size(), 3u);
    // With neither a summary nor a tool the title falls back to "Step".
    EXPECT_EQ(steps[0], (StoredReplayStep{history[0].id, 1, "Step", std::nullopt, "stop",
                                          std::nullopt, at(50), std::nullopt, std::nullopt}));
    // The summary is the title even though a tool is present, and the outcome is stored as text
    // together with its scope.
    EXPECT_EQ(steps[1], (StoredReplayStep{withTool.id, 2, "git push", "Bash", "permissionRequest",
                                          "allowedAlways(session)", at(30), "/work/repo",
                                          "{\"tool_input\":1}"}));
    EXPECT_EQ(steps[2].index, 3);
    // An outcome outside the known kinds keeps its raw text unchanged.
    EXPECT_EQ(steps[2].outcome, std::optional<std::string>("odd"));
}

TEST(SessionHistoryModel, LabelsTitlesAndAges) {
    EXPECT_EQ(SessionHistoryModel::kindLabel(HookEventKind::postToolUseFailure),
              QStringLiteral("TOOL FAIL"));
    EXPECT_EQ(SessionHistoryModel::kindLabel(HookEventKind::other), QStringLiteral("EVENT"));
    // An empty tool name counts as no tool, so the title falls back to the kind's label instead of
    // a blank row.
    EXPECT_EQ(SessionHistoryModel::rowTitle(entry(0, HookEventKind::stop, "")),
              QStringLiteral("STOP"));
    EXPECT_EQ(SessionHistoryModel::rowTitle(entry(0, HookEventKind::stop, "Bash")),
              QStringLiteral("Bash"));

    // Ages are cut down, not rounded: 59.9 stays 59s, unlike the lap's duration text. The unit
    // changes at exactly 60, 3600 and 86400 seconds, and a time ahead of now reads 0s.
    const std::pair<double, const char *> ages[] = {
        {59, "59s"},    {60, "1m"},    {3599, "59m"}, {3600, "1h"},
        {86399, "23h"}, {86400, "1d"}, {59.9, "59s"}, {-10, "0s"},
    };
    for (const auto &[seconds, text] : ages)
        EXPECT_EQ(SessionHistoryModel::relativeTime(at(1000), at(1000 + seconds)),
                  QString::fromLatin1(text))
            << seconds;

    using SessionHistoryModel::Tone;
    // Unmodeled outcomes are upper-cased into the label, and the tone is then read from the words
    // in that label, so changing a label's wording can change its colour.
    struct Case {
        std::optional<HistoryOutcome> outcome;
        std::optional<QString> label;
        Tone tone;
        QColor rowColor;
    } cases[] = {
        {HistoryOutcome::of(Kind::denied), QStringLiteral("DENIED"), Tone::stop, Look::stopFill()},
        {HistoryOutcome::of(Kind::allowedAlwaysSession), QStringLiteral("ALLOWED (SESSION)"),
         Tone::done, Look::doneFill()},
        {HistoryOutcome::of(Kind::hookGone), QStringLiteral("HOOK GONE"), Tone::neutral,
         Look::textSecondary()},
        {HistoryOutcome::unmodeled("was denied"), QStringLiteral("WAS DENIED"), Tone::stop,
         Look::stopFill()},
        {HistoryOutcome::unmodeled("allowed-ish"), QStringLiteral("ALLOWED-ISH"), Tone::done,
         Look::doneFill()},
        {HistoryOutcome::unmodeled("open"), QStringLiteral("OPEN"), Tone::neutral,
         Look::textSecondary()},
    };
    // The label is dereferenced below, so a case added here must have one; the missing outcome is
    // checked after the loop.
    for (const Case &c : cases) {
        EXPECT_EQ(SessionHistoryModel::outcomeLabel(c.outcome), c.label);
        EXPECT_EQ(SessionHistoryModel::tone(*c.label), c.tone) << c.label->toStdString();
        EXPECT_EQ(ReplayRowView::outcomeLabelColor(*c.label), c.rowColor);
    }
    EXPECT_EQ(SessionHistoryModel::outcomeLabel(std::nullopt), std::nullopt);
    // Decision words are lower case: the tint looks for the receipt's own words.
    EXPECT_EQ(SessionHistoryModel::tone(QStringLiteral("denied")), Tone::neutral);
    for (const char *word : {"deny", "blockedByPolicy"})
        EXPECT_EQ(decisionLabelColor(QString::fromLatin1(word)), Look::stopFill()) << word;
    // "none" takes the done colour too, so this tint has no neutral case for it.
    for (const char *word : {"allow", "allowAlways(session)", "none"})
        EXPECT_EQ(decisionLabelColor(QString::fromLatin1(word)), Look::doneFill()) << word;
}

TEST(ReplayBoard, LiveFirstThenEachStoredSessionOnce) {
    const RegistrySessionKey a{"codex", 1, "t1"}, b{"claude-code", 2, "t2"}, c{"pi", 3, "t3"};
    const auto liveA = session(a, State::working, 500);
    const auto storedA = session(a, State::finished, 100, false);
    const auto storedB = session(b, State::finished, 90, false);
    const auto storedB2 = session(b, State::working, 80, false);
    const auto storedC = session(c, State::finished, 70, false);

    // Live rows pass through as given, duplicates included; only stored rows are dropped for a key
    // already listed.
    EXPECT_EQ(ReplayBoard::merged({liveA, liveA}, {}), (std::vector{liveA, liveA}));
    // Both stored rows have key b and the first one wins, so the order of the stored list decides
    // which state is shown.
    EXPECT_EQ(ReplayBoard::merged({}, {storedB, storedB2}), (std::vector{storedB}));
    // storedA goes because its key is live and storedB2 because b is already listed, leaving b and
    // c in their stored order.
    EXPECT_EQ(ReplayBoard::merged({liveA}, {storedB, storedA, storedC, storedB2}),
              (std::vector{liveA, storedB, storedC}));
}

TEST(ReplayTabWording, HeaderSubtitlesMetaLinesAndClock) {
    // The header keeps the plural for one session, while the subtitle below switches to the
    // singular.
    EXPECT_EQ(ReplayTabView::headerText(0), QStringLiteral("0 sessions"));
    EXPECT_EQ(ReplayTabView::headerText(1), QStringLiteral("1 sessions"));
    EXPECT_EQ(ReplayTabView::subtitle(0), QStringLiteral("No stored steps"));
    EXPECT_EQ(ReplayTabView::subtitle(1), QStringLiteral("1 stored step"));
    EXPECT_EQ(ReplayTabView::subtitle(12), QStringLiteral("12 stored steps"));

    // Missing parts are skipped along with their separator, so a step without a tool does not
    // start with a dot and an empty step gives an empty line.
    StoredReplayStep s;
    s.kind = "preToolUse";
    s.outcome = "denied";
    EXPECT_EQ(ReplayTabView::metaLine(s), QStringLiteral(u"preToolUse · denied"));
    s.toolName = "Bash";
    EXPECT_EQ(ReplayTabView::metaLine(s), QStringLiteral(u"Bash · preToolUse · denied"));
    EXPECT_EQ(ReplayTabView::metaLine(StoredReplayStep{}), QString());

    // 14:05:09 local time reads the same under a 12-hour locale.
    const QLocale before;
    // The default locale is shared by the whole process, so it is put back at the end; otherwise
    // later tests would format under this one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Built in local time and turned into epoch seconds, so the expected clock holds in whatever
    // time zone the tests run.
    const QDateTime local(QDate(2024, 3, 5), QTime(14, 5, 9), Qt::LocalTime);
    const IntakeTime time = at(double(local.toSecsSinceEpoch()));
    EXPECT_EQ(ReplayTabView::stepClock(time), QStringLiteral("14:05:09"));
    QLocale::setDefault(before);
}

TEST(ReplayBoard, ListingGivesEachSessionItsTimeline) {
    History history;
    // This key has no terminal, while the stored grok row below has "t4". They count as different
    // sessions although agent and process agree.
    const RegistrySessionKey other{"pi", 3, "t3"}, bare{"grok", 4, std::nullopt};
    history.add(10, HookEventKind::userPromptSubmit, std::nullopt, "a", codexKey);
    history.add(20, HookEventKind::userPromptSubmit, std::nullopt, "b", other);
    history.add(30, HookEventKind::preToolUse, "Bash", "c", codexKey);
    history.add(40, HookEventKind::stop, std::nullopt, "d", {"grok", 4, "t4"});
    const auto live = session(bare, State::working, 500);
    const auto listed = ReplayBoard::listing({live, live}, history.store);
    // Five rows: the live session twice, since live rows are not merged, then the stored codex, pi
    // and grok sessions.
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].session, live);
    // A missing terminal is no wildcard here, unlike in the pins: the live grok rows do not pick
    // up the entry stored under "t4".
    EXPECT_TRUE(listed[0].timeline.empty() && listed[1].timeline.empty());
    for (const ReplayBoard::Listed &row : listed)
        EXPECT_EQ(row.timeline, history.store.timeline(row.session.key))
            << row.session.key.pickerKey();
    // The stored rows hold two codex entries, one pi and one grok, so the sum of 4 shows that no
    // entry is lost or given to two sessions.
    EXPECT_EQ(listed[2].timeline.size() + listed[3].timeline.size() + listed[4].timeline.size(),
              4u);
}
