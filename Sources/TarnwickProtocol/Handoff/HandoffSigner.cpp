/*
 * Makes Ed25519 keys from a seed, signs packets with them and checks signed packets. Both signing
 * methods work on a copy: they set the sender key, drop the old signature, sign the canonical
 * bytes and store the result as base64. The key must be set first because the signed bytes include
 * it, and `verify` rebuilds those bytes from the packet it is given.
 */
#include "TarnwickProtocol/Handoff/HandoffSigner.h"

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Handoff/Ed25519Deterministic.h"

#include <sodium.h>

namespace tarnwick {

namespace {

void ensureSodium() {
    // The static runs `sodium_init()` once, on the first call, even when threads race. `sign` does
    // not call this because a signer can only come from `fromSeed`, `generate` or a copy of one.
    static const int ready = sodium_init();
    (void)ready;
}

} // namespace

std::string_view name(HandoffVerification v) {
    switch (v) {
    case HandoffVerification::valid:
        return "valid";
    case HandoffVerification::unsigned_:
        return "unsigned";
    case HandoffVerification::badSignature:
        return "badSignature";
    case HandoffVerification::unknownSender:
        return "unknownSender";
    }
    // Reached only by a value outside the enumerators, which gets an empty text.
    return {};
}

std::expected<HandoffSigner, SigningKeyError> HandoffSigner::fromSeed(std::string_view seed) {
    ensureSodium();
    // Must come before the copy below, which would write past the 32-byte array if the seed were
    // longer.
    if (seed.size() != crypto_sign_SEEDBYTES)
        return std::unexpected(SigningKeyError::invalidKey);
    HandoffSigner s;
    std::copy(seed.begin(), seed.end(), s.seed_.begin());
    if (crypto_sign_seed_keypair(s.public_.data(), s.secret_.data(), s.seed_.data()) != 0)
        return std::unexpected(SigningKeyError::invalidKey);
    return s;
}

HandoffSigner HandoffSigner::generate() {
    ensureSodium();
    HandoffSigner s;
    // Only the seed is random; the key pair is derived from it, so passing `seed()` to `fromSeed`
    // later gives the same key.
    randombytes_buf(s.seed_.data(), s.seed_.size());
    crypto_sign_seed_keypair(s.public_.data(), s.secret_.data(), s.seed_.data());
    return s;
}

// Declaring the copy operations leaves the class without moves, so moving a signer copies it, and
// each object wipes its own bytes.
HandoffSigner::HandoffSigner(const HandoffSigner &other) = default;
HandoffSigner &HandoffSigner::operator=(const HandoffSigner &other) = default;

HandoffSigner::~HandoffSigner() {
    // Unlike a plain `memset`, this wipe is not optimised away just before the object dies.
    sodium_memzero(seed_.data(), seed_.size());
    sodium_memzero(secret_.data(), secret_.size());
}

std::string HandoffSigner::publicKey() const {
    // 32 bytes become 44 characters, padding included.
    return crypto::base64Encode(public_.data(), 32);
}

std::string HandoffSigner::seed() const {
    // The length is passed explicitly because a seed may contain zero bytes.
    return std::string(reinterpret_cast<const char *>(seed_.data()), seed_.size());
}

std::expected<HandoffPacket, SigningKeyError>
HandoffSigner::sign(const HandoffPacket &packet) const {
    HandoffPacket copy = packet;
    copy.senderKey = publicKey();
    copy.signature.reset();
    const auto message = copy.signingBytes();
    std::array<std::uint8_t, crypto_sign_BYTES> sig{};
    if (crypto_sign_detached(sig.data(), nullptr,
                             reinterpret_cast<const unsigned char *>(message.data()),
                             message.size(), secret_.data()) != 0)
        return std::unexpected(SigningKeyError::signingFailed);
    copy.signature = crypto::base64Encode(sig.data(), sig.size());
    return copy;
}

// Derives the public key from the seed with the deterministic code instead of using `public_`, and
// has no error result.
HandoffPacket HandoffSigner::signDeterministic(const HandoffPacket &packet) const {
    const std::string_view seedText(reinterpret_cast<const char *>(seed_.data()), seed_.size());
    const auto key = DeterministicEd25519::publicKey(seedText);
    HandoffPacket copy = packet;
    copy.senderKey = crypto::base64Encode(key.data(), key.size());
    copy.signature.reset();
    const auto sig = DeterministicEd25519::signature(seedText, copy.signingBytes());
    copy.signature = crypto::base64Encode(sig.data(), sig.size());
    return copy;
}

HandoffVerification HandoffSigner::verify(const HandoffPacket &packet,
                                          const std::optional<std::string> &expectedKey) {
    ensureSodium();
    if (!packet.signature || packet.signature->empty())
        return HandoffVerification::unsigned_;
    const auto sig = crypto::base64Decode(*packet.signature);
    if (!sig)
        return HandoffVerification::badSignature;
    const auto key = crypto::base64Decode(packet.senderKey);
    if (!key)
        return HandoffVerification::badSignature;
    // libsodium reads exactly 64 and 32 bytes through bare pointers, so shorter input must be
    // turned away here.
    if (sig->size() != crypto_sign_BYTES || key->size() != crypto_sign_PUBLICKEYBYTES)
        return HandoffVerification::badSignature;
    const auto message = packet.signingBytes();
    // libsodium refuses keys that are not valid curve points as part of verification.
    if (crypto_sign_verify_detached(sig->data(),
                                    reinterpret_cast<const unsigned char *>(message.data()),
                                    message.size(), key->data()) != 0)
        return HandoffVerification::badSignature;
    // Checked last, so `unknownSender` means the signature itself held. Without an expected key,
    // `valid` says only that the packet matches the key it carries.
    if (expectedKey && *expectedKey != packet.senderKey)
        return HandoffVerification::unknownSender;
    return HandoffVerification::valid;
}

} // namespace tarnwick
