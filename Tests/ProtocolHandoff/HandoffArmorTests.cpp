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

// The armour is bounded, not the text around it: a packet inside a long transcript reads,
// and a payload over the cap comes back just long enough for the decoder to refuse its size.
TEST(HandoffArmor, OnlyThePayloadIsBounded) {
    auto p = handofftest::samplePacket();
    p.task += std::string(handoffMaxEncodedBytes - p.encoded().size(), 'y');
    const auto armored = p.armored("6f9c2e1a");
    const std::string chat(100 * 1024, 'c');
    const auto read = dearmor(chat + "\n" + armored + "\n" + chat);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(HandoffPacket::decode(read->json), p);
    // Millions of lines before it are passed over one by one, each by its first character.
    EXPECT_EQ(dearmor(std::string(64 * 1024 * 1024, '\n') + armored)->json, p.encoded());

    const std::string over = "{\"pad\":\"" + std::string(1 << 20, 'x') + "\"}";
    const auto cut = dearmor(armor(over, "N"));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->json, over.substr(0, handoffMaxEncodedBytes + 1));
    EXPECT_EQ(HandoffPacket::decode(cut->json).error(), HandoffPacketError::tooLarge);
    // Cut over several lines as well; the END line is still looked for past the cut.
    const std::string lines = std::string(handoffMaxEncodedBytes, 'a') + "\nbb\ncc";
    EXPECT_EQ(dearmor(kBegin + "N-----\n" + lines + "\n" + kEnd + "N-----")->json,
              lines.substr(0, handoffMaxEncodedBytes + 1));
    EXPECT_EQ(failure(kBegin + "N-----\n" + lines + "\n" + kEnd + "M-----"),
              ArmorError::nonceMismatch);
    // Blank up to the cut, then not blank: a payload.
    EXPECT_TRUE(dearmor(kBegin + "N-----\n" + std::string(handoffMaxEncodedBytes + 5, ' ') +
                        "\n{}\n" + kEnd + "N-----"));
}

// Mail and some editors end lines with CR LF: the armour reads as the same packet.
TEST(HandoffArmor, CarriageReturnLineFeedEndsALine) {
    const auto packet = handofftest::samplePacket();
    std::string crlf;
    for (const char c : "Here it is:\n" + packet.armored("6F9C2E1A") + "\nthanks\n") {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    const auto read = dearmor(crlf);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->nonce, "6F9C2E1A");
    EXPECT_EQ(read->json, packet.encoded());
    EXPECT_EQ(HandoffPacket::decode(read->json), packet);
    // A carriage return elsewhere stays in its line.
    EXPECT_EQ(failure(kBegin + "X-----\r \n{}\n" + kEnd + "X-----"), ArmorError::badBegin);
    EXPECT_EQ(failure(kBegin + "X-----\n{}\n" + kEnd + "X-----\r"), ArmorError::missingEnd);
    EXPECT_EQ(dearmor(kBegin + "X-----\n{\r}\n" + kEnd + "X-----")->json, "{\r}");
}

// A line starts with a marker character by character: canonically equal forms count, a mark
// that joins the character before the closing hyphens, or the first hyphen, does not.
TEST(HandoffArmor, MarkersAreComparedByCharacter) {
    std::string kelvin = kBegin;
    kelvin.replace(kelvin.find('K'), 1, "\u212A"); // KELVIN SIGN, canonically K
    EXPECT_EQ(dearmor(kelvin + "N-----\n{}\n" + kEnd + "N-----")->json, "{}");
    EXPECT_EQ(failure("-\u0301" + kBegin.substr(1) + "N-----\n{}\n" + kEnd + "N-----"),
              ArmorError::missingBegin);
    EXPECT_EQ(failure(kBegin + "N\u0600-----\n{}\n" + kEnd + "N\u0600-----"),
              ArmorError::badBegin); // a prepended mark takes in the first hyphen
    EXPECT_EQ(dearmor(kBegin + "\u00e9-----\n{}\n" + kEnd + "e\u0301-----")->nonce, "\u00e9");
    EXPECT_EQ(dearmor("\u3000\t " + kBegin + "N-----\n{}\n\u00a0" + kEnd + "N-----")->json, "{}");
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
