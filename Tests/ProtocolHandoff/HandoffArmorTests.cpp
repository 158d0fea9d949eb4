#include "HandoffFixtures.h"

#include "TarnwickProtocol/Handoff/HandoffArmor.h"
#include "TarnwickProtocol/Handoff/HandoffPacket.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

const std::string kBegin(handoffBeginMarker);
const std::string kEnd(handoffEndMarker);

ArmorError failure(std::string_view text) {
    const auto r = dearmor(text);
    EXPECT_FALSE(r.has_value()) << text;
    return r ? ArmorError::missingBegin : r.error();
}

TEST(HandoffArmor, RoundTrip) {
    const std::string payload = "  {\"a\":1}  ";
    const auto text = armor(payload, "ab-12");
    EXPECT_EQ(text, kBegin + "AB12-----\n" + payload + "\n" + kEnd + "AB12-----");
    const auto back = dearmor(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->nonce, "AB12");
    EXPECT_EQ(back->json, payload);

    const auto packet = handofftest::samplePacket();
    const auto armored = packet.armored("6f9c2e1a");
    const auto read = dearmor("Here it is:\n\n" + armored + "\nthanks\n");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->nonce, "6F9C2E1A");
    EXPECT_EQ(HandoffPacket::decode(read->json), packet);
}

TEST(HandoffArmor, Nonces) {
    EXPECT_EQ(nonceFromUUID("6f9c2e1a-0b1c-4d2e-9f3a-123456789abc"), "6F9C2E1A");
    EXPECT_EQ(nonceFromUUID("ab"), "AB");
    EXPECT_EQ(cleanNonce("straße"), "STRASSE");
    EXPECT_EQ(cleanNonce("é-\u0661\u0662 x"), "É\u0661\u0662X");
    EXPECT_EQ(cleanNonce("--- !"), "");
    const auto text = armor("{}", "--");
    EXPECT_TRUE(text.starts_with(kBegin + "-----\n"));
    EXPECT_EQ(dearmor(text)->nonce, "");
}

TEST(HandoffArmor, Faults) {
    EXPECT_EQ(failure("no armour here"), ArmorError::missingBegin);
    EXPECT_EQ(failure("text " + kBegin + "X-----\n{}\n" + kEnd + "X-----"),
              ArmorError::missingBegin);
    EXPECT_EQ(failure("-----BEGIN TARNWICK HANDOFF PACKET-----\n{}\n" + kEnd + "-----"),
              ArmorError::missingBegin);
    EXPECT_EQ(failure(kBegin + "X----- \n{}\n" + kEnd + "X-----"), ArmorError::badBegin);
    EXPECT_EQ(failure(kBegin + "X-----\n{}\n" + kEnd + "X----- "), ArmorError::missingEnd);
    EXPECT_EQ(failure(kBegin + "X-----\n{}\n"), ArmorError::missingEnd);
    EXPECT_EQ(failure(kBegin + "ab-----\n{}\n" + kEnd + "AB-----"), ArmorError::nonceMismatch);
    EXPECT_EQ(failure(kBegin + "X-----\n" + kEnd + "X-----"), ArmorError::emptyPayload);
    EXPECT_EQ(failure(kBegin + "X-----\n \t\n\u2028\n" + kEnd + "X-----"),
              ArmorError::emptyPayload);
    // An END line before the BEGIN line is ignored.
    EXPECT_EQ(failure(kEnd + "X-----\n" + kBegin + "X-----\n{}"), ArmorError::missingEnd);
}

TEST(HandoffArmor, APasteBeyondTheArmourOfTheSizeCapIsRefusedUnread) {
    // The armour of a packet at the cap, with the composer's eight-character nonce, is the
    // longest text read.
    auto p = handofftest::samplePacket();
    p.task += std::string(handoffMaxEncodedBytes - p.encoded().size(), 'y');
    const auto armored = p.armored("6f9c2e1a");
    ASSERT_EQ(armored.size(), handoffMaxArmoredBytes);
    const auto read = dearmor(armored);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(HandoffPacket::decode(read->json), p);
    EXPECT_EQ(failure(armored + "\n"), ArmorError::tooLarge);
    EXPECT_EQ(failure(std::string(64 * 1024 * 1024, '\n') + armored), ArmorError::tooLarge);
    EXPECT_EQ(name(ArmorError::tooLarge), "tooLarge");
}

TEST(HandoffArmor, CarriageReturnsJoinLines) {
    // With CR LF line ends the whole armour is one line.
    EXPECT_EQ(failure(kBegin + "X-----\r\n{}\r\n" + kEnd + "X-----"), ArmorError::missingEnd);
    EXPECT_EQ(failure(kBegin + "X-----\r\n{}\r\n" + kEnd + "X-----\r\nmore"), ArmorError::badBegin);
    EXPECT_EQ(failure("hi " + kBegin + "X-----\r\n{}"), ArmorError::missingBegin);
}

TEST(HandoffArmor, LayoutOfThePayload) {
    const auto r =
        dearmor("  \t" + kBegin + "N-----\n\n  {\"a\":\n    1}\n\n\t" + kEnd + "N-----\nafter\n");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->json, "\n  {\"a\":\n    1}\n");
    // A first armour without END: the second BEGIN line is payload, its END line must carry
    // the first nonce.
    const auto two = kBegin + "A-----\n{}\n" + kBegin + "B-----\n{}\n" + kEnd + "B-----";
    EXPECT_EQ(failure(two), ArmorError::nonceMismatch);
    const auto r2 = dearmor(kBegin + "A-----\n{}\n" + kBegin + "B-----\n" + kEnd + "A-----");
    ASSERT_TRUE(r2.has_value());
    EXPECT_EQ(r2->json, "{}\n" + kBegin + "B-----");
}

} // namespace
