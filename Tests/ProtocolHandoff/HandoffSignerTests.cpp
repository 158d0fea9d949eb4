#include "HandoffFixtures.h"

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Handoff/HandoffSigner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tarnwick;
using handofftest::samplePacket;

namespace {

HandoffSigner signer(char fill = 7) {
    return *HandoffSigner::fromSeed(std::string(32, fill));
}

TEST(HandoffSigner, SeedMustBe32Bytes) {
    EXPECT_FALSE(HandoffSigner::fromSeed(std::string(31, 'a')).has_value());
    EXPECT_FALSE(HandoffSigner::fromSeed(std::string(33, 'a')).has_value());
    EXPECT_EQ(HandoffSigner::fromSeed(std::string(32, 'a'))->seed(), std::string(32, 'a'));
}

TEST(HandoffSigner, DeterministicSignaturesAreReproducible) {
    const auto s = signer();
    auto packet = samplePacket();
    const auto a = s.signDeterministic(packet);
    const auto b = s.signDeterministic(packet);
    EXPECT_EQ(a.senderKey, s.publicKey());
    ASSERT_TRUE(a.signature.has_value());
    EXPECT_EQ(a.signature->size(), 88u);
    EXPECT_EQ(a.senderKey.size(), 44u);
    EXPECT_EQ(a, b);
    // Ed25519 is deterministic by design, so libsodium's signature is the same bytes.
    EXPECT_EQ(s.sign(packet)->signature, a.signature);

    packet.senderKey = signer(9).publicKey();
    packet.signature = "AAAA";
    EXPECT_EQ(s.signDeterministic(packet), a);
}

TEST(HandoffSigner, Verification) {
    const auto s = signer();
    const auto p = s.signDeterministic(samplePacket());
    EXPECT_EQ(HandoffSigner::verify(p), HandoffVerification::valid);
    EXPECT_EQ(HandoffSigner::verify(p, p.senderKey), HandoffVerification::valid);
    EXPECT_EQ(HandoffSigner::verify(p, signer(9).publicKey()), HandoffVerification::unknownSender);
    EXPECT_EQ(HandoffSigner::verify(HandoffSigner::generate().signDeterministic(samplePacket())),
              HandoffVerification::valid);
}

TEST(HandoffSigner, VerificationFaults) {
    const auto p = signer().signDeterministic(samplePacket());
    const auto sig = *crypto::base64Decode(*p.signature);
    const auto key = *crypto::base64Decode(p.senderKey);
    struct Edit {
        const char *what;
        std::function<void(HandoffPacket &)> apply;
        HandoffVerification expected;
    };
    const Edit edits[] = {
        {"no signature", [](HandoffPacket &q) { q.signature.reset(); },
         HandoffVerification::unsigned_},
        {"empty signature", [](HandoffPacket &q) { q.signature = ""; },
         HandoffVerification::unsigned_},
        {"task changed", [](HandoffPacket &q) { q.task += "!"; },
         HandoffVerification::badSignature},
        {"time changed", [](HandoffPacket &q) { q.expiresAt += 1; },
         HandoffVerification::badSignature},
        {"claim changed", [](HandoffPacket &q) { q.context[0].evidence.target = "x"; },
         HandoffVerification::badSignature},
        {"other sender key", [](HandoffPacket &q) { q.senderKey = signer(9).publicKey(); },
         HandoffVerification::badSignature},
        {"signature not base64", [](HandoffPacket &q) { q.signature = "not base64!"; },
         HandoffVerification::badSignature},
        {"key not base64", [](HandoffPacket &q) { q.senderKey = "%%%%"; },
         HandoffVerification::badSignature},
        {"63-byte signature",
         [&](HandoffPacket &q) { q.signature = crypto::base64Encode(sig.data(), 63); },
         HandoffVerification::badSignature},
        {"65-byte signature",
         [&](HandoffPacket &q) {
             auto longer = sig;
             longer.push_back(0);
             q.signature = crypto::base64Encode(longer);
         },
         HandoffVerification::badSignature},
        {"31-byte key",
         [&](HandoffPacket &q) { q.senderKey = crypto::base64Encode(key.data(), 31); },
         HandoffVerification::badSignature},
    };
    for (const auto &e : edits) {
        auto q = p;
        e.apply(q);
        EXPECT_EQ(HandoffSigner::verify(q, q.senderKey), e.expected) << e.what;
    }
    auto unsignedPacket = samplePacket();
    unsignedPacket.senderKey = "garbage";
    EXPECT_EQ(HandoffSigner::verify(unsignedPacket), HandoffVerification::unsigned_);
}

TEST(HandoffSigner, SignedPacketSurvivesArmourAndDecoding) {
    const auto p = signer().signDeterministic(samplePacket());
    const auto decoded = HandoffPacket::decode(p.encoded());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(HandoffSigner::verify(*decoded, p.senderKey), HandoffVerification::valid);
}

} // namespace
