/*
 * Filters, counts and exports ledger records held in memory, leaving the given span unchanged.
 * runQuery copies the records that meet every condition of the query and then trims them to the
 * newest. summarize tallies wire texts and asks for the verdict on the chain, and exportCSV writes
 * a row per record under the names from ledgerExportColumns. Order matters throughout: the limit,
 * the first and last timestamps and the exported rows all follow the order of the span.
 */
#include "TarnwickProtocol/Ledger/LedgerReports.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <map>

namespace tarnwick {

namespace {

template <typename T> bool admits(const std::vector<T> &allowed, T value) {
    return allowed.empty() || std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// Texts are equal when they are canonically equivalent, so that a name typed in composed form
// finds a record written in decomposed form. The time bounds alone compare code points.
bool matchesPresent(const std::optional<std::string> &wanted,
                    const std::optional<std::string> &actual) {
    // With no wanted text every record matches; with one, a record that lacks the field does not.
    return !wanted || (actual && text::canonicallyEqual(*actual, *wanted));
}

// All conditions must hold. In text order a longer text sorts after its own prefix, so a since of
// "10" admits "10:30" but an until of "10" rejects it.
bool passes(const LedgerChainEntry &entry, const LedgerQuery &query) {
    return admits(query.decisions, entry.decision) && admits(query.actionKinds, entry.actionKind) &&
           (!query.agent || text::canonicallyEqual(entry.agent, *query.agent)) &&
           matchesPresent(query.sessionID, entry.sessionID) &&
           matchesPresent(query.repoIdentity, entry.repoIdentity) &&
           (!query.since || !(entry.timestamp < *query.since)) &&
           (!query.until || !(entry.timestamp > *query.until));
}

// The map iterates in key order, which gives the rows their ascending order.
std::vector<LedgerCount> countRows(const std::map<std::string, std::int64_t> &counts) {
    std::vector<LedgerCount> rows;
    rows.reserve(counts.size());
    for (const auto &[label, count] : counts)
        rows.push_back({label, count});
    return rows;
}

// A value without special characters is copied as it is. Otherwise a"b becomes "a""b", and line
// breaks stay inside the quotes.
void appendCSVValue(std::string &out, std::string_view value) {
    if (value.find_first_of(",\"\n\r") == std::string_view::npos) {
        out.append(value);
        return;
    }
    out.push_back('"');
    for (char c : value) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// An absent text becomes an empty field, the same as a present but empty one. The view points into
// the argument, which must outlive it.
std::string_view textOr(const std::optional<std::string> &text) {
    return text ? std::string_view(*text) : std::string_view();
}

template <typename E> std::string_view wireOr(const std::optional<E> &value) {
    return value ? rawValue(*value) : std::string_view();
}

} // namespace

std::vector<LedgerChainEntry> runQuery(std::span<const LedgerChainEntry> entries,
                                       const LedgerQuery &query) {
    std::vector<LedgerChainEntry> kept;
    for (const LedgerChainEntry &entry : entries) {
        if (passes(entry, query))
            kept.push_back(entry);
    }
    // Applied after filtering: with 5 matches and a limit of 2 the first 3 are erased, and a limit
    // of 0 erases all. The sign is tested before the cast, as a negative limit would turn into a
    // huge unsigned number; such a limit trims nothing.
    if (query.limit && *query.limit >= 0 && static_cast<std::uint64_t>(*query.limit) < kept.size())
        kept.erase(kept.begin(), kept.end() - *query.limit);
    return kept;
}

LedgerSummary summarize(std::span<const LedgerChainEntry> entries) {
    LedgerSummary summary;
    summary.total = static_cast<std::int64_t>(entries.size());
    // Only values that occur get an entry, so a decision no record holds has no row rather than a
    // row with zero.
    std::map<std::string, std::int64_t> decisions, kinds;
    for (const LedgerChainEntry &entry : entries) {
        ++decisions[std::string(rawValue(entry.decision))];
        ++kinds[std::string(rawValue(entry.actionKind))];
    }
    summary.byDecision = countRows(decisions);
    summary.byActionKind = countRows(kinds);
    // For an empty span the timestamps and the chain status stay absent. Otherwise the timestamps
    // come from the first and last position, not from the smallest and largest text.
    if (!entries.empty()) {
        summary.firstTimestamp = entries.front().timestamp;
        summary.lastTimestamp = entries.back().timestamp;
        summary.chainStatus = verifyRecoveredChain(entries);
    }
    return summary;
}

const std::vector<std::string> &ledgerExportColumns() {
    // The order must match the values array in exportCSV, which pairs with these names by position
    // alone; a column added here needs its value at the same place there.
    static const std::vector<std::string> columns{
        "seq",        "id",           "timestamp",   "sessionID",     "agent",        "toolName",
        "actionKind", "decision",     "outcome",     "decidedByKind", "decidedByID",  "surface",
        "policyRule", "policyEffect", "enforcement", "risk",          "repoIdentity", "hash"};
    return columns;
}

std::string exportCSV(std::span<const LedgerChainEntry> entries) {
    std::string out;
    const auto &columns = ledgerExportColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i)
            out.push_back(',');
        out.append(columns[i]);
    }
    out.push_back('\n');
    for (const LedgerChainEntry &e : entries) {
        // Kept in a named string because the array below holds only views, and its first view must
        // stay valid until the row is written.
        const std::string seq = std::to_string(e.seq);
        const std::string_view values[] = {
            seq,
            e.id,
            e.timestamp,
            textOr(e.sessionID),
            e.agent,
            e.toolName,
            rawValue(e.actionKind),
            rawValue(e.decision),
            wireOr(e.outcome),
            e.decidedBy ? rawValue(e.decidedBy->kind) : std::string_view(),
            e.decidedBy ? std::string_view(e.decidedBy->id) : std::string_view(),
            rawValue(e.surface),
            textOr(e.policyRule),
            textOr(e.policyEffect),
            rawValue(e.enforcement),
            wireOr(e.risk),
            textOr(e.repoIdentity),
            e.hash,
        };
        for (std::size_t i = 0; i < std::size(values); ++i) {
            if (i)
                out.push_back(',');
            appendCSVValue(out, values[i]);
        }
        out.push_back('\n');
    }
    return out;
}

} // namespace tarnwick
