/*
 * Numbers stored history entries as replay steps and decides which text of a hook event may be
 * kept as its detail. The conversion copies fields as they are and redacts nothing itself; that
 * work belongs to redactedDetail, which replaces the whole text by a fixed notice when a marker is
 * found and otherwise redacts, then truncates.
 */
#include "Overbrow/Stores/ReplaySteps.h"

#include "Overbrow/Stores/HistoryRecords.h"
#include "Overbrow/Stores/HistoryRedaction.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <array>

namespace overbrow::ReplaySteps {

namespace {
// An API-key prefix of two model providers, the begin of any PEM boundary line, a source-code
// host's fine-grained token prefix and a cloud provider's access-key-id prefix.
constexpr std::array<std::string_view, 4> markers{"sk-", "-----BEGIN", "github_pat_", "AKIA"};
constexpr std::int64_t detailScalars = 500;
} // namespace

std::vector<StoredReplayStep> from(const std::vector<HistoryEntry> &history) {
    std::vector<StoredReplayStep> steps;
    steps.reserve(history.size());
    std::int64_t index = 0;
    for (const HistoryEntry &entry : history) {
        std::optional<std::string> outcome;
        if (entry.outcome)
            outcome = entry.outcome->code();
        // The increment comes before the value is used, so three entries get 1, 2 and 3 whatever
        // their timestamps say.
        steps.push_back({entry.id, ++index, entry.summary.empty() ? "Step" : entry.summary,
                         entry.toolName, std::string(tarnwick::tarnwickName(entry.kind)),
                         std::move(outcome), entry.timestamp, entry.cwd, entry.detail});
    }
    return steps;
}

bool containsSecretMarker(std::string_view text) {
    for (std::string_view marker : markers)
        if (text.find(marker) != std::string_view::npos)
            return true;
    return false;
}

std::optional<std::string> redactedDetail(std::string_view summary, std::string_view payload) {
    const std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(payload);
    std::string flatRedacted;
    if (!trimmed.empty()) {
        if (containsSecretMarker(trimmed))
            return std::string(secretRedactedDetail);
        const auto event = HistoryRedaction::redactedEvent(trimmed);
        if (!event)
            return std::string(unparsableDetail);
        if (containsSecretMarker(*event))
            return std::string(secretRedactedDetail);
        flatRedacted = tarnwick::redactSecrets(*event);
    } else {
        if (containsSecretMarker(summary))
            return std::string(secretRedactedDetail);
        flatRedacted = tarnwick::redactSecrets(summary);
    }
    // Cutting comes last. Done before the redaction, it could split a secret at the limit and
    // leave a piece that is no longer recognised.
    std::string detail = tarnwick::truncateChars(flatRedacted, detailScalars);
    if (detail.empty())
        return std::nullopt;
    return detail;
}

} // namespace overbrow::ReplaySteps
