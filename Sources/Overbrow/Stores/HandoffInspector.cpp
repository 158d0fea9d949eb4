/*
 * Decodes handoff packets and lists the caps and format rules they break. decode strips the armour
 * if there is one, parses the JSON and attaches the findings of capsProblems, which the composing
 * side also calls on its own packets. Expiry and signature are separate questions, answered by
 * isExpired and verification, which decode does not call.
 */
#include "Overbrow/Stores/HandoffInspector.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>

namespace overbrow::HandoffInspector {

namespace {

using tarnwick::HandoffCaps;

// The caps are ints while sizes are unsigned; converting here keeps the comparisons free of mixed
// signs, provided a cap is not negative, which would become a huge number.
constexpr std::size_t sz(int cap) {
    return static_cast<std::size_t>(cap);
}

// Lengths are counted in graphemes, not bytes: an e followed by a combining acute accent is three
// UTF-8 bytes but one character here.
std::size_t characters(std::string_view text) {
    return tarnwick::text::graphemeCount(text);
}

bool anyLongerThan(const std::vector<std::string> &items, std::size_t cap) {
    return std::any_of(items.begin(), items.end(),
                       [cap](const std::string &item) { return characters(item) > cap; });
}

// With a cap of 12, "claims exceed HandoffCaps.claims (" and ")" become "claims exceed
// HandoffCaps.claims (12)"; the number in the message thus follows the constant.
std::string capText(std::string_view before, int cap, std::string_view after) {
    return std::string(before) + std::to_string(cap) + std::string(after);
}

} // namespace

std::expected<Decoded, HandoffInspectError> decode(std::string_view text) {
    const std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(text);
    std::optional<std::string> nonce;
    std::string json;
    // The marker may stand anywhere in the text, so words pasted before the armour do not turn it
    // into bare JSON. Without it the nonce stays empty.
    if (trimmed.find(tarnwick::handoffBeginMarker) != std::string::npos) {
        auto dearmored = tarnwick::dearmor(trimmed);
        if (!dearmored)
            return std::unexpected(HandoffInspectError::armor(dearmored.error()));
        nonce = std::move(dearmored->nonce);
        json = std::move(dearmored->json);
    } else {
        json = trimmed;
    }
    auto packet = tarnwick::HandoffPacket::decode(json);
    if (!packet)
        return std::unexpected(HandoffInspectError::decode(packet.error()));
    // Computed before the return statement, whose first initialiser moves the packet away.
    auto problems = capsProblems(*packet);
    return Decoded{std::move(*packet), std::move(nonce), std::move(problems)};
}

// Collects all findings instead of stopping at the first, in a fixed order; an empty result means
// that each check passed. A length equal to its cap is within it.
std::vector<std::string> capsProblems(const tarnwick::HandoffPacket &packet) {
    std::vector<std::string> problems;
    const std::size_t taskLength = characters(packet.task);
    if (taskLength == 0)
        problems.emplace_back("task is empty");
    if (taskLength > sz(HandoffCaps::task))
        problems.push_back(
            capText("task exceeds HandoffCaps.task (", HandoffCaps::task, " chars)"));
    if (packet.context.size() > sz(HandoffCaps::claims))
        problems.push_back(capText("claims exceed HandoffCaps.claims (", HandoffCaps::claims, ")"));
    if (std::any_of(packet.context.begin(), packet.context.end(), [](const auto &claim) {
            return characters(claim.text) > sz(HandoffCaps::claimText);
        }))
        problems.push_back(
            capText("a claim exceeds HandoffCaps.claimText (", HandoffCaps::claimText, " chars)"));
    // Both lists share one message, so exceeding the cap in both still adds a single entry.
    if (packet.remaining.size() > sz(HandoffCaps::listItems) ||
        packet.dependencies.size() > sz(HandoffCaps::listItems))
        problems.push_back(capText("remaining/dependencies exceed HandoffCaps.listItems (",
                                   HandoffCaps::listItems, ")"));
    if (anyLongerThan(packet.remaining, sz(HandoffCaps::listItem)) ||
        anyLongerThan(packet.dependencies, sz(HandoffCaps::listItem)))
        problems.push_back(capText("a list item exceeds HandoffCaps.listItem (",
                                   HandoffCaps::listItem, " chars)"));
    if (packet.contract.size() > sz(HandoffCaps::contractClauses))
        problems.push_back(capText("contract clauses exceed HandoffCaps.contractClauses (",
                                   HandoffCaps::contractClauses, ")"));
    if (characters(packet.receivingInstructions) > sz(HandoffCaps::instructions))
        problems.push_back(capText("receivingInstructions exceed HandoffCaps.instructions (",
                                   HandoffCaps::instructions, " chars)"));
    if (packet.diff.files.size() > sz(HandoffCaps::diffFiles))
        problems.push_back(capText("diff lists more than HandoffCaps.diffFiles (",
                                   HandoffCaps::diffFiles, ") files"));
    if (std::any_of(packet.diff.files.begin(), packet.diff.files.end(), [](const auto &file) {
            return characters(file.path) > sz(HandoffCaps::pathLength);
        }))
        problems.push_back(capText("a diff path exceeds HandoffCaps.pathLength (",
                                   HandoffCaps::pathLength, " chars)"));
    if (characters(packet.senderName) > sz(HandoffCaps::senderName))
        problems.push_back(capText("senderName exceeds HandoffCaps.senderName (",
                                   HandoffCaps::senderName, " chars)"));
    if (!HandoffCaps::isCommit(packet.baseCommit))
        problems.emplace_back("baseCommit is not a 40-hex SHA-1");
    if (!packet.branch.starts_with(tarnwick::handoffBranchPrefix))
        problems.push_back("branch does not use the " + std::string(tarnwick::handoffBranchPrefix) +
                           " prefix");
    return problems;
}

// expiresAt is in seconds since the epoch, so the clock value is converted to the same unit with
// its fraction kept.
bool isExpired(const tarnwick::HandoffPacket &packet, IntakeTime now) {
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    return seconds >= packet.expiresAt;
}

tarnwick::HandoffVerification verification(const tarnwick::HandoffPacket &packet,
                                           const std::optional<std::string> &expectedKey) {
    // Stays empty for a missing or blank key, so verify is then asked without an expected sender;
    // " ab " is passed on as "ab".
    std::optional<std::string> key;
    if (expectedKey) {
        std::string trimmed = tarnwick::text::trimmedWhitespaceAndNewlines(*expectedKey);
        if (!trimmed.empty())
            key = std::move(trimmed);
    }
    return tarnwick::HandoffSigner::verify(packet, key);
}

} // namespace overbrow::HandoffInspector
