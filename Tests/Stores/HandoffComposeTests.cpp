// Composing a handoff from an agent session: the pure steps, and the store over a real git
// repository and the signing key in the application folder.

#include "Stores/HandoffTestSupport.h"

#include "Overbrow/Stores/HandoffCompose.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffInspector.h"
#include "Overbrow/Stores/LocalPaths.h"

#include "Stores/StoresTestSupport.h"
#include "Support/TempDir.h"
#include "Support/Wait.h"

#include "TarnwickProtocol/Core/Crypto.h"

#include <sodium.h>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace handofftest;
using tarnwick::HandoffReason;
using tarnwick::HookEventKind;

namespace {

// Feeds made-up hook entries and sessions to the compose code and compares what comes out. The
// pure tests follow the steps of a compose: entries are gathered into summaries and event kinds,
// and these give the reason, the claims and the caps line. The store tests then take the whole
// path over one fixture, where a request ends in either a draft or an error, and rebuild and
// discard act on that result. Time comes from a number the tests can change, and signatures are
// checked against the key file rather than the store's own word.
HookFeedEntry entry(std::string agent, std::optional<std::uint32_t> pid,
                    std::optional<std::string> tty, std::string summary,
                    HookEventKind kind = HookEventKind::preToolUse) {
    HookFeedEntry e;
    e.agent = std::move(agent);
    e.pid = pid;
    e.tty = std::move(tty);
    e.summary = std::move(summary);
    e.kind = kind;
    return e;
}

// Counts from 1, so that when an observation takes claim 0, "step N" is expected at claim index N.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> items;
    for (int i = 1; i <= count; ++i)
        items.push_back("step " + std::to_string(i));
    return items;
}

// The composed signature, checked with libsodium itself against the stored seed's key.
bool verifiesWithStoredKey(const tarnwick::HandoffPacket &packet) {
    const std::string seed = testsupport::readFile(LocalPaths::handoffSigningKeyURL());
    // A seed of the wrong length must be caught here, because the keypair call below reads a fixed
    // number of bytes from it whatever the string holds.
    if (seed.size() != crypto_sign_SEEDBYTES || !packet.signature)
        return false;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char *>(seed.data()));
    const auto signature = tarnwick::crypto::base64Decode(*packet.signature);
    const auto senderKey = tarnwick::crypto::base64Decode(packet.senderKey);
    // The packet's sender key must equal the public key derived from the stored seed. Without this
    // comparison a mismatch between the packet and the key file would show up merely as a failed
    // signature.
    if (!signature || signature->size() != crypto_sign_BYTES || !senderKey ||
        *senderKey != tarnwick::crypto::Bytes(pk, pk + sizeof pk))
        return false;
    const std::string signedBytes = packet.signingBytes();
    return crypto_sign_verify_detached(signature->data(),
                                       reinterpret_cast<const unsigned char *>(signedBytes.data()),
                                       signedBytes.size(), pk) == 0;
}

// Members are built in the order they are declared: the folder must exist before makeRepository
// fills it, and it is removed after the store has gone. `head` keeps the repository's commit for
// comparison with a packet's baseCommit.
struct HandoffComposeStoreTest : ::testing::Test {
    testsupport::TempDir dir;
    std::string head = makeRepository(dir / "overbrow");
    std::string folder = (dir / "overbrow").string();
    HandoffComposeStore store;
    double now = kNow;
    void SetUp() override {
        // The clock reads `now` afresh on each call, so a test moves the store's time by changing
        // the field.
        store.setClock([this] { return at(now); });
    }
};

} // namespace

TEST(HandoffComposeRequest, GathersTheSessionsEntriesInFeedOrder) {
    const RegistrySession s = session("claude-code", "/w");
    // An entry belongs to the session when agent, pid and terminal all match. Each of the three
    // middle entries differs in one of them, and a missing terminal does not stand for any
    // terminal.
    std::vector<HookFeedEntry> entries = {
        entry("claude-code", 4242, "ttys001", "first"),
        entry("claude-code", 4242, std::nullopt, "no terminal"),
        entry("codex", 4242, "ttys001", "other agent"),
        entry("claude-code", 4243, "ttys001", "other pid"),
        entry("claude-code", 4242, "ttys001", "second", HookEventKind::stop),
    };
    const auto gathered = HandoffComposeRequest::gather(s, entries);
    ASSERT_TRUE(gathered);
    EXPECT_EQ(gathered->session, s);
    EXPECT_EQ(gathered->summaries, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(gathered->kinds, (std::vector{HookEventKind::preToolUse, HookEventKind::stop}));

    // With neither pid nor terminal in the key, the same rule asks for entries that lack both.
    // None of the five qualifies, so the result is nullopt rather than an empty request, until the
    // bare entry joins them.
    RegistrySession keyless = s;
    keyless.key.pid.reset();
    keyless.key.tty.reset();
    EXPECT_EQ(HandoffComposeRequest::gather(keyless, entries), std::nullopt);
    entries.push_back(entry("claude-code", std::nullopt, std::nullopt, "bare"));
    EXPECT_EQ(HandoffComposeRequest::gather(keyless, entries)->summaries,
              std::vector<std::string>{"bare"});
}

TEST(HandoffCompose, LimitReasonsAndTheReasonOfAHandoff) {
    // The rows pin case-blind matching and precedence: the usage limit wins even when a rate limit
    // is mentioned first. "context" needs a companion such as "full", "low" or "left", which may
    // sit in another summary, as in the fifth row.
    const std::pair<std::vector<std::string>, std::optional<HandoffReason>> limits[] = {
        {{"Usage limit reached"}, HandoffReason::usageLimit},
        {{"hit the RATE LIMIT", "usage limit too"}, HandoffReason::usageLimit},
        {{"Rate Limit"}, HandoffReason::rateLimit},
        {{"Context window is FULL"}, HandoffReason::contextFull},
        {{"context", "running low"}, HandoffReason::contextFull},
        {{"only context left"}, HandoffReason::contextFull},
        {{"the context alone"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto &[summaries, reason] : limits)
        EXPECT_EQ(HandoffCompose::limitReason(summaries), reason)
            << (summaries.empty() ? "" : summaries.front());

    // The event kind is weighed before the text: stopFailure gives failed even though the summary
    // names a usage limit. A stop consults the summaries and falls back to manual, and a session
    // whose event is still preToolUse counts as stuck.
    const std::tuple<HookEventKind, std::vector<std::string>, HandoffReason> reasons[] = {
        {HookEventKind::stopFailure, {"usage limit"}, HandoffReason::failed},
        {HookEventKind::stop, {"usage limit"}, HandoffReason::usageLimit},
        {HookEventKind::stop, {"done"}, HandoffReason::manual},
        {HookEventKind::sessionEnd, {}, HandoffReason::manual},
        {HookEventKind::preToolUse, {"done"}, HandoffReason::stuck},
    };
    for (const auto &[kind, summaries, reason] : reasons)
        EXPECT_EQ(HandoffCompose::reason(kind, summaries), reason) << int(kind);
}

TEST(HandoffCompose, ObservationsClaimsCapsLineAndLines) {
    using K = HookEventKind;
    // Repeated kinds fold into one item with a count, so three events become two items here.
    EXPECT_EQ(HandoffCompose::sawText({K::preToolUse, K::postToolUse, K::preToolUse}),
              "Tarnwick observed: preToolUse \u00D72, postToolUse \u00D71");
    // No events means no sentence at all, which is why the claims below start directly with the
    // summaries when the kinds are empty.
    EXPECT_EQ(HandoffCompose::sawText({}), std::nullopt);

    // The observation uses one of the 24 claim places. That leaves 23 for summaries, so steps 24
    // to 30 are dropped and 30 - 23 = 7 are reported as omitted.
    const auto [withKinds, omittedWithKinds] =
        HandoffCompose::claims(numbered(30), {K::stop}, "session s");
    ASSERT_EQ(withKinds.size(), 24u);
    EXPECT_EQ(withKinds[0].text, "Tarnwick observed: stop \u00D71");
    EXPECT_EQ(withKinds[0].evidence, (tarnwick::HandoffEvidence{"hook feed", "session s"}));
    EXPECT_EQ(withKinds[1].text, "step 1");
    EXPECT_EQ(withKinds[23].text, "step 23");
    // The evidence label tells the two sources apart: the observation points at the hook feed, the
    // summaries at the session log, both with the same target.
    EXPECT_EQ(withKinds[23].evidence, (tarnwick::HandoffEvidence{"session log", "session s"}));
    EXPECT_EQ(omittedWithKinds, 7);
    // Without an observation all 24 places go to summaries, and 30 - 24 = 6 are omitted.
    const auto [without, omittedWithout] = HandoffCompose::claims(numbered(30), {}, "t");
    EXPECT_EQ(without.size(), 24u);
    EXPECT_EQ(omittedWithout, 6);

    // Summaries are flattened before they are counted: blank ones vanish without adding to the
    // omitted number, runs of whitespace become one space, and the 500 characters are cut to the
    // 400 a claim may hold.
    const auto [flat, none] =
        HandoffCompose::claims({"  ", "", "  a \n\t b  ", std::string(500, 'z')}, {}, "t");
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].text, "a b");
    EXPECT_EQ(flat[1].text, std::string(400, 'z'));
    EXPECT_EQ(none, 0);

    const tarnwick::HandoffPacket packet = signedPacket();
    // The size is taken from the packet itself, so the expected text stays right when the sample
    // packet changes.
    const std::string bytes = std::to_string(packet.encoded().size());
    EXPECT_EQ(HandoffCompose::capsSummary(packet, {}),
              "caps check: ok \u2014 encoded " + bytes +
                  " / 98304 bytes; field limits hold (the secret scan is not ported)");
    // Warnings replace the verdict with their number and drop the words about field limits
    // holding. The warnings themselves are not spelled out in this line.
    EXPECT_EQ(HandoffCompose::capsSummary(packet, {"a", "b"}),
              "caps check: 2 warning(s) \u2014 encoded " + bytes +
                  " / 98304 bytes (the secret scan is not ported)");

    EXPECT_EQ(HandoffComposeStore::lines(QStringLiteral("a\n\n  b  \n")),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(HandoffComposeStore::lines(QStringLiteral(" \n\t\n")).empty());
}

TEST_F(HandoffComposeStoreTest, ComposesASignedPacketFromTheSession) {
    // The folder is padded with blanks and a line end on purpose; the repository must still be
    // found, and the working directory read back further down is the trimmed path.
    ASSERT_TRUE(compose(store, request(session("claude-code", "  " + folder + "\n"),
                                       {"Bash: make test", "Usage limit reached"},
                                       {HookEventKind::preToolUse, HookEventKind::stop})));
    // The error is printed on failure, since a missing draft alone would not say which step
    // refused.
    ASSERT_TRUE(store.draft()) << store.composeError().value_or(QString()).toStdString();
    EXPECT_EQ(store.composeError(), std::nullopt);
    ASSERT_TRUE(store.request());
    const tarnwick::HandoffPacket &p = store.draft()->packet;
    EXPECT_EQ(p.schemaVersion, 1);
    // all_of is also true for an empty id, so the length check after it is needed to prove twelve
    // lower-case hex digits.
    EXPECT_TRUE(std::all_of(p.id.begin(), p.id.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
    }));
    EXPECT_EQ(p.id.size(), 12u);
    EXPECT_EQ(p.createdAt, kNow);
    // 604800 seconds are seven days, counted from the same clock reading as createdAt.
    EXPECT_EQ(p.expiresAt, kNow + 604800);
    EXPECT_EQ(p.task, "Fix the parser");
    EXPECT_EQ(p.repoName, "overbrow");
    EXPECT_EQ(p.baseCommit, head);
    // The branch name is derived from the id, so the two have to change together.
    EXPECT_EQ(p.branch, "tarnwick/handoff/" + p.id);
    EXPECT_EQ(p.code, (tarnwick::HandoffCodeLocation{
                          p.branch, head, tarnwick::CodeLocationKind::thisMac, {}}));
    // One observation for the two event kinds plus one claim for each of the two summaries.
    EXPECT_EQ(p.context.size(), 3u);
    EXPECT_EQ(p.remaining, std::vector<std::string>{"(to be determined by the receiving agent)"});
    EXPECT_EQ(p.receivingInstructions,
              "Pick up the task on the branch named above. Read the repository's current state "
              "with git, complete what is left, and run the test suite before you finish.");
    EXPECT_EQ(p.fromAgent, tarnwick::AgentKind::claudeCode);
    // The destination starts out as the agent the session came from, on this machine.
    EXPECT_EQ(p.destination,
              (tarnwick::HandoffDestination{
                  tarnwick::AgentKind::claudeCode, tarnwick::DestinationKind::localAgent, {}, {}}));
    EXPECT_EQ(p.fromSession, "sess-1");
    // The last kind is stop, so the summaries decide, and "Usage limit reached" among them gives
    // the usage limit.
    EXPECT_EQ(p.reason, HandoffReason::usageLimit);
    EXPECT_FALSE(p.senderName.empty());
    EXPECT_TRUE(verifiesWithStoredKey(p));
    // The key file holds the private seed, so its owner alone may read or write it.
    EXPECT_EQ(storestest::mode(LocalPaths::handoffSigningKeyURL()), 0600u);
    EXPECT_EQ(store.workingDirectory(), QString::fromStdString(folder));

    // The armour is this packet, under the draft's nonce; the caps hold.
    const auto decoded = HandoffInspector::decode(store.draft()->armored);
    ASSERT_TRUE(decoded);
    // Decoding the armour must give back the whole packet, signature included, because the
    // armoured text is what the receiving agent is handed.
    EXPECT_EQ(decoded->packet, p);
    EXPECT_EQ(decoded->nonce, store.draft()->nonce);
    EXPECT_EQ(store.draft()->nonce.size(), 8u);
    EXPECT_TRUE(store.draft()->capsProblems.empty());
    EXPECT_EQ(store.draft()->omittedSummaries, 0);
}

TEST_F(HandoffComposeStoreTest, RebuildsOnlyWhenForcedOrEdited) {
    ASSERT_TRUE(compose(store, request(session("codex", folder))));
    // A copy, not a reference, because the rebuilds below replace the draft it is compared with.
    const HandoffCompose::Draft first = *store.draft();
    store.rebuild(false);
    EXPECT_EQ(*store.draft(), first);

    // One second is enough to tell a real rebuild from a kept draft: both times move by one, and
    // as the signed content changes, so does the signature.
    now += 1;
    store.rebuild(true);
    const HandoffCompose::Draft second = *store.draft();
    EXPECT_EQ(second.packet.createdAt, first.packet.createdAt + 1);
    EXPECT_EQ(second.packet.expiresAt, first.packet.expiresAt + 1);
    EXPECT_NE(second.packet.signature, first.packet.signature);
    // Id, nonce and branch belong to the request rather than to one build. Were they drawn anew,
    // each rebuild would name a different branch.
    EXPECT_EQ(second.packet.id, first.packet.id);
    EXPECT_EQ(second.nonce, first.nonce);
    EXPECT_EQ(second.packet.branch, first.packet.branch);

    store.setDependenciesText(QStringLiteral("a\n\n  b  \n"));
    store.setContractText(QStringLiteral("tests pass"));
    EXPECT_EQ(*store.draft(), second); // typing alone leaves the draft
    // The edits mark the draft as out of date, so even an unforced rebuild takes them up and signs
    // again. The dependencies text becomes "a" and "b", one entry per line with blank lines
    // dropped.
    store.rebuild(false);
    EXPECT_EQ(store.draft()->packet.dependencies, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store.draft()->packet.contract, std::vector<std::string>{"tests pass"});
    EXPECT_TRUE(verifiesWithStoredKey(store.draft()->packet));
}

TEST_F(HandoffComposeStoreTest, FailuresLeaveTheRequestAndNoDraft) {
    // The third argument becomes the task. The marker is joined from two pieces at run time, so it
    // does not stand whole in this source.
    auto secret = session("claude-code", folder, "use the " + std::string("sk") + "-live token");
    auto blankID = session("gemini", folder, std::string());
    blankID.sessionID = "   ";
    const struct {
        const char *name;
        RegistrySession session;
        // No error here means that the case is expected to compose.
        std::optional<QString> error;
    } cases[] = {
        {"no folder", session("claude-code", std::nullopt),
         QStringLiteral("No working directory yet")},
        {"blank folder", session("claude-code", std::string(" \t")),
         QStringLiteral("No working directory yet")},
        {"not a repository", session("claude-code", dir.path().string()),
         QStringLiteral("No commit")},
        {"secret in the task", secret,
         QStringLiteral("Refused: the text contains a secret marker")},
        {"blank session id", blankID, std::nullopt},
    };
    // All cases run through the same store, so each also shows that the error or draft before it
    // was replaced. The blank session id has to stay last, as the checks after the loop read its
    // draft.
    for (const auto &c : cases) {
        // True here means that the compose came to an end, not that it succeeded; the failing
        // cases pass this line too.
        ASSERT_TRUE(compose(store, request(c.session))) << c.name;
        EXPECT_EQ(store.composeError(), c.error) << c.name;
        EXPECT_EQ(store.request()->session, c.session) << c.name;
        EXPECT_EQ(bool(store.draft()), !c.error) << c.name;
        if (c.error) {
            // Even a forced rebuild must not turn a refused request into a draft.
            store.rebuild(true);
            EXPECT_FALSE(store.draft()) << c.name;
        }
    }
    // The last one composed: an empty title counts as the task, and the session is "local".
    EXPECT_EQ(store.draft()->packet.task, "");
    EXPECT_EQ(store.draft()->packet.fromSession, "local");
    EXPECT_EQ(store.draft()->packet.context.front().evidence.target, "session local");
    EXPECT_EQ(store.draft()->packet.fromAgent, tarnwick::AgentKind::gemini);
    // An empty task is a caps problem and not a compose error: the draft exists and carries the
    // warning.
    EXPECT_EQ(store.draft()->capsProblems, std::vector<std::string>{"task is empty"});

    // An agent name without a kind of its own still composes, as `other` on both the sending and
    // the receiving side.
    ASSERT_TRUE(compose(store, request(session("pi", folder))));
    EXPECT_EQ(store.draft()->packet.fromAgent, tarnwick::AgentKind::other);
    EXPECT_EQ(store.draft()->packet.destination.agent, tarnwick::AgentKind::other);
}

TEST_F(HandoffComposeStoreTest, AKeyFileThatIsNotOneKeyFailsTheComposeAndStays) {
    const auto key = LocalPaths::handoffSigningKeyURL();
    // The folder has to exist before the copy, because no compose has run yet in this test that
    // could have made it.
    std::filesystem::create_directories(key.parent_path());
    testsupport::TempDir scratch;
    // 31 bytes, one short of a seed, so the file exists and can be read but is no key.
    std::filesystem::copy_file(scratch.write("k", std::string(31, 'k')), key);
    ASSERT_TRUE(compose(store, request(session("claude-code", folder))));
    EXPECT_FALSE(store.draft());
    ASSERT_TRUE(store.composeError());
    EXPECT_TRUE(store.composeError()->contains(QStringLiteral("not a 32-byte signing key")))
        << store.composeError()->toStdString();
    // The odd file must be left byte for byte as it was. Writing a new key over it would destroy
    // whatever the user had there and change the sender's identity.
    EXPECT_EQ(testsupport::readFile(key), std::string(31, 'k'));
}

TEST_F(HandoffComposeStoreTest, DiscardAndANewRequestDropAnEarlierCompose) {
    store.setPendingRequest(request(session("claude-code", folder)));
    // Consuming moves the request out of the pending slot and starts the compose, which is still
    // running when the next lines look.
    store.consumePendingRequest();
    EXPECT_TRUE(store.isComposing());
    EXPECT_EQ(store.pendingRequest(), std::nullopt);
    store.discard();
    EXPECT_FALSE(store.isComposing());
    // The discarded compose was for claude-code, so finding codex in the draft shows that the
    // earlier one did not land in its place.
    ASSERT_TRUE(compose(store, request(session("codex", folder))));
    EXPECT_EQ(store.draft()->packet.fromAgent, tarnwick::AgentKind::codex);

    store.setDependenciesText(QStringLiteral("x"));
    store.discard();
    EXPECT_EQ(store.request(), std::nullopt);
    EXPECT_EQ(store.draft(), std::nullopt);
    EXPECT_EQ(store.composeError(), std::nullopt);
    EXPECT_EQ(store.dependenciesText(), QString());
    EXPECT_EQ(store.launchState(), HandoffLaunch::State::idle());
    // Forcing has no effect once discard has cleared the request, since there is nothing left to
    // build from.
    store.rebuild(true);
    EXPECT_EQ(store.draft(), std::nullopt);
    store.consumePendingRequest(); // nothing pending: nothing happens
    EXPECT_FALSE(store.isComposing());
}
