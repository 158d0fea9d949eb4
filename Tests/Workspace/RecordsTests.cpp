/*
 * Checks how JSON from Tarnwick is decoded into workspace records, contexts and agent sessions,
 * and how a session is then worded for display. Decoding comes first and is strict: one malformed
 * required part rejects the enclosing value instead of being skipped. The display functions work
 * later on the decoded strings, parsing timestamps at the time of use, so an unreadable time
 * passes through decoding and has to be handled there. The current time is passed in as an
 * argument, which keeps the expected words and ages fixed.
 */
#include "Overbrow/Workspace/TarnwickRecords.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <gtest/gtest.h>

using namespace overbrow;
using tarnwick::JSONValue;

namespace {

// A bad literal is reported but does not end the test; the caller goes on with a default value.
JSONValue parse(const char *text) {
    auto v = JSONValue::parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : JSONValue();
}

// The trailing Z in the literals makes these UTC times, so results do not depend on the machine's
// time zone.
QDateTime at(const char *text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

} // namespace

TEST(WorkspaceRecords, RecordFieldsComeFromTheirAlternativeKeys) {
    struct Case {
        const char *json;
        bool decodes;
        const char *title;
        const char *status;
        const char *detail;
        std::optional<QString> path;
    };
    // Title falls back to summary and then id, but only when missing or null: an empty title is
    // kept. Status and detail are trimmed and skip blank candidates. Fallback keys for status and
    // detail must have the right type even when an earlier key already supplies the text, so
    // "detail":"D" with "type":5 fails. Title is laxer: "summary":5 does no harm once a title is
    // present.
    const Case cases[] = {
        {R"({"id":"r1"})", true, "r1", "", "", std::nullopt},
        {R"({"id":"r1","title":"","summary":"S"})", true, "", "", "", std::nullopt},
        {R"({"id":"r1","summary":"S"})", true, "S", "", "", std::nullopt},
        {R"({"id":"r1","title":null,"summary":"S"})", true, "S", "", "", std::nullopt},
        {R"({"id":"r1","title":"T","summary":5})", true, "T", "", "", std::nullopt},
        {R"({"id":"r1","detail":"D","type":5})", false, "", "", "", std::nullopt},
        {R"({"id":"r1","status":"  ","currentness":"  live \n"})", true, "r1", "live", "",
         std::nullopt},
        {R"({"id":"r1","status":" open ","currentness":"live"})", true, "r1", "open", "",
         std::nullopt},
        {R"({"id":"r1","uriOrPath":"  ~/a.md "})", true, "r1", "", "~/a.md", QString("~/a.md")},
        {R"({"id":"r1","detail":"D","uriOrPath":"  ~/a.md "})", true, "r1", "", "D",
         QString("~/a.md")},
        {R"({"id":"r1","detail":" ","rationale":"","description":"Desc","type":"t"})", true, "r1",
         "", "Desc", std::nullopt},
        {R"({"id":"r1","type":" kind "})", true, "r1", "", "kind", std::nullopt},
        {R"({"id":"r1","uriOrPath":"   "})", true, "r1", "", "", std::nullopt},
        {R"({"id":"r1","rationale":7,"detail":"D"})", false, "", "", "", std::nullopt},
        {R"({"id":"r1","currentness":false,"status":"open"})", false, "", "", "", std::nullopt},
        {R"({"title":"no id"})", false, "", "", "", std::nullopt},
        {R"({"id":7})", false, "", "", "", std::nullopt},
        {R"({"id":null})", false, "", "", "", std::nullopt},
        {R"(["id"])", false, "", "", "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto r = TarnwickRecord::fromJSON(parse(c.json));
        // Stops the test on a mismatch; the rows expected to fail then skip the field checks,
        // which would dereference an empty optional.
        ASSERT_EQ(r.has_value(), c.decodes);
        if (!r)
            continue;
        EXPECT_EQ(r->id, "r1");
        EXPECT_EQ(r->title, c.title);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->detail, c.detail);
        EXPECT_EQ(r->path, c.path);
    }
}

TEST(WorkspaceRecords, WorkspaceParticipantAndAttentionAreStrict) {
    // A null status is the same as none, but a status of another type rejects the workspace.
    EXPECT_TRUE(TarnwickWorkspace::fromJSON(parse(R"({"id":"w","name":"W","status":null})")));
    EXPECT_FALSE(TarnwickWorkspace::fromJSON(parse(R"({"id":"w","name":"W","status":1})")));
    EXPECT_FALSE(TarnwickWorkspace::fromJSON(parse(R"({"id":"w"})")));

    // The id comes from the nested actor; the outer "actorId" of "x" is ignored, and below it
    // cannot stand in for a missing actor.
    const auto p = TarnwickParticipant::fromJSON(parse(
        R"({"actor":{"actorId":"a1","actorType":"agent"},"name":"N","role":"R","actorId":"x"})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->id, "a1");
    EXPECT_EQ(p->actorType, "agent");
    EXPECT_FALSE(TarnwickParticipant::fromJSON(
        parse(R"({"actorId":"a1","actorType":"agent","name":"N","role":"R"})")));
    EXPECT_FALSE(TarnwickParticipant::fromJSON(
        parse(R"({"actor":{"actorId":"a1"},"name":"N","role":"R"})")));

    EXPECT_TRUE(TarnwickAttention::fromJSON(
        parse(R"({"id":"i","kind":"k","summary":"s","status":"o","reason":"r"})")));
    // Without "reason" the item is refused, although its other four fields are in place.
    EXPECT_FALSE(
        TarnwickAttention::fromJSON(parse(R"({"id":"i","kind":"k","summary":"s","status":"o"})")));
}

namespace {
// A valid context that the failure cases damage one piece at a time. It leaves out "goal" and
// "provenanceTruncated", which shows that both are optional.
const char *kContext = R"({
  "workspace": {"id": "w", "name": "W"},
  "openTasks": [{"id": "t1"}], "findings": [], "proposedDecisions": [], "acceptedDecisions": [],
  "artifacts": [], "needsYou": [], "needsAttention": [], "participants": [],
  "provenanceSummary": ["a", "b"],
  "attentionCoverage": {"completeUnderRules": true},
  "slices": {"tasks": {"truncated": true}, "findings": {"truncated": false},
             "artifacts": {"truncated": true}}
})";

// Parses afresh on each call, so a change made for one case cannot leak into the next.
JSONValue contextWith(const std::function<void(tarnwick::JSONObject &)> &change) {
    JSONValue v = parse(kContext);
    change(*v.objectValue());
    return v;
}
} // namespace

TEST(WorkspaceRecords, ContextDerivesFlagsAndTruncatedSections) {
    const auto c = TarnwickWorkspaceContext::fromJSON(parse(kContext));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->workspace.id, "w");
    EXPECT_FALSE(c->goal);
    EXPECT_EQ(c->openTasks.size(), 1);
    // An absent flag reads as false, while a present one must be a real boolean, as the "yes" case
    // below shows.
    EXPECT_FALSE(c->provenanceTruncated);
    EXPECT_TRUE(c->attentionComplete);
    // Slices whose flag is false are left out, and the names come back sorted: "artifacts"
    // precedes "tasks" although the text has them the other way round.
    EXPECT_EQ(c->truncatedSections, (QStringList{"artifacts", "tasks"}));
    EXPECT_EQ(c->provenanceSummary, (QStringList{"a", "b"}));

    using Change = std::function<void(tarnwick::JSONObject &)>;
    // Each change breaks one rule. An optional goal must still be valid when present, and a single
    // bad task beside a good one rejects the whole context, so a caller never gets a silently
    // shortened list.
    const std::pair<const char *, Change> failing[] = {
        {"no attentionCoverage", [](auto &o) { o.erase("attentionCoverage"); }},
        {"coverage without flag", [](auto &o) { o.set("attentionCoverage", JSONValue::object()); }},
        {"no slices", [](auto &o) { o.erase("slices"); }},
        {"slice without flag",
         [](auto &o) {
             o.set("slices", JSONValue::object({{"x", JSONValue::object()}}));
         }},
        {"bad goal",
         [](auto &o) {
             o.set("goal", JSONValue::object({{"title", "no id"}}));
         }},
        {"one bad task",
         [](auto &o) {
             o.set("openTasks", JSONValue::array({JSONValue::object({{"id", "a"}}), 5}));
         }},
        {"no findings", [](auto &o) { o.erase("findings"); }},
        {"provenance not text", [](auto &o) { o.set("provenanceSummary", JSONValue::array({1})); }},
        {"provenanceTruncated not a flag", [](auto &o) { o.set("provenanceTruncated", "yes"); }},
    };
    for (const auto &[name, change] : failing)
        EXPECT_FALSE(TarnwickWorkspaceContext::fromJSON(contextWith(change))) << name;

    // An empty "slices" object is accepted and means nothing was cut, whereas a missing one is an
    // error.
    const auto withGoal = TarnwickWorkspaceContext::fromJSON(contextWith([](auto &o) {
        o.set("goal", JSONValue::object({{"id", "g"}, {"title", "Goal"}}));
        o.set("provenanceTruncated", true);
        o.set("slices", JSONValue::object());
    }));
    ASSERT_TRUE(withGoal);
    EXPECT_EQ(withGoal->goal->title, "Goal");
    EXPECT_TRUE(withGoal->provenanceTruncated);
    EXPECT_TRUE(withGoal->truncatedSections.isEmpty());
}

TEST(WorkspaceRecords, SessionsListIsAllOrNothing) {
    // A null expiry decodes as no expiry; the session itself stays valid.
    const auto ok = TarnwickAgentSessions::fromJSON(parse(
        R"({"workspaceId":"w","truncated":true,"sessions":[{"id":"s","workspaceId":"w","agentDisplayName":"A","harness":"codex","state":"running","expiresAt":null}]})"));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->truncated);
    EXPECT_FALSE(ok->sessions.front().expiresAt);
    // "truncated" is required even for an empty list, so a reader is never left guessing whether
    // the list is complete.
    EXPECT_FALSE(TarnwickAgentSessions::fromJSON(parse(R"({"workspaceId":"w","sessions":[]})")));
    // The one session lacks "state", and that rejects the entire list.
    EXPECT_FALSE(TarnwickAgentSessions::fromJSON(parse(
        R"({"workspaceId":"w","truncated":false,"sessions":[{"id":"s","workspaceId":"w","agentDisplayName":"A","harness":"codex"}]})")));
}

namespace {
// The name "Codex" and the harness "codex" differ in case, which lets the title tests tell which
// of the two was used.
TarnwickAgentSession session(QString state, std::optional<QString> expires = std::nullopt) {
    TarnwickAgentSession s;
    s.id = "s";
    s.workspaceId = "w";
    s.agentDisplayName = "Codex";
    s.harness = "codex";
    s.state = std::move(state);
    s.expiresAt = std::move(expires);
    return s;
}
} // namespace

// Running, starting and stopping are believed only while the expiry lies strictly after now.
// Ended, failed and idle hold without a live expiry.
TEST(WorkspaceRecords, DisplayedStateNeedsALiveExpiry) {
    const QDateTime now = at("2026-01-01T10:00:00Z");
    struct Case {
        const char *state;
        std::optional<QString> expires;
        const char *word;
    };
    // Offsets are applied before comparing: 12:00:01+02:00 is 10:00:01Z, one second ahead of now,
    // so "Starting" shows, while 11:00:00+02:00 is 09:00:00Z and already past. An expiry equal to
    // now has run out, yet half a second more is enough. State names are case-sensitive, so
    // "Running" is unknown even with a distant expiry.
    const Case cases[] = {
        {"running", std::nullopt, "Unknown"},
        {"running", QString("2026-01-01T10:00:00Z"), "Unknown"},
        {"running", QString("2026-01-01T10:00:01Z"), "Active"},
        {"running", QString("2026-01-01T10:00:00.500Z"), "Active"},
        {"starting", QString("2026-01-01T12:00:01+02:00"), "Starting"},
        {"stopping", QString("2026-01-01T11:00:00+02:00"), "Unknown"},
        {"running", QString("soon"), "Unknown"},
        {"exited", QString("2020-01-01T00:00:00Z"), "Ended"},
        {"failed", std::nullopt, "Failed"},
        {"idle", std::nullopt, "Idle"},
        {"Running", QString("2027-01-01T00:00:00Z"), "Unknown"},
        {"paused", std::nullopt, "Unknown"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(session(c.state, c.expires).displayedState(now), c.word) << c.state;
}

TEST(WorkspaceRecords, ListTitleCombinesNameAndTask) {
    struct Case {
        const char *name;
        std::optional<QString> task;
        const char *title;
    };
    // A blank name gives way to the task, or to the harness when there is no task. The task is
    // dropped if it equals the name, ignoring case and accents, and stands alone if it already
    // opens with the name and the separator. "Codexify" merely shares its first letters with
    // "Codex", so both parts are shown.
    const Case cases[] = {
        {" Codex ", std::nullopt, "Codex"},
        {"  ", std::nullopt, "codex"},
        {"", QString(" Fix login "), "Fix login"},
        {"Codex", QString("codex"), "Codex"},
        {"Café", QString("CAFE"), "Café"},
        {"Codex", QString("CODEX · fix login"), "CODEX · fix login"},
        {"Codex", QString("Fix login"), "Codex · Fix login"},
        {"Codex", QString("Codexify"), "Codex · Codexify"},
    };
    for (const Case &c : cases) {
        TarnwickAgentSession s = session("idle");
        s.agentDisplayName = c.name;
        s.taskTitle = c.task;
        EXPECT_EQ(s.listTitle(), c.title) << c.name;
    }
}

// Sessions with a readable start come before those without one, and ids settle the order between
// two that have none.
TEST(WorkspaceRecords, ListOrderIsNewestFirstThenById) {
    auto started = [](const char *id, std::optional<QString> when) {
        TarnwickAgentSession s = session("idle");
        s.id = id;
        s.startedAt = std::move(when);
        return s;
    };
    const auto a = started("a", std::nullopt);
    const auto b = started("b", std::nullopt);
    const auto newer = started("z", QString("2026-01-01T10:00:00.250Z"));
    const auto older = started("y", QString("2026-01-01T10:00:00Z"));
    // An unreadable start does not count as a time, so this one sorts behind "older", and behind
    // "b" by id.
    const auto unreadable = started("c", QString("yesterday"));
    EXPECT_TRUE(TarnwickAgentSession::listOrder(a, b));
    EXPECT_FALSE(TarnwickAgentSession::listOrder(b, a));
    // A session must not come before itself: std::sort and similar algorithms need a strict
    // ordering.
    EXPECT_FALSE(TarnwickAgentSession::listOrder(a, a));
    // The starts differ by a quarter of a second, so fractions have to survive parsing for this to
    // hold.
    EXPECT_TRUE(TarnwickAgentSession::listOrder(newer, older));
    EXPECT_TRUE(TarnwickAgentSession::listOrder(older, a));
    EXPECT_TRUE(TarnwickAgentSession::listOrder(b, unreadable));
    EXPECT_TRUE(TarnwickAgentSession::listOrder(older, unreadable));
}

TEST(WorkspaceRecords, AgeLabelsWordWholeUnits) {
    struct Case {
        std::int64_t seconds;
        const char *label;
        const char *spoken;
    };
    // Units are cut down, not rounded: 3599 seconds is 59 whole minutes, and one second more makes
    // an hour. The spoken form also needs the singular at exactly one unit.
    const Case cases[] = {{0, "<1m", "less than a minute"}, {59, "<1m", "less than a minute"},
                          {60, "1m", "1 minute"},           {3599, "59m", "59 minutes"},
                          {3600, "1h", "1 hour"},           {86399, "23h", "23 hours"},
                          {86400, "1d", "1 day"},           {172800, "2d", "2 days"}};
    for (const Case &c : cases) {
        EXPECT_EQ(TarnwickAgentSession::ageLabel(c.seconds), c.label);
        EXPECT_EQ(TarnwickAgentSession::spokenAge(c.seconds), c.spoken);
    }
    const QDateTime now = at("2026-01-01T10:00:00Z");
    // The gap is 60.1 seconds and is cut to 60.
    EXPECT_EQ(TarnwickAgentSession::elapsed(QString("2026-01-01T09:58:59.900Z"), now), 60);
    // A start in the future, as when two clocks disagree, counts as zero instead of a negative
    // age, so the label below is "<1m".
    EXPECT_EQ(TarnwickAgentSession::elapsed(QString("2026-01-01T11:00:00Z"), now), 0);
    EXPECT_EQ(TarnwickAgentSession::ageLabel(std::optional<QString>("2026-01-01T11:00:00Z"), now),
              "<1m");
    EXPECT_FALSE(TarnwickAgentSession::elapsed(std::nullopt, now));
    // A date without a time is not accepted as a timestamp, so there is no label at all instead of
    // an age counted from midnight.
    EXPECT_FALSE(TarnwickAgentSession::ageLabel(std::optional<QString>("2026-01-01"), now));
    EXPECT_EQ(TarnwickAgentSession::ageLabel(at("2026-01-01T07:00:00Z"), now), "3h");
}
