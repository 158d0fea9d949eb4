/*
 * Turns hook feed entries into history entries and session steps, and both into JSON lines and
 * back. Both records are built by their make, which caps and redacts texts whether they come from
 * the feed or from a stored line. A nested Row is the plain form in between: encode runs Row::of,
 * json and canonical, and decode runs parse, fromJSON and then entry or step. Rows written here
 * carry redaction 1, by which scrubbed tells lines already cleaned from those to write anew. A
 * decision's label and time come from its receipt first and its entry second.
 */
#include "Overbrow/Stores/HistoryRecords.h"

#include "Overbrow/Stores/HistoryDayFiles.h"
#include "Overbrow/Stores/HistoryRedaction.h"
#include "Overbrow/Stores/ReplaySteps.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <cmath>
#include <limits>

namespace overbrow {

namespace {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

// Readers of one member of a stored row. A null optional member is absent; a null required
// member is missing; any other type is wrong.
struct RowReader {
    const JSONObject &object;

    const JSONValue *present(std::string_view key) const {
        const JSONValue *value = object.find(key);
        return value && !value->isNull() ? value : nullptr;
    }

    std::expected<std::string, std::string> text(std::string_view key) const {
        const JSONValue *value = present(key);
        if (!value)
            return std::unexpected("missing " + std::string(key));
        if (!value->stringValue())
            return std::unexpected("wrong type for " + std::string(key));
        return *value->stringValue();
    }

    std::expected<std::optional<std::string>, std::string>
    optionalText(std::string_view key) const {
        // Tests for presence first, because text would report an absent member as an error; a
        // member of the wrong type still fails.
        if (!present(key))
            return std::optional<std::string>();
        auto value = text(key);
        if (!value)
            return std::unexpected(value.error());
        return std::optional<std::string>(std::move(*value));
    }

    // An integer, or a double that holds one exactly, within the bounds.
    std::expected<std::optional<std::int64_t>, std::string>
    optionalInteger(std::string_view key, std::int64_t low, std::int64_t high) const {
        const JSONValue *value = present(key);
        if (!value)
            return std::optional<std::int64_t>();
        std::optional<std::int64_t> number = value->kind() == JSONValue::Kind::integer
                                                 ? value->intValue()
                                                 : std::optional<std::int64_t>();
        if (!number && value->kind() == JSONValue::Kind::floating) {
            const double d = *value->doubleValue();
            // 9.2e18 lies just below 2^63, about 9.223e18, so the cast cannot overflow. 12.0 reads
            // as 12, while 12.5, an infinity and NaN leave `number` empty and are refused below.
            if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18)
                number = static_cast<std::int64_t>(d);
        }
        if (!number || *number < low || *number > high)
            return std::unexpected("wrong type for " + std::string(key));
        return number;
    }

    // The bounds 0 to 4294967295 make the narrowing cast lossless; a pid of -1 fails the read
    // instead of wrapping to 4294967295.
    std::expected<std::optional<std::uint32_t>, std::string> pid() const {
        auto value = optionalInteger("pid", 0, std::numeric_limits<std::uint32_t>::max());
        if (!value)
            return std::unexpected(value.error());
        if (!*value)
            return std::optional<std::uint32_t>();
        return std::optional<std::uint32_t>(static_cast<std::uint32_t>(**value));
    }
};

// Used as -anyInteger to anyInteger: negating the largest value stays in range, and only the
// smallest 64-bit integer falls outside the bounds.
constexpr std::int64_t anyInteger = std::numeric_limits<std::int64_t>::max();

std::string cap(std::string_view text, std::size_t limit) {
    return HistoryRedaction::text(text, limit);
}

std::optional<std::string> capPresent(const std::optional<std::string> &text, std::size_t limit) {
    if (!text)
        return std::nullopt;
    return HistoryRedaction::text(*text, limit);
}

// An absent value adds no member, so no null is written for it; the reader takes a missing member
// and a null alike.
void setIf(JSONObject &object, std::string_view key, const std::optional<std::string> &value) {
    if (value)
        object.set(std::string(key), *value);
}

template <typename T> std::optional<T> parsedLine(std::string_view line) {
    const auto value = JSONValue::parse(line);
    if (!value)
        return std::nullopt;
    auto row = T::fromJSON(*value);
    if (!row)
        return std::nullopt;
    return std::move(*row);
}

} // namespace

// ----- Outcomes

HistoryOutcome HistoryOutcome::from(HookEntryOutcome outcome) {
    // Without a default label, a compiler can warn when an enumerator has no case; a value outside
    // the enumeration falls to `expired` below.
    switch (outcome) {
    case HookEntryOutcome::allowed:
        return of(Kind::allowed);
    case HookEntryOutcome::allowedAlwaysSession:
        return of(Kind::allowedAlwaysSession);
    case HookEntryOutcome::denied:
        return of(Kind::denied);
    case HookEntryOutcome::expired:
        return of(Kind::expired);
    case HookEntryOutcome::hookGone:
        return of(Kind::hookGone);
    case HookEntryOutcome::appQuit:
        return of(Kind::appQuit);
    }
    return of(Kind::expired);
}

// Compares against code() itself, so reading and writing share one table. "allowedAlways(session)"
// gives allowedAlwaysSession; an unknown code such as "paused" is kept as unmodeled with its text,
// and goes back out unchanged unless make's cap alters it; an empty code is no outcome.
std::optional<HistoryOutcome> HistoryOutcome::fromCode(std::string_view code) {
    if (code.empty())
        return std::nullopt;
    for (const Kind kind : {Kind::allowed, Kind::allowedAlwaysSession, Kind::denied, Kind::expired,
                            Kind::hookGone, Kind::appQuit})
        if (of(kind).code() == code)
            return of(kind);
    return unmodeled(std::string(code));
}

std::string HistoryOutcome::code() const {
    switch (kind) {
    // `text` holds the code of an unmodeled outcome. The other kinds have fixed spellings that
    // stored rows depend on: changing one makes older lines read as unmodeled.
    case Kind::unmodeled:
        return text;
    case Kind::allowed:
        return "allowed";
    case Kind::allowedAlwaysSession:
        return "allowedAlways(session)";
    case Kind::denied:
        return "denied";
    case Kind::expired:
        return "expired";
    case Kind::hookGone:
        return "hookGone";
    case Kind::appQuit:
        return "appQuit";
    }
    return text;
}

std::optional<HookEntryOutcome> HistoryOutcome::feedOutcome() const {
    switch (kind) {
    case Kind::unmodeled:
        return std::nullopt;
    case Kind::allowed:
        return HookEntryOutcome::allowed;
    case Kind::allowedAlwaysSession:
        return HookEntryOutcome::allowedAlwaysSession;
    case Kind::denied:
        return HookEntryOutcome::denied;
    case Kind::expired:
        return HookEntryOutcome::expired;
    case Kind::hookGone:
        return HookEntryOutcome::hookGone;
    case Kind::appQuit:
        return HookEntryOutcome::appQuit;
    }
    return std::nullopt;
}

// ----- Entries

HistoryEntry HistoryEntry::make(QUuid id, IntakeTime timestamp, std::string_view agent,
                                std::optional<std::uint32_t> pid, std::optional<std::string> tty,
                                std::optional<std::string> sessionID, tarnwick::HookEventKind kind,
                                std::optional<std::string> toolName, std::string_view summary,
                                std::optional<HistoryOutcome> outcome,
                                std::optional<IntakeTime> outcomeAt, std::optional<std::string> cwd,
                                std::optional<std::string> detail) {
    // Both new feed entries and rows read back come through here, so the limits apply to a stored
    // text on reading too. Id, times, pid and kind are taken as given.
    HistoryEntry entry;
    entry.id = id;
    entry.timestamp = timestamp;
    entry.agent = cap(agent, agentCap);
    entry.pid = pid;
    entry.tty = capPresent(tty, ttyCap);
    entry.sessionID = capPresent(sessionID, sessionIDCap);
    entry.kind = kind;
    entry.toolName = capPresent(toolName, toolNameCap);
    entry.summary = cap(summary, summaryCap);
    if (outcome && outcome->kind == HistoryOutcome::Kind::unmodeled)
        outcome->text = cap(outcome->text, outcomeCap);
    entry.outcome = std::move(outcome);
    entry.outcomeAt = outcomeAt;
    entry.cwd = capPresent(cwd, cwdCap);
    // Trimming serves the test alone: a detail of nothing but blanks is dropped, while any other
    // is passed to cap untrimmed.
    if (detail && !tarnwick::text::trimmedWhitespaceAndNewlines(*detail).empty())
        entry.detail = cap(*detail, detailCap);
    return entry;
}

// The payload itself is not copied: redactedDetail derives the detail from it and the summary, and
// make caps the result.
HistoryEntry HistoryEntry::fromFeed(const HookFeedEntry &entry) {
    return make(entry.id, entry.timestamp, entry.agent, entry.pid, entry.tty, entry.sessionID,
                entry.kind, entry.toolName, entry.summary,
                entry.outcome ? std::optional(HistoryOutcome::from(*entry.outcome)) : std::nullopt,
                entry.outcomeAt, entry.cwd,
                ReplaySteps::redactedDetail(entry.summary, entry.payloadJSON));
}

// Takes the entry's texts as they are, relying on make having cleaned them; an entry filled in by
// hand would be marked as redacted all the same. The marker of 1 keeps entry from applying the
// legacy cleaning and makes scrubbed leave the line alone.
HistoryEntry::Row HistoryEntry::Row::of(const HistoryEntry &entry) {
    Row row;
    row.agent = entry.agent;
    row.id = uuidText(entry.id);
    row.kind = std::string(tarnwick::tarnwickName(entry.kind));
    if (entry.outcome)
        row.outcome = entry.outcome->code();
    if (entry.outcomeAt)
        row.outcomeAt = HistoryDayFiles::timeText(*entry.outcomeAt);
    row.pid = entry.pid;
    row.sessionID = entry.sessionID;
    row.summary = entry.summary;
    row.timestamp = HistoryDayFiles::timeText(entry.timestamp);
    row.toolName = entry.toolName;
    row.tty = entry.tty;
    row.cwd = entry.cwd;
    row.detail = entry.detail;
    row.redaction = 1;
    return row;
}

// Strict about types: one wrong or missing required member refuses the whole row. Members not
// named here are ignored, and so are lost when the row is encoded again.
std::expected<HistoryEntry::Row, std::string> HistoryEntry::Row::fromJSON(const JSONValue &value) {
    const JSONObject *object = value.objectValue();
    if (!object)
        return std::unexpected(std::string("not an object"));
    const RowReader read{*object};
    Row row;
// Each use returns from fromJSON at the first failed member, so the error names that one. The `if`
// scope lets the uses share the name `got`; the steps' reader defines the macro again after the
// #undef.
#define OVERBROW_READ(field, expression)                                                           \
    if (auto got = (expression); got)                                                              \
        row.field = std::move(*got);                                                               \
    else                                                                                           \
        return std::unexpected(got.error());
    OVERBROW_READ(agent, read.text("agent"))
    OVERBROW_READ(id, read.text("id"))
    OVERBROW_READ(kind, read.text("kind"))
    OVERBROW_READ(outcome, read.optionalText("outcome"))
    OVERBROW_READ(outcomeAt, read.optionalText("outcomeAt"))
    OVERBROW_READ(pid, read.pid())
    OVERBROW_READ(sessionID, read.optionalText("sessionID"))
    OVERBROW_READ(summary, read.text("summary"))
    OVERBROW_READ(timestamp, read.text("timestamp"))
    OVERBROW_READ(toolName, read.optionalText("toolName"))
    OVERBROW_READ(tty, read.optionalText("tty"))
    OVERBROW_READ(cwd, read.optionalText("cwd"))
    OVERBROW_READ(detail, read.optionalText("detail"))
    OVERBROW_READ(redaction, read.optionalInteger("redaction", -anyInteger, anyInteger))
#undef OVERBROW_READ
    return row;
}

JSONValue HistoryEntry::Row::json() const {
    JSONObject object;
    object.set("agent", agent);
    setIf(object, "cwd", cwd);
    setIf(object, "detail", detail);
    object.set("id", id);
    object.set("kind", kind);
    setIf(object, "outcome", outcome);
    setIf(object, "outcomeAt", outcomeAt);
    if (pid)
        object.set("pid", static_cast<long long>(*pid));
    if (redaction)
        object.set("redaction", static_cast<long long>(*redaction));
    setIf(object, "sessionID", sessionID);
    object.set("summary", summary);
    object.set("timestamp", timestamp);
    setIf(object, "toolName", toolName);
    setIf(object, "tty", tty);
    return object;
}

// The id and the timestamp decide. A bad outcomeAt does not make the row unreadable, as entry
// merely drops it.
bool HistoryEntry::Row::isReadable() const {
    return parseUUIDText(id) && HistoryDayFiles::readTime(timestamp);
}

std::optional<HistoryEntry> HistoryEntry::Row::entry() const {
    const auto uuid = parseUUIDText(id);
    const auto time = HistoryDayFiles::readTime(timestamp);
    if (!uuid || !time)
        return std::nullopt;
    std::optional<IntakeTime> settledAt;
    if (outcomeAt)
        settledAt = HistoryDayFiles::readTime(*outcomeAt);
    // Rows from before the redaction marker get the cleaning their texts never had.
    const bool legacy = !redaction || *redaction < 1;
    // A row without a marker, or with 0, is legacy; with 1 its summary and detail pass unchanged
    // to make, which still caps them. The other texts have no legacy step.
    const std::string storedSummary = legacy ? HistoryRedaction::legacySummary(summary) : summary;
    const std::optional<std::string> storedDetail =
        legacy ? HistoryRedaction::legacyDetail(detail) : detail;
    return make(*uuid, *time, agent, pid, tty, sessionID, HistoryDayFiles::kindFromName(kind),
                toolName, storedSummary,
                outcome ? HistoryOutcome::fromCode(*outcome) : std::nullopt, settledAt, cwd,
                storedDetail);
}

// The line feed ends the row in its day file. One inside a text cannot split the row, since JSON
// strings hold it escaped.
std::string HistoryEntry::encode(const HistoryEntry &entry) {
    std::string line = Row::of(entry).json().canonical();
    line.push_back('\n');
    return line;
}

std::optional<HistoryEntry> HistoryEntry::decode(std::string_view line) {
    const auto row = parsedLine<Row>(line);
    return row ? row->entry() : std::nullopt;
}

// Answers true and no text for a line marked 1 or higher, false and a new line for a readable one
// without that marker, and nothing for a line it cannot read. A row without redaction is cleaned
// by entry, encode marks it 1, and a second pass over the new line answers true, so the scrub
// settles after one rewrite.
std::optional<HistoryScrub::Answer> HistoryEntry::scrubbed(std::string_view line) {
    const auto row = parsedLine<Row>(line);
    if (!row || !row->isReadable())
        return std::nullopt;
    if (row->redaction && *row->redaction >= 1)
        return HistoryScrub::Answer{true, {}};
    const auto entry = row->entry();
    if (!entry)
        return std::nullopt;
    return HistoryScrub::Answer{false, encode(*entry)};
}

// ----- Steps

bool SessionStep::isStepKind(tarnwick::HookEventKind kind) {
    using enum tarnwick::HookEventKind;
    // The kinds that concern a tool call. make and fromFeed do not ask this, so a step of another
    // kind is built just as readily.
    return kind == preToolUse || kind == postToolUse || kind == postToolUseFailure ||
           kind == permissionRequest;
}

SessionStep SessionStep::make(QUuid entryId, IntakeTime timestamp, std::string_view agent,
                              std::optional<std::uint32_t> pid, std::optional<std::string> tty,
                              std::optional<std::string> sessionID, tarnwick::HookEventKind kind,
                              std::optional<std::string> toolName, std::int64_t seq,
                              const std::optional<std::string> &input,
                              const std::optional<std::string> &output, std::string_view status) {
    SessionStep step;
    step.entryId = entryId;
    step.timestamp = timestamp;
    step.agent = cap(agent, agentCap);
    step.pid = pid;
    step.tty = capPresent(tty, ttyCap);
    step.sessionID = capPresent(sessionID, sessionIDCap);
    step.kind = kind;
    step.toolName = capPresent(toolName, toolNameCap);
    step.seq = seq;
    // Input and output are redacted together by toolFields, not one by one through cap. The pair
    // is local to this call, so its two halves can be moved out.
    auto [storedInput, storedOutput] = HistoryRedaction::toolFields(input, output);
    step.input = std::move(storedInput);
    step.output = std::move(storedOutput);
    step.status = cap(status, statusCap);
    return step;
}

SessionStep SessionStep::fromFeed(const HookFeedEntry &entry, std::int64_t seq) {
    // A step without an outcome gets openStatus, so the status member, which the reader requires,
    // is filled in either case.
    const std::string status =
        entry.outcome ? HistoryOutcome::from(*entry.outcome).code() : std::string(openStatus);
    return make(entry.id, entry.timestamp, entry.agent, entry.pid, entry.tty, entry.sessionID,
                entry.kind, entry.toolName, seq, subObjectJSON("tool_input", entry.payloadJSON),
                subObjectJSON("tool_response", entry.payloadJSON), status);
}

// Gives the named member of the payload when it is an object. For
// {"tool_input":{"a":1},"tool_response":"ok"} the input is the inner object's JSON, and the output
// is absent because "ok" is a string.
std::optional<std::string> SessionStep::subObjectJSON(std::string_view name,
                                                      std::string_view payload) {
    const std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(payload);
    if (trimmed.empty())
        return std::nullopt;
    const auto value = JSONValue::parse(trimmed);
    if (!value || !value->objectValue())
        return std::nullopt;
    const JSONValue *member = (*value)[name];
    if (!member || !member->objectValue())
        return std::nullopt;
    return member->canonical();
}

// As with entries, the marker vouches for what make did. The kind is stored by name and read back
// by kindFromName, where an unknown name turns into `other`.
SessionStep::Row SessionStep::Row::of(const SessionStep &step) {
    Row row;
    row.agent = step.agent;
    row.entryId = uuidText(step.entryId);
    row.kind = std::string(tarnwick::tarnwickName(step.kind));
    row.input = step.input;
    row.output = step.output;
    row.pid = step.pid;
    row.seq = step.seq;
    row.sessionID = step.sessionID;
    row.status = step.status;
    row.timestamp = HistoryDayFiles::timeText(step.timestamp);
    row.toolName = step.toolName;
    row.tty = step.tty;
    row.redaction = 1;
    return row;
}

std::expected<SessionStep::Row, std::string> SessionStep::Row::fromJSON(const JSONValue &value) {
    const JSONObject *object = value.objectValue();
    if (!object)
        return std::unexpected(std::string("not an object"));
    const RowReader read{*object};
    Row row;
#define OVERBROW_READ(field, expression)                                                           \
    if (auto got = (expression); got)                                                              \
        row.field = std::move(*got);                                                               \
    else                                                                                           \
        return std::unexpected(got.error());
    OVERBROW_READ(agent, read.text("agent"))
    OVERBROW_READ(entryId, read.text("entryId"))
    OVERBROW_READ(kind, read.text("kind"))
    OVERBROW_READ(input, read.optionalText("input"))
    OVERBROW_READ(output, read.optionalText("output"))
    OVERBROW_READ(pid, read.pid())
    OVERBROW_READ(sessionID, read.optionalText("sessionID"))
    OVERBROW_READ(status, read.text("status"))
    OVERBROW_READ(timestamp, read.text("timestamp"))
    OVERBROW_READ(toolName, read.optionalText("toolName"))
    OVERBROW_READ(tty, read.optionalText("tty"))
    OVERBROW_READ(redaction, read.optionalInteger("redaction", -anyInteger, anyInteger))
#undef OVERBROW_READ
    const auto seq = read.optionalInteger("seq", -anyInteger, anyInteger);
    // seq is read as optional and then required by hand, as RowReader has no required integer: the
    // outer test catches a wrong type, the next one an absent or null member. A seq of 0 is a
    // value and passes.
    if (!seq)
        return std::unexpected(seq.error());
    if (!*seq)
        return std::unexpected(std::string("missing seq"));
    row.seq = **seq;
    return row;
}

JSONValue SessionStep::Row::json() const {
    JSONObject object;
    object.set("agent", agent);
    object.set("entryId", entryId);
    setIf(object, "input", input);
    object.set("kind", kind);
    setIf(object, "output", output);
    if (pid)
        object.set("pid", static_cast<long long>(*pid));
    if (redaction)
        object.set("redaction", static_cast<long long>(*redaction));
    object.set("seq", static_cast<long long>(seq));
    setIf(object, "sessionID", sessionID);
    object.set("status", status);
    object.set("timestamp", timestamp);
    setIf(object, "toolName", toolName);
    setIf(object, "tty", tty);
    return object;
}

// The one test of readability, shared by step and scrubbed, so a row that passes in scrubbed does
// not then fail in step.
std::optional<std::pair<QUuid, IntakeTime>> SessionStep::Row::identity() const {
    const auto uuid = parseUUIDText(entryId);
    const auto time = HistoryDayFiles::readTime(timestamp);
    if (!uuid || !time)
        return std::nullopt;
    return std::pair{*uuid, *time};
}

// There is no legacy branch as in HistoryEntry::Row::entry: make runs toolFields over input and
// output each time, whatever the marker says, so texts already redacted go through it again.
std::optional<SessionStep> SessionStep::Row::step() const {
    const auto id = identity();
    if (!id)
        return std::nullopt;
    return make(id->first, id->second, agent, pid, tty, sessionID,
                HistoryDayFiles::kindFromName(kind), toolName, seq, input, output, status);
}

std::string SessionStep::encode(const SessionStep &step) {
    std::string line = Row::of(step).json().canonical();
    line.push_back('\n');
    return line;
}

std::optional<SessionStep> SessionStep::decode(std::string_view line) {
    const auto row = parsedLine<Row>(line);
    return row ? row->step() : std::nullopt;
}

// Gives the same answers as for entries: marked lines are kept, readable unmarked ones are rebuilt
// by step and encoded with marker 1, and the rest give nothing.
std::optional<HistoryScrub::Answer> SessionStep::scrubbed(std::string_view line) {
    const auto row = parsedLine<Row>(line);
    if (!row || !row->identity())
        return std::nullopt;
    if (row->redaction && *row->redaction >= 1)
        return HistoryScrub::Answer{true, {}};
    const auto step = row->step();
    if (!step)
        return std::nullopt;
    return HistoryScrub::Answer{false, encode(*step)};
}

// ----- Decisions

std::string DecisionRecord::label() const {
    // The receipt's own word wins over the entry's outcome code; the dash shows that neither
    // exists.
    if (receipt)
        return receipt->decision;
    if (entry.outcome)
        return entry.outcome->code();
    return "\u2014";
}

IntakeTime DecisionRecord::at() const {
    // A receipt whose date does not read falls through to the entry, so the order is receipt date,
    // outcome time, entry time. Without a receipt, an entry of 10:00 gives 10:00 while it is open,
    // and 10:05 once it was settled at 10:05.
    if (receipt)
        if (const auto date = receipt->date())
            return *date;
    return entry.outcomeAt.value_or(entry.timestamp);
}

} // namespace overbrow
