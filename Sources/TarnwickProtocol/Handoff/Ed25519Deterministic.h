#pragma once

// A complete Ed25519 signer (pure Ed25519 without context or prehash) built on 16-bit limb
// arithmetic, taking only SHA-512 from libsodium. The same seed and message always give the
// same signature, byte for byte the one every conforming signer gives.

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnwick {

struct DeterministicEd25519 {
    DeterministicEd25519() = delete;

    using PublicKey = std::array<std::uint8_t, 32>;
    using Signature = std::array<std::uint8_t, 64>;

    // The seed's first 32 bytes are used; a shorter seed is hashed as it is.
    static PublicKey publicKey(std::string_view seed);
    static Signature signature(std::string_view seed, std::string_view message);
};

} // namespace tarnwick
