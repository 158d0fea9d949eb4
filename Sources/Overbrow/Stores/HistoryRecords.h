#pragma once

// The records of the seven-day session history: an entry per kept hook event, a step per
// tool call, the outcome of a held request, and a decision joined with its receipt. Every
// record is redacted and capped whenever it is built, from a feed row or from a stored row,
// so a row read back passes the current redaction before any view sees it.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryScrub.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QUuid>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace overbrow {

struct HistoryOutcome {
    enum class Kind {
        unmodeled,
        allowed,
        allowedAlwaysSession,
        denied,
        expired,
        hookGone,
        appQuit
    };
    Kind kind = Kind::allowed;
    std::string text; // the held code of `unmodeled`

    static HistoryOutcome unmodeled(std::string code) { return {Kind::unmodeled, std::move(code)}; }
    static HistoryOutcome of(Kind kind) { return {kind, {}}; }
    static HistoryOutcome from(HookEntryOutcome outcome);
    // The six fixed codes exactly; other text is unmodeled; the empty text is no outcome.
    static std::optional<HistoryOutcome> fromCode(std::string_view code);

    std::string code() const;
    // The feed's outcome of the same name; none for an unmodeled one.
    std::optional<HookEntryOutcome> feedOutcome() const;

    bool operator==(const HistoryOutcome &) const = default;
};

struct HistoryEntry {
    QUuid id;
    IntakeTime timestamp;
    std::string agent;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;
    std::optional<std::string> sessionID;
    tarnwick::HookEventKind kind = tarnwick::HookEventKind::other;
    std::optional<std::string> toolName;
    std::string summary;
    std::optional<HistoryOutcome> outcome;
    std::optional<IntakeTime> outcomeAt;
    std::optional<std::string> cwd;
    std::optional<std::string> detail;

    static constexpr std::size_t agentCap = 128, ttyCap = 128, sessionIDCap = 256,
                                 toolNameCap = 256, summaryCap = 1000, outcomeCap = 64,
                                 cwdCap = 1024, detailCap = 2048;

    // The one builder: every other way of making an entry ends here, and it applies the caps.
    static HistoryEntry make(QUuid id, IntakeTime timestamp, std::string_view agent,
                             std::optional<std::uint32_t> pid, std::optional<std::string> tty,
                             std::optional<std::string> sessionID, tarnwick::HookEventKind kind,
                             std::optional<std::string> toolName, std::string_view summary,
                             std::optional<HistoryOutcome> outcome,
                             std::optional<IntakeTime> outcomeAt, std::optional<std::string> cwd,
                             std::optional<std::string> detail);
    static HistoryEntry fromFeed(const HookFeedEntry &entry);

    RegistrySessionKey key() const { return {agent, pid, tty}; }

    // The stored row as the day files keep it.
    struct Row {
        std::string agent;
        std::string id;
        std::string kind;
        std::optional<std::string> outcome;
        std::optional<std::string> outcomeAt;
        std::optional<std::uint32_t> pid;
        std::optional<std::string> sessionID;
        std::string summary;
        std::string timestamp;
        std::optional<std::string> toolName;
        std::optional<std::string> tty;
        std::optional<std::string> cwd;
        std::optional<std::string> detail;
        std::optional<std::int64_t> redaction;

        static Row of(const HistoryEntry &entry);
        // Strict about types; the text says what is wrong ("missing summary").
        static std::expected<Row, std::string> fromJSON(const tarnwick::JSONValue &value);
        tarnwick::JSONValue json() const;
        bool isReadable() const;
        std::optional<HistoryEntry> entry() const;
        bool operator==(const Row &) const = default;
    };

    // The row's JSON text with sorted keys and one line feed.
    static std::string encode(const HistoryEntry &entry);
    static std::optional<HistoryEntry> decode(std::string_view line);
    // The scrub's rewrite rule for history rows.
    static std::optional<HistoryScrub::Answer> scrubbed(std::string_view line);

    bool operator==(const HistoryEntry &) const = default;
};

struct SessionStep {
    QUuid entryId;
    IntakeTime timestamp;
    std::string agent;
    std::optional<std::uint32_t> pid;
    std::optional<std::string> tty;
    std::optional<std::string> sessionID;
    tarnwick::HookEventKind kind = tarnwick::HookEventKind::other;
    std::optional<std::string> toolName;
    std::int64_t seq = 0;
    std::optional<std::string> input;
    std::optional<std::string> output;
    std::string status;

    static constexpr std::string_view openStatus = "open";
    static constexpr std::size_t agentCap = 128, ttyCap = 128, sessionIDCap = 256,
                                 toolNameCap = 256, statusCap = 64;

    static bool isStepKind(tarnwick::HookEventKind kind);

    // The one builder; it redacts the tool fields and applies the caps.
    static SessionStep make(QUuid entryId, IntakeTime timestamp, std::string_view agent,
                            std::optional<std::uint32_t> pid, std::optional<std::string> tty,
                            std::optional<std::string> sessionID, tarnwick::HookEventKind kind,
                            std::optional<std::string> toolName, std::int64_t seq,
                            const std::optional<std::string> &input,
                            const std::optional<std::string> &output, std::string_view status);
    static SessionStep fromFeed(const HookFeedEntry &entry, std::int64_t seq);
    // The canonical JSON of a member of the payload that is itself an object.
    static std::optional<std::string> subObjectJSON(std::string_view name,
                                                    std::string_view payload);

    RegistrySessionKey key() const { return {agent, pid, tty}; }
    bool isOpen() const { return status == openStatus; }

    struct Row {
        std::string agent;
        std::string entryId;
        std::string kind;
        std::optional<std::string> input;
        std::optional<std::string> output;
        std::optional<std::uint32_t> pid;
        std::int64_t seq = 0;
        std::optional<std::string> sessionID;
        std::string status;
        std::string timestamp;
        std::optional<std::string> toolName;
        std::optional<std::string> tty;
        std::optional<std::int64_t> redaction;

        static Row of(const SessionStep &step);
        static std::expected<Row, std::string> fromJSON(const tarnwick::JSONValue &value);
        tarnwick::JSONValue json() const;
        // The step's id and time, when both read.
        std::optional<std::pair<QUuid, IntakeTime>> identity() const;
        std::optional<SessionStep> step() const;
        RegistrySessionKey key() const { return {agent, pid, tty}; }
        bool isOpen() const { return status == openStatus; }
        bool operator==(const Row &) const = default;
    };

    static std::string encode(const SessionStep &step);
    static std::optional<SessionStep> decode(std::string_view line);
    static std::optional<HistoryScrub::Answer> scrubbed(std::string_view line);

    bool operator==(const SessionStep &) const = default;
};

struct DecisionRecord {
    HistoryEntry entry;
    std::optional<ApprovalReceiptRow> receipt;

    // The receipt's decision, else the entry's outcome code, else an em dash.
    std::string label() const;
    // The receipt's time when it reads, else the outcome's time, else the entry's.
    IntakeTime at() const;

    bool operator==(const DecisionRecord &) const = default;
};

} // namespace overbrow
