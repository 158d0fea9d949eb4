/*
 * Checks how AwarenessParsing turns a ledger reply into either a full summary or an "unchanged"
 * marker, and how it builds the request parameters. The tests start from a good reply and alter
 * single values by path, so a rejection can be put down to the value that was changed. Every
 * rejected reply must give the same invalid error. Out-of-range values are treated differently in
 * the two directions: a reply that breaks a limit is refused, apart from long text, which may be
 * cut, while request numbers are clamped into range.
 */
#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessParsing.h"

#include <gtest/gtest.h>

#include <functional>

using namespace overbrow;
using namespace awarenesstest;
using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

LedgerResult<AwarenessResult> parse(const JSONValue &v) {
    return AwarenessParsing::parse(v);
}

// Repeats one valid row n times, so the list length is the sole thing that can cause a rejection.
JSONValue rows(const JSONValue &row, int n) {
    JSONArray a(std::size_t(n), row);
    return JSONValue(std::move(a));
}

} // namespace

TEST(AwarenessParsing, ReadsTheSummaryForm) {
    const AwarenessSummary s = parsedSummary();
    EXPECT_EQ(s.cursor, "c-1");
    EXPECT_EQ(s.windowHours, 24);
    EXPECT_EQ(s.validUntil, at("2026-01-06T12:10:00Z"));
    EXPECT_EQ(s.counts.needsYouTotal, 1);
    EXPECT_EQ(s.counts.cleanRecent, 3);
    ASSERT_EQ(s.needsYou.size(), 1);
    EXPECT_EQ(s.needsYou[0].kind, AwarenessNeedsYouRow::Kind::decision);
    EXPECT_EQ(s.needsYou[0].reviewFlagCount, 2);
    ASSERT_EQ(s.active.size(), 1);
    // The fraction of a second has to survive parsing, so .250 stays 250 ms.
    EXPECT_EQ(s.active[0].updatedAt, at("2026-01-06T11:00:00.250Z"));
    ASSERT_TRUE(s.active[0].currentTask);
    EXPECT_EQ(s.active[0].currentTask->title, "Bisect the failure");
    EXPECT_EQ(s.active[0].reason, std::nullopt);
    ASSERT_EQ(s.blocked.size(), 1);
    EXPECT_EQ(s.blocked[0].reason, "Waiting on credentials");
    EXPECT_EQ(s.resolvedRecent[0].severity, std::nullopt);
    EXPECT_TRUE(s.truncated.blocked);
    EXPECT_FALSE(s.truncated.needsYou);
    EXPECT_EQ(s.operations.deliveriesFailed, 1);
    EXPECT_EQ(s.operations.deliveriesLastAt, at("2026-01-06T10:59:00Z"));
    EXPECT_EQ(s.operations.lastScanAt, std::nullopt);
}

TEST(AwarenessParsing, UnchangedFormWinsOverSummaryKeys) {
    JSONValue v = summaryReply();
    // The flag alone selects the form. The summary keys are left in place to show that they do not
    // compete with it.
    setAt(v, {"unchanged"}, true);
    // validUntil is optional in the unchanged form as well, and its absence comes through as
    // nullopt.
    eraseAt(v, {"validUntil"});
    const auto parsed = parse(v);
    ASSERT_TRUE(parsed);
    ASSERT_TRUE(std::holds_alternative<AwarenessUnchanged>(*parsed));
    const auto &u = std::get<AwarenessUnchanged>(*parsed);
    EXPECT_EQ(u, (AwarenessUnchanged{"c-1", std::nullopt, at("2026-01-06T12:00:00Z")}));

    // Beside "unchanged" nothing of the summary is read, not even a broken part of it.
    JSONValue brokenSummary = ledgertest::json(
        R"({"unchanged": true, "cursor": "c", "generatedAt": "2026-01-06T12:00:00Z", "counts": 1})");
    EXPECT_TRUE(parse(brokenSummary));

    // A flag that is present but not exactly true makes the reply invalid. The parser must not
    // fall back to the summary form, although those keys are still in v.
    for (const JSONValue &flag : {JSONValue(false), JSONValue(), JSONValue(1)}) {
        JSONValue bad = v;
        setAt(bad, {"unchanged"}, flag);
        EXPECT_EQ(parse(bad), std::unexpected(LedgerViewerError::invalid)) << flag.canonical();
    }
}

// Each case changes one value of a good reply; true when the reader must still accept it.
TEST(AwarenessParsing, RulesAtTheirEdges) {
    const JSONValue reply = summaryReply();
    const JSONValue needsRow = reply["needsYou"]->arrayValue()->front();
    // Exactly the longest cursor accepted; one more character is refused, not cut.
    const std::string longCursor(2048, 'c');
    struct Case {
        const char *what;
        std::function<void(JSONValue &)> change;
        bool accepted;
    };
    // Limits are tested in pairs, the last accepted value next to the first refused one: 2048 and
    // 2049 characters, 100 and 101 rows, 999999999 and 1000000000 for a count.
    const Case cases[] = {
        {"cursor of 2048", [&](JSONValue &v) { setAt(v, {"cursor"}, longCursor); }, true},
        {"cursor of 2049", [&](JSONValue &v) { setAt(v, {"cursor"}, longCursor + "c"); }, false},
        {"empty cursor", [](JSONValue &v) { setAt(v, {"cursor"}, ""); }, false},
        {"cursor as number", [](JSONValue &v) { setAt(v, {"cursor"}, 7); }, false},
        {"100 rows", [&](JSONValue &v) { setAt(v, {"needsYou"}, rows(needsRow, 100)); }, true},
        {"101 rows", [&](JSONValue &v) { setAt(v, {"needsYou"}, rows(needsRow, 101)); }, false},
        {"row not an object",
         [](JSONValue &v) {
             // One bad row fails the whole reply; it is not skipped.
             setAt(v, {"active", "0"}, "inv");
         },
         false},
        {"empty list", [](JSONValue &v) { setAt(v, {"active"}, JSONValue::array()); }, true},
        {"kind capitalised",
         [](JSONValue &v) {
             // Kinds are matched with regard to case.
             setAt(v, {"needsYou", "0", "kind"}, "Decision");
         },
         false},
        {"third kind",
         [](JSONValue &v) {
             // An unknown kind is an error and is not passed on as some default.
             setAt(v, {"needsYou", "0", "kind"}, "finding");
         },
         false},
        {"count 999999999",
         [](JSONValue &v) {
             setAt(v, {"counts", "open"}, 999999999);
         },
         true},
        {"count 1e9",
         [](JSONValue &v) {
             setAt(v, {"counts", "open"}, 1000000000);
         },
         false},
        {"count -1",
         [](JSONValue &v) {
             setAt(v, {"counts", "open"}, -1);
         },
         false},
        {"count 2.5",
         [](JSONValue &v) {
             // Counts must be whole numbers. A real with no fraction, such as 3.0, is accepted in
             // a later test.
             setAt(v, {"counts", "open"}, 2.5);
         },
         false},
        {"count true",
         [](JSONValue &v) {
             // A boolean is not taken as the number 1.
             setAt(v, {"counts", "open"}, true);
         },
         false},
        {"count as text",
         [](JSONValue &v) {
             setAt(v, {"counts", "open"}, "3");
         },
         false},
        {"count missing",
         [](JSONValue &v) {
             eraseAt(v, {"counts", "needsYou", "total"});
         },
         false},
        {"flag count required",
         [](JSONValue &v) {
             eraseAt(v, {"needsYou", "0", "reviewFlagCount"});
         },
         false},
        {"hours 0.5",
         [](JSONValue &v) {
             // Unlike counts, the window may be a fraction of an hour, as long as it is above
             // zero.
             setAt(v, {"window", "hours"}, 0.5);
         },
         true},
        {"hours 0",
         [](JSONValue &v) {
             setAt(v, {"window", "hours"}, 0);
         },
         false},
        {"hours negative",
         [](JSONValue &v) {
             setAt(v, {"window", "hours"}, -3);
         },
         false},
        {"hours true",
         [](JSONValue &v) {
             setAt(v, {"window", "hours"}, true);
         },
         false},
        {"no deliveries",
         [](JSONValue &v) {
             eraseAt(v, {"operations", "deliveries"});
         },
         false},
        {"flag as 1",
         [](JSONValue &v) {
             // The reverse of the boolean count: the number 1 is not taken as true.
             setAt(v, {"truncated", "active"}, 1);
         },
         false},
        {"time without fraction",
         [](JSONValue &v) { setAt(v, {"generatedAt"}, "2026-01-06T12:00:00Z"); }, true},
        {"time without zone",
         [](JSONValue &v) { setAt(v, {"generatedAt"}, "2026-01-06T12:00:00"); }, false},
        {"date alone", [](JSONValue &v) { setAt(v, {"generatedAt"}, "2026-01-06"); }, false},
        {"optional time empty", [](JSONValue &v) { setAt(v, {"validUntil"}, ""); }, false},
        {"optional time null", [](JSONValue &v) { setAt(v, {"validUntil"}, nullptr); }, true},
        {"active row without reason",
         [](JSONValue &v) {
             // A reason is optional for an active row but required for a blocked one, as the next
             // case shows.
             eraseAt(v, {"active", "0", "reason"});
         },
         true},
        {"blocked row without reason",
         [](JSONValue &v) {
             eraseAt(v, {"blocked", "0", "reason"});
         },
         false},
        {"task null",
         [](JSONValue &v) {
             // Null means there is no current task, the same as for other optional values.
             setAt(v, {"active", "0", "currentTask"}, nullptr);
         },
         true},
        {"task as text",
         [](JSONValue &v) {
             setAt(v, {"active", "0", "currentTask"}, "t_1");
         },
         false},
        {"task without status",
         [](JSONValue &v) {
             // A task may be absent, but one that is present must be complete.
             eraseAt(v, {"active", "0", "currentTask", "status"});
         },
         false},
        {"optional text of another type",
         [](JSONValue &v) {
             // Optional allows a value to be missing, not to have the wrong type.
             setAt(v, {"active", "0", "severity"}, 3);
         },
         false},
        {"resolved row reads no status",
         [](JSONValue &v) {
             // The status of a resolved row is not read, so a wrong type there does no harm.
             setAt(v, {"resolvedRecent", "0", "status"}, 5);
         },
         true},
        {"counts that disagree",
         [](JSONValue &v) {
             // The counts are not checked against the rows: a total of 9 passes beside a single
             // row.
             setAt(v, {"counts", "needsYou", "total"}, 9);
         },
         true},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh reply, so changes do not add up from one case to the next.
        JSONValue v = summaryReply();
        c.change(v);
        const auto parsed = parse(v);
        EXPECT_EQ(parsed.has_value(), c.accepted) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(parsed, std::unexpected(LedgerViewerError::invalid)) << c.what;
        }
    }
    // The reply must be an object at the top level; an array, a text or null is refused before any
    // key matters.
    for (const JSONValue &notObject : {JSONValue::array(), JSONValue("summary"), JSONValue()})
        EXPECT_EQ(parse(notObject), std::unexpected(LedgerViewerError::invalid));
}

TEST(AwarenessParsing, TakesValuesAsTheRulesSay) {
    JSONValue v = summaryReply();
    setAt(v, {"counts", "open"}, 3.0);
    // A reason sent with an active row is accepted but dropped, so the row's reason stays unset.
    setAt(v, {"active", "0", "reason"}, "ignored in an active row");
    // Null and the empty string are kept apart: the first becomes nullopt, the second a present
    // but empty text.
    setAt(v, {"needsYou", "0", "investigationId"}, nullptr);
    setAt(v, {"needsYou", "0", "investigationTitle"}, "");
    const std::string long5000(5000, 'x');
    // The title is 5001 characters with its tab, 5000 once cleaned, then 4096 after the cap.
    // Capping first would leave 4095, because the tab would use up one place.
    setAt(v, {"active", "0", "title"}, "\t" + long5000);
    setAt(v, {"active", "0", "status"}, long5000);
    setAt(v, {"active", "0", "severity"}, long5000);
    const AwarenessSummary s = parsedSummary(v);
    EXPECT_EQ(s.counts.open, 3);
    EXPECT_EQ(s.active[0].reason, std::nullopt);
    EXPECT_EQ(s.needsYou[0].investigationId, std::nullopt);
    EXPECT_EQ(s.needsYou[0].investigationTitle, QString(""));
    // Cleaning (the tab goes) comes before the cap; status and severity are not capped.
    EXPECT_EQ(s.active[0].title, QString(4096, 'x'));
    EXPECT_EQ(s.active[0].status.size(), 5000);
    EXPECT_EQ(s.active[0].severity->size(), 5000);

    JSONValue empty = summaryReply();
    setAt(empty, {"needsYou", "0", "investigationId"}, "");
    EXPECT_EQ(parsedSummary(empty).needsYou[0].investigationId, QString(""));
}

TEST(AwarenessParsing, RequestParamsAreClamped) {
    // Comparing the canonical text covers the whole object, so an extra key or a cursor that
    // should be absent would show up.
    const auto params = [](int top, int since, std::optional<QString> cursor) {
        return JSONValue(AwarenessParsing::params(top, since, cursor)).canonical();
    };
    // Both numbers have a lower bound of 1, so 0 is raised to 1.
    EXPECT_EQ(params(0, 0, std::nullopt), R"({"sinceHours":1,"top":1})");
    // The window is capped at 168 hours. A null QString as cursor leaves ifCursor out, just as
    // nullopt does.
    EXPECT_EQ(params(-4, 1000, QString()), R"({"sinceHours":168,"top":1})");
    // top is capped at 20, so 50 becomes 20, while 24 hours lies within range and passes
    // unchanged.
    EXPECT_EQ(params(50, 24, QString("c-1")), R"({"ifCursor":"c-1","sinceHours":24,"top":20})");
}
