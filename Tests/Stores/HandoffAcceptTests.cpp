// Accepting a pasted handoff packet on this Mac, the agent words, and HEAD through git.

#include "Stores/HandoffTestSupport.h"

#include "Overbrow/Stores/HandoffDraft.h"
#include "Overbrow/Stores/HandoffDraftStore.h"

#include "Support/TempDir.h"

#include "TarnwickProtocol/Handoff/HandoffArmor.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace handofftest;
using Failure = HandoffDraft::Failure;

namespace {

// Builds a JSON object of exactly `total` bytes: 8 for the opening, 2 for the closing, the rest
// padding, so 98305 gives 98295 x's. `total` must be at least 10, or the unsigned subtraction
// wraps around.
std::string withPadding(std::size_t total) {
    const std::string head = "{\"pad\":\"";
    return head + std::string(total - head.size() - 2, 'x') + "\"}";
}

// Puts a CR before each LF and ends the text with one more CR LF, so "a\nb" becomes "a\r\nb\r\n".
// Input that already has CR LF would get a second CR.
std::string crlf(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out + "\r\n";
}

} // namespace

TEST(HandoffAccept, ChecksDecodeMarkersExpiryAndSignatureInOrder) {
    const tarnwick::HandoffPacket good = signedPacket();
    const std::string key = signer().publicKey();

    // Altered after signing, so the packet still decodes but its signature no longer covers the
    // text.
    auto tampered = good;
    tampered.task = "Finish the parser rewrite today";
    // Joined, the words read "masksk-style keys": the marker "sk-" is found even in the middle of
    // a word.
    auto keyPrefix = livePacket();
    keyPrefix.task = "rotate the mask" + std::string("sk") + "-style keys";
    // Puts the marker in another field than the task, so a check of the task alone would not catch
    // it.
    auto pem = livePacket();
    pem.receivingInstructions = "paste -----" + std::string("BEGIN") + " PRIVATE KEY here";
    // Still valid JSON, but no longer a packet; a failed decode is reported as badSignature, like
    // a wrong signature.
    auto noTask = livePacket().json();
    noTask.objectValue()->erase("task");
    // rfind() reaches the last occurrence, the one in the end marker, so the opening marker keeps
    // AAAA1111 and the two no longer match.
    std::string otherNonce = good.armored("AAAA1111");
    otherNonce.replace(otherNonce.rfind("AAAA1111"), 8, "BBBB2222");

    struct Case {
        const char *name;
        std::string text;
        double now;
        // No value means that no sender is demanded, and unsigned packets pass. A blank string
        // counts the same, and blanks around a real key are ignored.
        std::optional<std::string> expectedKey;
        std::optional<Failure> failure;
    };
    // Boundaries are tested from both sides: expiry equal to `now` passes and one second earlier
    // fails; 98304 bytes get past the size check and fail only at decoding, while 98305 are too
    // large. The cap applies to the packet, not the pasted text: the long transcript has over
    // 120000 bytes and is accepted. With a key expected, a tampered packet still reports
    // badSignature, and unknownSender is left for a valid signature by someone else.
    const Case cases[] = {
        {"armour", "\n " + good.armored("6F9C2E1A") + "\n", kNow, {}, {}},
        {"bare JSON", good.encoded(), kNow, {}, {}},
        {"unsigned", livePacket().encoded(), kNow, {}, {}},
        {"expires now", signedPacket(kNow, 0).encoded(), kNow, {}, {}},
        {"expired a second ago", signedPacket(kNow, -1).encoded(), kNow, {}, Failure::expired},
        {"key prefix inside a word", keyPrefix.encoded(), kNow, {}, Failure::secretMarker},
        {"PEM boundary", pem.encoded(), kNow, {}, Failure::secretMarker},
        {"end nonce differs", otherNonce, kNow, {}, Failure::badSignature},
        {"no task", noTask.canonical(), kNow, {}, Failure::badSignature},
        {"tampered", tampered.encoded(), kNow, {}, Failure::badSignature},
        {"one byte over the cap", withPadding(98305), kNow, {}, Failure::tooLarge},
        {"at the cap, not a packet", withPadding(98304), kNow, {}, Failure::badSignature},
        // A packet in a long chat transcript, and one sent through mail (CR LF line ends).
        {"armour inside a long text",
         std::string(60000, '.') + "\n" + good.armored("6F9C2E1A") + "\n" + std::string(60000, '.'),
         kNow,
         {},
         {}},
        {"armour with CR LF line ends", crlf(good.armored("6F9C2E1A")), kNow, {}, {}},
        {"armoured payload one byte over the cap",
         tarnwick::armor(withPadding(98305), "N"),
         kNow,
         {},
         Failure::tooLarge},
        // With a sender key expected, only that key's signature passes.
        {"expected key", good.encoded(), kNow, "  " + key + "\n", {}},
        {"blank expected key", livePacket().encoded(), kNow, std::string("  "), {}},
        {"another key", otherSigner().signDeterministic(livePacket()).encoded(), kNow, key,
         Failure::unknownSender},
        {"unsigned, key expected", livePacket().encoded(), kNow, key, Failure::unsignedPacket},
        {"tampered, key expected", tampered.encoded(), kNow, key, Failure::badSignature},
    };
    for (const Case &c : cases) {
        // The clock is passed in, so the outcome does not depend on when the test runs.
        const auto result = HandoffDraft::accept(c.text, at(c.now), c.expectedKey);
        if (c.failure) {
            // Must be an ASSERT: reading error() from a result that holds a value is undefined. In
            // the other branch the streamed error() is evaluated only when the expectation fails.
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), *c.failure) << c.name;
        } else {
            EXPECT_TRUE(result) << c.name << ": "
                                << HandoffDraft::message(result.error()).toStdString();
        }
    }
}

TEST(HandoffAccept, FailureMessages) {
    const std::pair<Failure, const char *> rows[] = {
        {Failure::noWorkingDirectory, "No working directory yet"},
        {Failure::noCommit, "No commit"},
        {Failure::tooLarge, "Packet is too large"},
        {Failure::secretMarker, "Refused: the text contains a secret marker"},
        {Failure::expired, "Packet is expired"},
        {Failure::badSignature, "Bad signature"},
        {Failure::unsignedPacket, "Refused: the packet is unsigned, and a sender key is expected"},
        {Failure::unknownSender,
         "Refused: the packet is signed by another key than the expected sender key"},
    };
    // The wording is compared in full because the store hands these strings out as lastError(), so
    // changing a message also affects the store test below.
    for (const auto &[failure, text] : rows)
        EXPECT_EQ(HandoffDraft::message(failure), QString::fromUtf8(text));
}

TEST(HandoffDraftStore, AppendsEveryAcceptanceAndKeepsThemThroughARefusal) {
    HandoffDraftStore store;
    int errors = 0, accepted = 0;
    QObject::connect(&store, &HandoffDraftStore::lastErrorChanged, [&] { ++errors; });
    QObject::connect(&store, &HandoffDraftStore::acceptedChanged, [&] { ++accepted; });
    // Real time: a packet that expires in an hour from now.
    const double now = double(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());
    const QString text = QString::fromStdString(signedPacket(now).armored("6F9C2E1A"));
    store.accept(QStringLiteral("not a packet"));
    EXPECT_EQ(store.lastError(), QStringLiteral("Bad signature"));
    store.accept(text);
    // The same packet again is appended a second time; acceptances are not merged.
    store.accept(text);
    EXPECT_EQ(store.accepted().size(), 2u);
    EXPECT_EQ(store.lastError(), std::nullopt);
    store.accept(QString::fromStdString(signedPacket(now, -10).encoded()));
    EXPECT_EQ(store.lastError(), QStringLiteral("Packet is expired"));
    EXPECT_EQ(store.accepted().size(), 2u);
    // The packet itself is valid and unexpired, so only the expected sender can refuse it.
    store.accept(text, otherSigner().publicKey());
    EXPECT_EQ(store.lastError(),
              QStringLiteral("Refused: the packet is signed by another key than the expected "
                             "sender key"));
    EXPECT_EQ(store.accepted().size(), 2u);
    // Five calls give four changes: "Bad signature" set, cleared by the first acceptance,
    // untouched by the second, then "Packet is expired" and the unknown sender message.
    EXPECT_EQ(errors, 4);
    EXPECT_EQ(accepted, 2);
    // Accepting a packet does not fill lastArmored().
    EXPECT_EQ(store.lastArmored(), std::nullopt);
    EXPECT_EQ(&HandoffDraftStore::shared(), &HandoffDraftStore::shared());
}

TEST(HandoffDraft, AgentWordsAreExact) {
    using tarnwick::AgentKind;
    // Matching is case-sensitive and on the whole word, so "Claude-Code" and "claude" both fall to
    // `other`, as does an empty word.
    const std::pair<const char *, AgentKind> rows[] = {
        {"claude-code", AgentKind::claudeCode}, {"codex", AgentKind::codex},
        {"gemini", AgentKind::gemini},          {"cursor", AgentKind::cursor},
        {"copilot", AgentKind::copilot},        {"Claude-Code", AgentKind::other},
        {"claude", AgentKind::other},           {"", AgentKind::other},
    };
    for (const auto &[word, kind] : rows)
        EXPECT_EQ(HandoffDraft::agentKind(word), kind) << word;
}

TEST(HandoffDraft, HeadCommitOfARepositoryAndNothingElse) {
    testsupport::TempDir dir;
    const std::string head = makeRepository(dir / "repo");
    // Stops here if no commit could be made; otherwise the comparisons below would be made against
    // a useless id.
    ASSERT_TRUE(tarnwick::HandoffCaps::isCommit(head));
    std::filesystem::create_directories(dir / "repo" / "src");
    makeRepository(dir / "empty", false);
    std::filesystem::create_directories(dir / "plain");

    // An empty gitPath selects the one-argument call, so headCommit() uses its own default.
    // waitFor() runs an event loop until the coroutine is done, which lets a plain test body use
    // the result.
    const auto headOf = [](const std::filesystem::path &folder, QString gitPath = {}) {
        const QString path = QString::fromStdString(folder.string());
        return gitPath.isEmpty() ? QCoro::waitFor(HandoffDraft::headCommit(path))
                                 : QCoro::waitFor(HandoffDraft::headCommit(path, gitPath));
    };
    EXPECT_EQ(headOf(dir / "repo"), head);
    // A subfolder answers with the commit of the repository around it. For the same reason "plain"
    // gives nothing only as long as no folder above the temporary one is a repository.
    EXPECT_EQ(headOf(dir / "repo" / "src"), head);
    EXPECT_EQ(headOf(dir / "empty"), std::nullopt);
    EXPECT_EQ(headOf(dir / "plain"), std::nullopt);
    EXPECT_EQ(headOf(dir / "missing"), std::nullopt);
    // A git that cannot be started gives the same empty answer as a folder without a commit.
    EXPECT_EQ(headOf(dir / "repo", QStringLiteral("/nonexistent/git")), std::nullopt);
}
