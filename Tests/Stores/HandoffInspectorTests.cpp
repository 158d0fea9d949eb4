// Decoding pasted handoff packets (armoured or bare), the cap checks, expiry and signatures.

#include "ProtocolHandoff/HandoffFixtures.h"

#include "Overbrow/Stores/HandoffInspector.h"

#include <gtest/gtest.h>

using namespace overbrow;
using tarnwick::ArmorError;
using tarnwick::HandoffPacketError;

// Takes handoff packets through the checks a receiver makes: decode the pasted text, list broken
// limits, then judge expiry and signature. The functions are called directly on packets and keep
// no state between calls, so each test starts from a sample packet and bends it. Decoding either
// yields a packet or names the stage that failed, whereas limit problems come back as a list
// beside a usable packet.
TEST(HandoffInspector, DecodesArmourAndBareJSON) {
    const tarnwick::HandoffPacket packet = handofftest::samplePacket();
    const auto armoured = HandoffInspector::decode("\n\n  " + packet.armored("abc12345") + "\n\n");
    ASSERT_TRUE(armoured);
    EXPECT_EQ(armoured->packet, packet);
    // The nonce was given in lower case and comes back in upper case.
    EXPECT_EQ(armoured->nonce, std::optional<std::string>("ABC12345"));
    EXPECT_TRUE(armoured->capsProblems.empty());

    const auto bare = HandoffInspector::decode(" " + packet.encoded() + "\n");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->nonce);

    // The marker anywhere makes the text armour; damaged armour never falls back to JSON.
    const std::string damaged =
        "note: " + std::string(tarnwick::handoffBeginMarker) + "X-----\n" + packet.encoded();
    // The JSON after the broken marker would decode by itself, so an error at the armour stage
    // proves that it was not tried.
    const auto broken = HandoffInspector::decode(damaged);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().stage, HandoffInspectError::Stage::armor);

    struct Case {
        std::string text;
        HandoffPacketError error;
    };
    auto future = packet;
    future.schemaVersion = 2;
    // Text that is no JSON gets the same error as a version 2 packet. The last row has no version
    // either, yet reports tooLarge, so size is checked first: 98304 characters plus 10 of wrapping
    // pass the limit.
    const Case cases[] = {
        {"{not json", HandoffPacketError::unsupportedVersion},
        {future.encoded(), HandoffPacketError::unsupportedVersion},
        {"{\"pad\":\"" + std::string(98304, 'x') + "\"}", HandoffPacketError::tooLarge},
    };
    for (const Case &c : cases) {
        const auto failed = HandoffInspector::decode(c.text);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), HandoffInspectError::decode(c.error));
    }
}

TEST(HandoffInspector, CapsAreReportedOncePerCheckInOrder) {
    auto packet = handofftest::samplePacket();
    packet.task = " ";
    EXPECT_TRUE(HandoffInspector::capsProblems(packet).empty()); // a blank task is a task

    packet.task = "";
    // One claim too many, and three of them too long: the count and the length are separate
    // checks, and the three long texts give a single line.
    packet.context.assign(25, {{"label", "target"}, "short"});
    for (int i = 0; i < 3; ++i)
        packet.context[i].text = std::string(401, 'c');
    // Just one of these two lists is over 20; they share one message.
    packet.remaining.assign(21, "item");
    packet.dependencies.assign(5, "dep");
    packet.contract.assign(11, "clause");
    packet.receivingInstructions = std::string(2001, 'i');
    packet.diff.files.assign(201, {std::nullopt, "a.cpp", std::nullopt});
    // A single long path among 201 files is enough for the path check.
    packet.diff.files[7].path = std::string(513, 'p');
    packet.senderName = std::string(81, 'n');
    packet.baseCommit = "ABCDEF0123456789abcdef0123456789abcdef01"; // upper case is no commit id
    packet.branch = "feature/x";
    // Comparing the whole list fixes the order as well as the wording.
    EXPECT_EQ(HandoffInspector::capsProblems(packet),
              (std::vector<std::string>{
                  "task is empty",
                  "claims exceed HandoffCaps.claims (24)",
                  "a claim exceeds HandoffCaps.claimText (400 chars)",
                  "remaining/dependencies exceed HandoffCaps.listItems (20)",
                  "contract clauses exceed HandoffCaps.contractClauses (10)",
                  "receivingInstructions exceed HandoffCaps.instructions (2000 chars)",
                  "diff lists more than HandoffCaps.diffFiles (200) files",
                  "a diff path exceeds HandoffCaps.pathLength (512 chars)",
                  "senderName exceeds HandoffCaps.senderName (80 chars)",
                  "baseCommit is not a 40-hex SHA-1",
                  "branch does not use the tarnwick/handoff/ prefix",
              }));

    // Covers the two messages the first packet could not show: a task that is too long rather than
    // empty, and a long list item.
    auto lists = handofftest::samplePacket();
    lists.task = std::string(4001, 't');
    lists.dependencies = {std::string(301, 'd')};
    EXPECT_EQ(HandoffInspector::capsProblems(lists),
              (std::vector<std::string>{"task exceeds HandoffCaps.task (4000 chars)",
                                        "a list item exceeds HandoffCaps.listItem (300 chars)"}));
    // Characters as the user sees them: one flag made of two scalars counts once.
    lists.task = "";
    // 4000 flags are 8000 scalars and 32000 bytes, yet exactly 4000 characters, which is still
    // within the task limit.
    for (int i = 0; i < 4000; ++i)
        lists.task += "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    lists.dependencies.clear();
    EXPECT_TRUE(HandoffInspector::capsProblems(lists).empty());
}

TEST(HandoffInspector, ExpiryAndVerification) {
    auto packet = handofftest::samplePacket();
    const auto at = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(packet.expiresAt)));
    // The limit is inclusive: a packet has expired at the very second of expiresAt.
    EXPECT_TRUE(HandoffInspector::isExpired(packet, at));
    EXPECT_FALSE(HandoffInspector::isExpired(packet, at - std::chrono::seconds(1)));

    const auto signer = tarnwick::HandoffSigner::generate();
    const auto signedPacket = signer.signDeterministic(packet);
    // A blank expected key counts as none given, so the signature is checked against the key
    // inside the packet.
    EXPECT_EQ(HandoffInspector::verification(signedPacket, "   \n"),
              tarnwick::HandoffVerification::valid);
    EXPECT_EQ(HandoffInspector::verification(signedPacket, " " + signer.publicKey() + " "),
              tarnwick::HandoffVerification::valid);
    // The signature itself holds, but the key is not the expected one, which gives unknownSender.
    EXPECT_EQ(HandoffInspector::verification(signedPacket,
                                             tarnwick::HandoffSigner::generate().publicKey()),
              tarnwick::HandoffVerification::unknownSender);
    // Signing returned a new packet, so the first is still unsigned.
    EXPECT_EQ(HandoffInspector::verification(packet, std::nullopt),
              tarnwick::HandoffVerification::unsigned_);
}
