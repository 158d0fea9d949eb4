// The strict reader of the ledger viewer's results: text cleaning and caps, the list limit at
// every level, the optional and required fields, and the needs-attention payload with its
// review maps.

#include "LedgerTestSupport.h"

#include "Overbrow/LedgerViewer/LedgerParsing.h"

#include <gtest/gtest.h>

namespace {

using namespace overbrow;
using ledgertest::json;
using tarnwick::JSONArray;
using tarnwick::JSONValue;

// The extra text is pasted in just before the closing brace, so it has to start with a comma. It
// may repeat a key the base already has: the tests count on the later one winning, as when a
// second "title" replaces "Flaky".
std::string investigationJSON(const std::string &extra = "") {
    // One stamp has no fraction and the other has milliseconds, so a read of this base goes
    // through both forms. Source, severity and summary are absent unless the extra text gives
    // them.
    return R"({"id":"inv_1","title":"Flaky","status":"open","createdAt":"2026-01-05T09:00:00Z",)"
           R"("updatedAt":"2026-01-06T10:30:00.250Z")" +
           extra + "}";
}

// The id goes into the JSON text unescaped: a trailing space reaches the parser as it is, and a
// backslash would start a JSON escape. The extra text follows the same comma rule as in
// investigationJSON.
std::string decisionJSON(const std::string &id = "dec_1", const std::string &extra = "") {
    return R"({"id":")" + id +
           R"(","summary":"Pin the clock","status":"proposed",)"
           R"("createdAt":"2026-01-06T10:00:00Z","updatedAt":"2026-01-06T10:30:00.250Z")" +
           extra + "}";
}

// The base has no conditions, and its status can be replaced by a second "status" key in the extra
// text, as the check of awaiting() does.
std::string lessonJSON(const std::string &extra = "") {
    return R"({"id":"les_1","summary":"No wall clock","status":"proposed",)"
           R"("createdAt":"2026-01-04T08:00:00Z","updatedAt":"2026-01-06T11:00:00Z")" +
           extra + "}";
}

// The failure of a read, none when it read.
template <typename T> std::optional<LedgerViewerError> failure(const LedgerResult<T> &result) {
    // A read that succeeds gives none, which equals no error value, so a comparison with an
    // expected error also fails when the read unexpectedly worked.
    return result ? std::nullopt : std::optional(result.error());
}

// An array of `n` copies of one element's text.
std::string repeated(const std::string &element, int n) {
    // The comma goes before each element but the first: two copies of x give [x,x], and n = 0
    // gives [].
    std::string out = "[";
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + element;
    return out + "]";
}

// A control character turns into one space, an invisible mark goes without leaving one, and white
// space is cut from both ends. Runs inside the text are not collapsed, so the carriage return and
// line feed of the first case leave two spaces between b and c.
TEST(LedgerCleanText, ControlsBecomeSpacesInvisiblesGoEndsAreTrimmed) {
    struct Case {
        QString in;
        QString out;
    };
    // The line and paragraph separators stay even at the ends, while the no-break and ideographic
    // spaces there are trimmed. The text of nothing but spaces and line feeds comes out empty.
    const Case cases[] = {
        {QStringLiteral("a\tb\r\nc"), QStringLiteral("a b  c")},
        {QStringLiteral("  \n \n "), QString()},
        {QStringLiteral("pay\u200Bment \u202Egnp.exe"), QStringLiteral("payment gnp.exe")},
        {QStringLiteral("\u2028x\u2029"), QStringLiteral("\u2028x\u2029")},
        {QStringLiteral("\u0085\u009Fbell\u0007\u007F"), QStringLiteral("bell")},
        {QStringLiteral("\u00A0\u3000wide\u2066\u2069 "), QStringLiteral("wide")},
        {QStringLiteral("keep  inner   runs"), QStringLiteral("keep  inner   runs")},
    };
    // Qt compares a null and an empty QString as equal, so the case that expects QString() holds
    // for either.
    for (const auto &c : cases)
        EXPECT_EQ(LedgerParsing::cleanText(c.in), c.out) << c.in.toStdString();
}

// The limit is 4096 user-perceived characters, while size() counts UTF-16 units. Plain letters
// check the edge, where 4096 stay whole and 4097 lose one; the flags and accents tell the ways of
// counting apart.
TEST(LedgerCleanText, TheCapCountsUserPerceivedCharacters) {
    // Each of the two code points takes a surrogate pair, so one flag is 4 units. A cap of 4096
    // units would leave 1024 flags and a cap of 4096 code points 2048, and both would fail the
    // comparison below.
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // two code points, one flag
    EXPECT_EQ(LedgerParsing::capText(QString(4096, u'a')).size(), 4096);
    EXPECT_EQ(LedgerParsing::capText(QString(4097, u'a')).size(), 4096);
    EXPECT_EQ(LedgerParsing::capText(flag.repeated(4097)), flag.repeated(4096));
    // Here one character is a letter and a combining accent, 2 units: 8194 units go in and 8192
    // must come out, with no letter parted from its accent.
    const QString accented = QStringLiteral("e\u0301").repeated(4097);
    EXPECT_EQ(LedgerParsing::capText(accented), QStringLiteral("e\u0301").repeated(4096));
}

// Blank optional fields read as none, but a value of the wrong type refuses the whole record. The
// first half of the test holds the former, the list of rejected texts the latter.
TEST(LedgerReaders, InvestigationReadsItsFieldsAsTheRulesSay) {
    const auto inv = LedgerParsing::parseInvestigation(
        json(investigationJSON(R"(,"source":"   ","severity":"","title":" T\u200B ")")));
    ASSERT_TRUE(inv.has_value());
    // The second title wins over the one in the base and is then cleaned, so the spaces and the
    // zero-width space go and T is left.
    EXPECT_EQ(inv->title, QStringLiteral("T"));
    EXPECT_EQ(inv->source, std::nullopt);
    EXPECT_EQ(inv->severity, std::nullopt);
    // A missing summary reads as empty text and does not fail the record; a number in its place
    // does, as the list below shows.
    EXPECT_EQ(inv->summary, QString());
    // The fraction .250 has to survive the parsing; a reader that dropped it would give 0 here.
    EXPECT_EQ(inv->updatedAt.toMSecsSinceEpoch() % 1000, 250);

    // The first three are wrong types, null for a required title among them. The two stamps are
    // refused for their form: one has a space for the T and no zone, the other is a bare date.
    const char *rejected[] = {
        R"(,"title":null)",
        R"(,"summary":7)",
        R"(,"source":["ci"])",
        R"(,"updatedAt":"2024-05-01 10:00:00")",
        R"(,"createdAt":"2024-05-01")",
    };
    for (const char *extra : rejected)
        EXPECT_EQ(failure(LedgerParsing::parseInvestigation(json(investigationJSON(extra)))),
                  LedgerViewerError::invalid)
            << extra;
    EXPECT_FALSE(LedgerParsing::parseInvestigation(json("null")));
}

// The stamp is kept as text because a write sends it back as expectedUpdatedAt; a stamp parsed and
// formatted again could lose its exact spelling, such as the .250.
TEST(LedgerReaders, DecisionKeepsItsStampAsSentAndItsEmptyDecidedReason) {
    const auto d = LedgerParsing::parseDecision(
        json(decisionJSON("dec_1", R"(,"decidedReason":" ","investigationId":"")")));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->updatedAtRaw, QStringLiteral("2026-01-06T10:30:00.250Z"));
    // A blank reason stays present as empty text, unlike the blank source and severity of an
    // investigation, which read as none.
    EXPECT_EQ(d->decidedReason, QString());
    EXPECT_EQ(d->investigationId, QString());
    EXPECT_EQ(d->rationale, QString());
}

// Null counts as no conditions. Inside a list each text is cleaned and an empty one keeps its
// place, but a single element that is not text refuses the lesson.
TEST(LedgerReaders, LessonConditionsAreOptionalButTextOnly) {
    EXPECT_EQ(LedgerParsing::parseLesson(json(lessonJSON(R"(,"conditions":null)")))->conditions,
              QStringList());
    EXPECT_EQ(
        LedgerParsing::parseLesson(json(lessonJSON(R"(,"conditions":["","a\tb"])")))->conditions,
        (QStringList{QString(), QStringLiteral("a b")}));
    EXPECT_FALSE(LedgerParsing::parseLesson(json(lessonJSON(R"(,"conditions":["a",1])"))));
    EXPECT_FALSE(LedgerParsing::parseLesson(json(lessonJSON(R"(,"conditions":"a")"))));
    // The status is compared by its exact letters: with a capital O it is no known step, so the
    // text falls back to quoting what was sent.
    EXPECT_EQ(LedgerParsing::parseLesson(json(lessonJSON(R"(,"status":"Observed")")))->awaiting(),
              QStringLiteral("Status \u201CObserved\u201D."));
}

// Every list of a result holds at most 500 elements: 500 read whole, 501 give up the result,
// wherever the list stands.
TEST(LedgerReaders, ListsAreReadWholeUpTo500AndRefusedAbove) {
    const std::string finding = R"({"id":"f","title":"t","severity":"low","status":"open",)"
                                R"("evidence":[]})";
    const std::string row = R"({"artifactId":"a","relation":"supports"})";
    const std::string hit = R"({"objectType":"lesson","id":"h","title":"t","score":1,)"
                            R"("tier":"exact","matchedField":"summary","snippet":"s",)"
                            R"("current":true})";
    // Only the list under test is filled and the others stay empty, so a refusal can be put down
    // to that list alone.
    const auto detail = [&](const std::string &findings, const std::string &lessons) {
        return R"({"investigation":)" + investigationJSON() + R"(,"observations":[],"findings":)" +
               findings + R"(,"decisions":[],"lessons":)" + lessons +
               R"(,"tasks":[],"contributions":[]})";
    };
    const auto evidence = [&](int n) {
        return R"({"id":"f","title":"t","severity":"low","status":"open","evidence":)" +
               repeated(row, n) + "}";
    };
    // The same checks run on both sides of the edge, 500 expected to read and 501 to fail, first
    // for a bare array and then for the same list under a key.
    for (const int n : {500, 501}) {
        const bool ok = n == 500;
        SCOPED_TRACE(n);
        EXPECT_EQ(
            LedgerParsing::parseInvestigations(json(repeated(investigationJSON(), n))).has_value(),
            ok);
        EXPECT_EQ(LedgerParsing::parseInvestigations(
                      json(R"({"items":)" + repeated(investigationJSON(), n) + "}"))
                      .has_value(),
                  ok);
        EXPECT_EQ(
            LedgerParsing::parseRecall(json(R"({"hits":)" + repeated(hit, n) + "}")).has_value(),
            ok);
        EXPECT_EQ(LedgerParsing::parseInvestigationDetail(json(detail(repeated(finding, n), "[]")))
                      .has_value(),
                  ok);
        // The outer list holds one finding, so at 501 it is the evidence inside it that goes over
        // the limit, and the whole detail is refused, not just that finding.
        EXPECT_EQ(
            LedgerParsing::parseInvestigationDetail(json(detail("[" + evidence(n) + "]", "[]")))
                .has_value(),
            ok);
        EXPECT_EQ(LedgerParsing::parseLessons(
                      json(R"({"lessons":[)" +
                           lessonJSON(R"(,"conditions":)" + repeated(R"("c")", n)) + "]}"))
                      .has_value(),
                  ok);
    }
}

TEST(LedgerReaders, ListResultsFindTheirListUnderTheFirstKeyThatHoldsOne) {
    const std::string hit = R"({"objectType":"lesson","id":"h","title":"t","score":0.5,)"
                            R"("tier":"all_tokens","matchedField":"summary","snippet":"s",)"
                            R"("current":false})";
    // Here "results" holds text and not a list, so the reader goes on and takes the list under
    // "hits".
    const auto hits = LedgerParsing::parseRecall(json(R"({"results":"x","hits":[)" + hit + "]}"));
    ASSERT_TRUE(hits.has_value());
    ASSERT_EQ(hits->size(), 1);
    EXPECT_EQ(hits->first().tierLabel(), QStringLiteral("every word matched"));
    // A list under an unknown key is not found, and a hit without its required fields refuses the
    // result instead of being left out. A bare empty array, in contrast, is a valid result with no
    // hits.
    EXPECT_FALSE(LedgerParsing::parseRecall(json(R"({"other":[)" + hit + "]}")));
    EXPECT_FALSE(LedgerParsing::parseRecall(json(R"([{"objectType":"lesson"}])")));
    EXPECT_TRUE(LedgerParsing::parseRecall(json("[]"))->isEmpty());
}

TEST(LedgerReaders, InvestigationDetailCountsAndScanCoverage) {
    // The tasks and contributions are plain numbers, not records: they are merely counted, so
    // their elements need no shape, and the counts below must be 2 and 1.
    const auto withObservations = [&](const std::string &observations) {
        return json(R"({"investigation":)" + investigationJSON() + R"(,"observations":)" +
                    observations +
                    R"(,"findings":[],"decisions":[],"lessons":[],"tasks":[1,2],)"
                    R"("contributions":[1]})");
    };
    const auto coverage = [&](const std::string &object) {
        return R"([{"kind":"scan_completed","payload":{"coverage":)" + object + "}}]";
    };
    struct Case {
        std::string observations;
        bool incomplete;
    };
    // Coverage is incomplete when a scan_completed observation says false outright or names
    // skipped files, even beside a true. A missing flag or a 0 does not count as false, other
    // kinds are ignored, and the stray 7 is passed over without failing the detail.
    const Case cases[] = {
        {"[]", false},
        {coverage(R"({"coverageComplete":true,"skippedFiles":["a"]})"), true},
        {coverage(R"({"coverageComplete":false})"), true},
        {coverage("{}"), false},
        {coverage(R"({"coverageComplete":0})"), false},
        {R"([{"kind":"note","payload":{"coverage":{"coverageComplete":false}}},7])", false},
    };
    for (const auto &c : cases) {
        const auto detail =
            LedgerParsing::parseInvestigationDetail(withObservations(c.observations));
        ASSERT_TRUE(detail.has_value()) << c.observations;
        EXPECT_EQ(detail->scanCoverageIncomplete, c.incomplete) << c.observations;
        EXPECT_EQ(detail->tasks, 2);
        EXPECT_EQ(detail->contributions, 1);
    }
    // A null investigation refuses the detail, and so does a missing contributions list below,
    // although the reader keeps no more of that list than its length.
    EXPECT_FALSE(LedgerParsing::parseInvestigationDetail(
        json(R"({"investigation":null,"observations":[],"findings":[],"decisions":[],)"
             R"("lessons":[],"tasks":[],"contributions":[]})")));
    EXPECT_FALSE(LedgerParsing::parseInvestigationDetail(
        json(R"({"investigation":)" + investigationJSON() +
             R"(,"observations":[],"findings":[],"decisions":[],"lessons":[],"tasks":[]})")));
}

// An artifact id may later be sent back as a write's verification report, so it must be 1 to 200
// characters that cleaning would leave unchanged. It is refused rather than repaired, and one bad
// id fails the whole detail.
TEST(LedgerReaders, LessonDetailEvidenceIdsMustBeCleanAndShort) {
    const auto detail = [](const std::string &artifactId, const std::string &note = "") {
        return json(R"({"lesson":{"id":"les_1","investigationId":null},"evidence":[)"
                    R"({"artifactId":")" +
                    artifactId + R"(","relation":"supports")" + note + "}]}");
    };
    // A note of the wrong type is dropped to none and the evidence row stays, whereas a numeric
    // investigationId, at the end of this test, refuses the detail.
    const auto read = LedgerParsing::parseLessonDetail(detail("rep_1", R"(,"note":5)"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->investigationId, std::nullopt);
    EXPECT_EQ(read->evidence.first().note, std::nullopt);
    EXPECT_TRUE(LedgerParsing::parseLessonDetail(detail(std::string(200, 'r'))));
    // The last text holds a backslash and u200b as plain characters; the JSON parser turns them
    // into the zero-width space, so the id looks like rep but is not clean.
    for (const std::string &bad :
         {std::string(" rep"), std::string(), std::string(201, 'r'), std::string("rep\\u200b")})
        EXPECT_FALSE(LedgerParsing::parseLessonDetail(detail(bad))) << bad;
    EXPECT_FALSE(LedgerParsing::parseLessonDetail(
        json(R"({"lesson":{"id":"les_1","investigationId":3},"evidence":[]})")));
}

TEST(LedgerNeedsAttention, ReviewMapsAreOptionalAndTheirEntriesArePassedOverOrRefused) {
    const auto payload = [](const std::string &extra) {
        return LedgerParsing::parseNeedsAttention(json(R"({"proposedDecisions":[)" +
                                                       decisionJSON() +
                                                       R"(],"lessonsInFlight":[])" + extra + "}"));
    };
    // Missing and null maps both mean no reviews, while an array in place of the object refuses
    // the payload. The lessonsInFlight list has no such leeway: without it the payload fails.
    ASSERT_TRUE(payload(""));
    EXPECT_TRUE(payload("")->reviewFlags.empty());
    EXPECT_TRUE(payload(R"(,"reviewFlagsByDecision":null,"reviewByDecision":null)"));
    EXPECT_FALSE(payload(R"(,"reviewFlagsByDecision":[])"));
    EXPECT_FALSE(LedgerParsing::parseNeedsAttention(json(R"({"proposedDecisions":[]})")));

    // For dec_1 the flag with a null lesson id is passed over and les_9 stays; of its evidence the
    // row without an artifact id goes and a1 stays, its blank address read as none.
    const auto flagged =
        payload(R"(,"reviewFlagsByDecision":{"dec_1":[{"lessonId":null},{"lessonId":"les_9",)"
                R"("evidence":[{"note":"no id"},{"artifactId":"a1","artifactUri":""}]}],)"
                R"("dec_2":[{"lessonId":""}],"   ":[{"lessonId":"les_8"}]})");
    ASSERT_TRUE(flagged.has_value());
    ASSERT_EQ(flagged->reviewFlags.size(), 1u); // dec_2 had no usable flag, "   " no key
    const QList<ReviewFlag> flags = flagged->flags(QStringLiteral("dec_1"));
    ASSERT_EQ(flags.size(), 1);
    EXPECT_EQ(flags.first().lessonSummary, QString());
    ASSERT_EQ(flags.first().evidence.size(), 1);
    EXPECT_EQ(flags.first().evidence.first().artifactURI, std::nullopt);
    EXPECT_TRUE(flagged->flags(QStringLiteral("dec_2")).isEmpty());
    // A lesson id that is null or blank drops its flag, but one of the wrong type refuses the
    // payload.
    EXPECT_FALSE(payload(R"(,"reviewFlagsByDecision":{"dec_1":[{"lessonId":7}]})"));

    // An entry's value is checked before its blank key is passed over: text under a blank key
    // still refuses the payload, while the empty object under the same key below is simply left
    // out.
    EXPECT_FALSE(payload(R"(,"reviewByDecision":{"   ":"not an object"})"));
    const auto packed =
        payload(R"(,"reviewByDecision":{"   ":{},"dec_1":{"changedFiles":["","src/a.c"],)"
                R"("findingTitle":"   ","verification":{},"limits":null}})");
    ASSERT_TRUE(packed.has_value());
    ASSERT_EQ(packed->reviewPackets.size(), 1u);
    const auto packet = packed->packet(QStringLiteral("dec_1"));
    ASSERT_TRUE(packet.has_value());
    EXPECT_EQ(packet->changedFiles, QStringList{QStringLiteral("src/a.c")});
    EXPECT_EQ(packet->findingTitle, std::nullopt);
    // An empty verification object is still a verification, with the verdict "missing".
    EXPECT_EQ(packet->verification->verdict, QStringLiteral("missing"));
    EXPECT_TRUE(packet->limits.isEmpty());
    // An empty list of changed files and no list at all stay apart: the first reads as an empty
    // list, the second as none.
    EXPECT_EQ(payload(R"(,"reviewByDecision":{"d":{"changedFiles":[]}})")
                  ->packet(QStringLiteral("d"))
                  ->changedFiles,
              QStringList());
    EXPECT_EQ(payload(R"(,"reviewByDecision":{"d":{}})")->packet(QStringLiteral("d"))->changedFiles,
              std::nullopt);
    EXPECT_FALSE(payload(R"(,"reviewByDecision":{"d":{"verification":"passed"}})"));
}

// The review maps are keyed by cleaned ids; a decision whose id carries a stray space or an
// invisible mark finds its flags and packet all the same.
TEST(LedgerNeedsAttention, ADecisionFindsItsReviewByItsCleanedId) {
    const auto payload = LedgerParsing::parseNeedsAttention(
        json(R"({"proposedDecisions":[)" + decisionJSON("dec_1 ") +
             R"(],"lessonsInFlight":[],"reviewFlagsByDecision":{"\u200bdec_1":[{"lessonId":"l"}]},)"
             R"("reviewByDecision":{"dec_1":{"findingId":"f"}}})"));
    ASSERT_TRUE(payload.has_value());
    const QString id = payload->decisions.first().id;
    // The record keeps its id as sent, space included; the cleaning takes place in the lookup.
    // Both "dec_1 " and the key with the leading zero-width space come to dec_1, and so they meet.
    EXPECT_EQ(id, QStringLiteral("dec_1 "));
    EXPECT_EQ(payload->flags(id).size(), 1);
    ASSERT_TRUE(payload->packet(id).has_value());
    EXPECT_EQ(payload->packet(id)->findingId, QStringLiteral("f"));
}

TEST(LedgerEnvelope, OkRepliesGiveTheirResultAndRefusalsAreClassified) {
    // The fallback differs from the expected value in both checks, so a failed parse cannot pass
    // for a good one. A reply without a result reads as JSON null.
    EXPECT_EQ(LedgerParsing::parseEnvelope(R"({"ok":true})").value_or(json("0")), JSONValue());
    EXPECT_EQ(LedgerParsing::parseEnvelope(R"({"ok":true,"result":[1]})").value_or(JSONValue()),
              json("[1]"));
    struct Case {
        QByteArray body;
        LedgerViewerError error;
    };
    // The words are looked for inside the code or message in any letter case, so Record_NOT_FOUND
    // matches. Ok has to be a boolean: "yes" makes the reply invalid, not a refusal, and so does a
    // body that is no object.
    const Case cases[] = {
        {R"({"ok":false,"error":"Record_NOT_FOUND"})", LedgerViewerError::notFound},
        {R"({"ok":false,"message":"Unknown Method foo"})", LedgerViewerError::unsupported},
        {R"({"ok":false})", LedgerViewerError::service},
        {R"({"ok":"yes"})", LedgerViewerError::invalid},
        {R"([true])", LedgerViewerError::invalid},
        {"not json", LedgerViewerError::invalid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failure(LedgerParsing::parseEnvelope(c.body)), c.error) << c.body.toStdString();
}

TEST(LedgerEnvelope, ClassifierTakesTheFirstRuleThatMatches) {
    struct Case {
        int status;
        const char *code;
        const char *message;
        LedgerViewerError expected;
    };
    // Words come before the status: 404 with unknown_method is unsupported, not notFound, and 500
    // with FORBIDDEN_op is denied. With no known word the status decides, and what matches
    // neither, such as 201 or 302, ends as service.
    const Case cases[] = {
        {403, "", "", LedgerViewerError::denied},
        {404, "unknown_method", "", LedgerViewerError::unsupported},
        {401, "", "Method Not Allowed here", LedgerViewerError::unsupported},
        {500, "FORBIDDEN_op", "", LedgerViewerError::denied},
        {404, "", "", LedgerViewerError::notFound},
        {0, "notfound", "", LedgerViewerError::notFound},
        {201, "", "", LedgerViewerError::service},
        {302, "", "moved", LedgerViewerError::service},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LedgerParsing::classify(c.status, QString::fromUtf8(c.code),
                                          QString::fromUtf8(c.message)),
                  c.expected)
            << c.status << " " << c.code << " " << c.message;
}

} // namespace
