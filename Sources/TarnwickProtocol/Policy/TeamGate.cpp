#include "TarnwickProtocol/Policy/TeamGate.h"

namespace tarnwick {

namespace {
constexpr std::array<std::string_view, 4> channelTexts{"mac", "text", "slack", "room"};
constexpr std::array<std::string_view, 3> roleTexts{"owner", "member", "viewer"};

template <typename E, std::size_t N>
std::optional<E> lookUp(const std::array<std::string_view, N> &texts, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == raw) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}
} // namespace

std::string_view rawValue(TeamGateChannel channel) {
    return channelTexts[ordinal(channel)];
}
std::string_view rawValue(TeamGateRole role) {
    return roleTexts[ordinal(role)];
}

template <> std::optional<TeamGateChannel> fromRawValue<TeamGateChannel>(std::string_view raw) {
    return lookUp<TeamGateChannel>(channelTexts, raw);
}
template <> std::optional<TeamGateRole> fromRawValue<TeamGateRole>(std::string_view raw) {
    return lookUp<TeamGateRole>(roleTexts, raw);
}

TeamGateVerdict teamGateEvaluate(const TeamGateInput &input, std::int64_t spendHoldCents) {
    if (input.teammateRole == TeamGateRole::viewer) {
        return TeamGateVerdict::refused("viewers cannot approve");
    }
    const auto risk = policyRiskFromWire(input.classLetter);
    const bool offMac = input.channel != TeamGateChannel::mac;
    if (offMac && !(risk && *risk <= PolicyRisk::e)) {
        return TeamGateVerdict::refused("class " + input.classLetter + " needs the Mac");
    }
    if (input.channel == TeamGateChannel::text && !input.textingOn) {
        return TeamGateVerdict::refused("texting is off");
    }
    if (offMac && risk == PolicyRisk::e && input.macRequiredForE) {
        return TeamGateVerdict::refused("class e needs the Mac");
    }
    if (input.fileDeletion) {
        return TeamGateVerdict::held("file deletion is held");
    }
    if (input.spendCents && *input.spendCents > spendHoldCents) {
        return TeamGateVerdict::held("spend over the hold line");
    }
    return TeamGateVerdict::allowed();
}

} // namespace tarnwick
