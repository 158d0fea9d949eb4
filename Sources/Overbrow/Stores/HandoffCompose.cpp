/*
 * Turns an agent session and its hook events into the parts of a handoff packet, in functions that
 * work on their arguments and share no state. Gathering filters the feed down to one session and
 * yields two parallel lists, summaries and kinds. The claims are built from both lists, with the
 * counted kinds first, while the reason is chosen from the last kind and the wording of the
 * summaries. The remaining functions put failures and the packet's size into words.
 */
#include "Overbrow/Stores/HandoffCompose.h"

#include "Overbrow/Design/AppCopy.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>

namespace overbrow {

std::optional<HandoffComposeRequest>
HandoffComposeRequest::gather(const RegistrySession &session,
                              const std::vector<HookFeedEntry> &entries) {
    HandoffComposeRequest request{session, {}, {}};
    for (const HookFeedEntry &entry : entries) {
        if (entry.agent != session.key.agent || entry.pid != session.key.pid ||
            entry.tty != session.key.tty)
            continue;
        // Both lists grow together, empty summaries included, so the same index in each means the
        // same event.
        request.summaries.push_back(entry.summary);
        request.kinds.push_back(entry.kind);
    }
    if (request.kinds.empty())
        return std::nullopt;
    return request;
}

namespace HandoffCompose {

QString message(Failure failure) {
    switch (failure) {
    case Failure::badPacketID:
        return QStringLiteral("Packet id is not 12 lowercase hex");
    case Failure::noWorkingDirectory:
        return QStringLiteral("No working directory yet");
    case Failure::noCommit:
        return QStringLiteral("No commit");
    case Failure::secretMarker:
        return QStringLiteral("Refused: the text contains a secret marker");
    case Failure::tooLarge:
        return QStringLiteral("Packet is too large");
    case Failure::signingFailed:
        // Leaves the switch for the shared return below, which also answers for a value outside
        // the enum.
        break;
    }
    return QStringLiteral("Signing failed");
}

// The phrases are sought in all summaries at once, so "context" in one and "low" in another give
// `contextFull`. The order of the tests decides when several match: a text with both limits gives
// `usageLimit`.
std::optional<tarnwick::HandoffReason> limitReason(const std::vector<std::string> &summaries) {
    std::string joined;
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        if (i > 0)
            joined += ' ';
        joined += summaries[i];
    }
    const std::string text = tarnwick::text::lowercased(joined);
    const auto has = [&](std::string_view part) { return text.find(part) != std::string::npos; };
    if (has("usage limit"))
        return tarnwick::HandoffReason::usageLimit;
    if (has("rate limit"))
        return tarnwick::HandoffReason::rateLimit;
    if (has("context") && (has("full") || has("low") || has("left")))
        return tarnwick::HandoffReason::contextFull;
    return std::nullopt;
}

std::optional<std::string> sawText(const std::vector<tarnwick::HookEventKind> &kinds) {
    if (kinds.empty())
        return std::nullopt;
    // A list of pairs rather than a map, to keep the order of first appearance: preToolUse,
    // postToolUse, preToolUse becomes preToolUse 2, postToolUse 1.
    std::vector<std::pair<tarnwick::HookEventKind, int>> counts;
    for (const auto kind : kinds) {
        auto found = std::find_if(counts.begin(), counts.end(),
                                  [kind](const auto &count) { return count.first == kind; });
        if (found == counts.end())
            counts.emplace_back(kind, 1);
        else
            ++found->second;
    }
    // The counts are appended directly, so the prefix has to bring its own separator.
    std::string text = AppCopy::Handoff::observedPrefix().toStdString();
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::string(tarnwick::tarnwickName(counts[i].first)) + " \u00D7" +
                std::to_string(counts[i].second);
    }
    return text;
}

std::pair<std::vector<tarnwick::HandoffClaim>, int>
claims(const std::vector<std::string> &summaries, const std::vector<tarnwick::HookEventKind> &kinds,
       const std::string &sessionTarget) {
    std::vector<tarnwick::HandoffClaim> result;
    if (auto saw = sawText(kinds))
        result.push_back({{"hook feed", sessionTarget}, std::move(*saw)});
    std::vector<std::string> texts;
    for (const std::string &summary : summaries) {
        // Blank summaries are dropped before counting and so do not show up in the omitted number.
        if (tarnwick::text::trimmedWhitespaceAndNewlines(summary).empty())
            continue;
        // Flattened first, so that the 400 characters are measured on the text that is kept.
        texts.push_back(tarnwick::truncateChars(tarnwick::flatten(summary), 400));
    }
    // The observation uses up one place: with it, 30 usable summaries fill the 23 places left of
    // 24 and 7 are reported as omitted. The subtraction is done in `int` and held at 0, because a
    // negative result would turn into a huge `size_t`.
    const std::size_t room = std::size_t(std::max<int>(0, claimsCap - int(result.size())));
    const std::size_t taken = std::min(room, texts.size());
    for (std::size_t i = 0; i < taken; ++i)
        result.push_back({{"session log", sessionTarget}, std::move(texts[i])});
    // Moving the strings out leaves the length of `texts` unchanged, so the difference still
    // holds.
    return {std::move(result), int(texts.size() - taken)};
}

// The size is printed but not compared with the cap here; whether the line says "ok" depends only
// on `capsProblems` being empty.
std::string capsSummary(const tarnwick::HandoffPacket &packet,
                        const std::vector<std::string> &capsProblems) {
    const std::string bytes = std::to_string(packet.encoded().size()) + " / " +
                              std::to_string(tarnwick::HandoffCaps::encodedBytes) + " bytes";
    if (!capsProblems.empty())
        return "caps check: " + std::to_string(capsProblems.size()) +
               " warning(s) \u2014 encoded " + bytes + " (the secret scan is not ported)";
    return "caps check: ok \u2014 encoded " + bytes +
           "; field limits hold (the secret scan is not ported)";
}

// The order is the rule: a failed stop outranks any limit wording, and a limit outranks an
// ordinary stop. A session that ends with `stop` after a summary "Rate limit reached" gives
// `rateLimit`, not `manual`.
tarnwick::HandoffReason reason(tarnwick::HookEventKind lastKind,
                               const std::vector<std::string> &summaries) {
    using tarnwick::HookEventKind;
    if (lastKind == HookEventKind::stopFailure)
        return tarnwick::HandoffReason::failed;
    if (auto limit = limitReason(summaries))
        return *limit;
    if (lastKind == HookEventKind::stop || lastKind == HookEventKind::sessionEnd)
        return tarnwick::HandoffReason::manual;
    return tarnwick::HandoffReason::stuck;
}

} // namespace HandoffCompose

} // namespace overbrow
