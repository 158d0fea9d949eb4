#pragma once

// The armoured text form of a handoff packet: its canonical JSON between a BEGIN line and an
// END line that carry the same nonce, so that a reader finds it inside surrounding text.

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
// The nonce and payload of the first armour in the text.
std::expected<Dearmored, ArmorError> dearmor(std::string_view text);

} // namespace tarnwick
