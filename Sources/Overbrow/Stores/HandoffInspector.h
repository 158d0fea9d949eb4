#pragma once

// Turns a pasted or file-read handoff packet (armoured text or bare JSON) into a decoded packet
// that can be shown and accepted, lists the size caps it breaks, and tests expiry and the
// signature. It decodes and reports; it never runs anything a packet says.

#include "Overbrow/Intake/IntakeTypes.h"

#include "TarnwickProtocol/Handoff/HandoffArmor.h"
#include "TarnwickProtocol/Handoff/HandoffPacket.h"
#include "TarnwickProtocol/Handoff/HandoffSigner.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow {

struct HandoffInspectError {
    enum class Stage { armor, decode };
    Stage stage = Stage::decode;
    tarnwick::ArmorError armorError = tarnwick::ArmorError::missingBegin; // for `armor`
    tarnwick::HandoffPacketError decodeError =
        tarnwick::HandoffPacketError::unsupportedVersion; // for `decode`

    static HandoffInspectError armor(tarnwick::ArmorError error) {
        return {Stage::armor, error, tarnwick::HandoffPacketError::unsupportedVersion};
    }
    static HandoffInspectError decode(tarnwick::HandoffPacketError error) {
        return {Stage::decode, tarnwick::ArmorError::missingBegin, error};
    }
    bool operator==(const HandoffInspectError &) const = default;
};

namespace HandoffInspector {

struct Decoded {
    tarnwick::HandoffPacket packet;
    std::optional<std::string> nonce; // absent for bare JSON
    std::vector<std::string> capsProblems;
    bool operator==(const Decoded &) const = default;
};

std::expected<Decoded, HandoffInspectError> decode(std::string_view text);
// The caps the packet breaks, in a fixed order; empty when it keeps them all.
std::vector<std::string> capsProblems(const tarnwick::HandoffPacket &packet);
bool isExpired(const tarnwick::HandoffPacket &packet, IntakeTime now);
// An expected key of only white space counts as none.
tarnwick::HandoffVerification verification(const tarnwick::HandoffPacket &packet,
                                           const std::optional<std::string> &expectedKey);

} // namespace HandoffInspector

} // namespace overbrow
