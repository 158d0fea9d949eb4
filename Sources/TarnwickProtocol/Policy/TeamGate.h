#pragma once

// Whether an approval may be given for an action of a risk class, through a channel, by a
// teammate: refused, held back, or let through.

#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

enum class TeamGateChannel : std::uint8_t { mac, text, slack, room };
template <> struct VocabularyTexts<TeamGateChannel> {
    static constexpr std::array<std::string_view, 4> texts{"mac", "text", "slack", "room"};
};

enum class TeamGateRole : std::uint8_t { owner, member, viewer };
template <> struct VocabularyTexts<TeamGateRole> {
    static constexpr std::array<std::string_view, 3> texts{"owner", "member", "viewer"};
};

struct TeamGateInput {
    std::string classLetter; // read like a policy's "minRisk", so "high" works too
    TeamGateChannel channel = TeamGateChannel::mac;
    std::optional<TeamGateRole> teammateRole;
    bool textingOn = false;
    bool macRequiredForE = false;
    bool fileDeletion = false;
    std::optional<std::int64_t> spendCents;
    bool operator==(const TeamGateInput &) const = default;
};

struct TeamGateVerdict {
    enum class Kind : std::uint8_t { refused, held, allowed };
    Kind kind = Kind::allowed;
    std::string reason; // for refused and held

    static TeamGateVerdict refused(std::string reason) {
        return {Kind::refused, std::move(reason)};
    }
    static TeamGateVerdict held(std::string reason) { return {Kind::held, std::move(reason)}; }
    static TeamGateVerdict allowed() { return {}; }
    bool operator==(const TeamGateVerdict &) const = default;
};

TeamGateVerdict teamGateEvaluate(const TeamGateInput &input, std::int64_t spendHoldCents);

} // namespace tarnwick
