#pragma once

// Signs handoff packets with Ed25519 and verifies them. The system signs with the
// deterministic signer, so the same key and packet always give the same signature;
// verification uses libsodium.

#include "TarnwickProtocol/Handoff/HandoffPacket.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

enum class HandoffVerification { valid, unsigned_, badSignature, unknownSender };
std::string_view name(HandoffVerification v);

// Faults of the stored signing-key file; raised by its owner, not by the signer.
enum class HandoffKeyError { unreadable, unsaved };

// Faults of the key and signing primitives.
enum class SigningKeyError { invalidKey, signingFailed };

class HandoffSigner {
public:
    // The key whose raw form is the 32-byte seed.
    static std::expected<HandoffSigner, SigningKeyError> fromSeed(std::string_view seed);
    // A new random key.
    static HandoffSigner generate();

    HandoffSigner(const HandoffSigner &other);
    HandoffSigner &operator=(const HandoffSigner &other);
    ~HandoffSigner();

    // Standard base64 of the 32-byte public key.
    std::string publicKey() const;
    // The raw form of the key: its 32-byte seed.
    std::string seed() const;

    // The packet with `senderKey` set to this key and `signature` to libsodium's signature
    // over its signing bytes.
    std::expected<HandoffPacket, SigningKeyError> sign(const HandoffPacket &packet) const;
    // The same with the deterministic signer; any earlier sender key and signature are
    // replaced.
    HandoffPacket signDeterministic(const HandoffPacket &packet) const;

    static HandoffVerification verify(const HandoffPacket &packet,
                                      const std::optional<std::string> &expectedKey = std::nullopt);

private:
    HandoffSigner() = default;
    std::array<std::uint8_t, 32> seed_{};
    std::array<std::uint8_t, 32> public_{};
    std::array<std::uint8_t, 64> secret_{}; // libsodium's expanded form: seed then public key
};

} // namespace tarnwick
