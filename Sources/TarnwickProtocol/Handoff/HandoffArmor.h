#pragma once

// The armoured text form of a handoff packet: its canonical JSON between a BEGIN line and an
// END line that carry the same nonce, so that a reader finds it inside surrounding text.

#include "TarnwickProtocol/Handoff/HandoffPacket.h"

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::string_view handoffBeginMarker = "-----BEGIN TARNWICK HANDOFF PACKET ";
inline constexpr std::string_view handoffEndMarker = "-----END TARNWICK HANDOFF PACKET ";

enum class ArmorError { missingBegin, badBegin, missingEnd, nonceMismatch, emptyPayload };
std::string_view name(ArmorError e);

struct Dearmored {
    std::string nonce;
    std::string json;
    bool operator==(const Dearmored &) const = default;
};

// Upper-cases the text (full case mapping) and keeps its letters and digits.
std::string cleanNonce(std::string_view text);
// The first eight characters of a UUID's text, cleaned.
std::string nonceFromUUID(std::string_view uuid);
// Three lines: the BEGIN line with the cleaned nonce, the payload unchanged, the END line.
std::string armor(std::string_view payload, std::string_view nonce);
// The nonce and payload of the first armour in the text, which may sit anywhere in a longer
// one. Lines end at a line feed, or at a carriage return and a line feed. A payload longer
// than handoffMaxEncodedBytes comes back cut after handoffMaxEncodedBytes + 1 bytes: still
// too long for the decoder, which refuses it for its size, and the reading of a huge paste
// copies no more than that.
std::expected<Dearmored, ArmorError> dearmor(std::string_view text);

} // namespace tarnwick
