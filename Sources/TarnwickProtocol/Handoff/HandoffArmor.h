#pragma once

// The armoured text form of a handoff packet: its canonical JSON between a BEGIN line and an
// END line that carry the same nonce, so that a reader finds it inside surrounding text.

#include "TarnwickProtocol/Handoff/HandoffPacket.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr std::string_view handoffBeginMarker = "-----BEGIN TARNWICK HANDOFF PACKET ";
inline constexpr std::string_view handoffEndMarker = "-----END TARNWICK HANDOFF PACKET ";

// The longest text the reader takes: the armour of a packet at the size cap with a nonce of
// eight characters, as the composer makes them. A longer paste holds no packet the decoder
// would take, and reading it through would cost time in proportion to its size.
inline constexpr std::size_t handoffMaxArmoredBytes = handoffBeginMarker.size() + 8 + 5 + 1 +
                                                      handoffMaxEncodedBytes + 1 +
                                                      handoffEndMarker.size() + 8 + 5;

// tooLarge: the text is longer than handoffMaxArmoredBytes; nothing of it is read.
enum class ArmorError { missingBegin, badBegin, missingEnd, nonceMismatch, emptyPayload, tooLarge };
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
// The nonce and payload of the first armour in the text.
std::expected<Dearmored, ArmorError> dearmor(std::string_view text);

} // namespace tarnwick
