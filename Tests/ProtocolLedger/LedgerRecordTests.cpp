/*
 * Pins the exact text and hash of the two record kinds, the chain record and the receipt, to texts
 * written out by hand and fixed digests. The path tested runs from the fields to the payload text,
 * from there with the previous hash to the record's hash, then to the stored text and back through
 * the JSON reader. The minimal record's digest serves as the full record's previous hash, so the
 * two golden chain records are linked. Further tests change single members to show what the reader
 * refuses, what it tolerates and what breaks a chain.
 */
#include "LedgerTestRecords.h"

#include "TarnwickProtocol/Ledger/LedgerEntry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarnwick;
using ledgertest::minimalRecord;

namespace {

// Has to stay above the payload texts: they are joined from it when the program starts, and
// objects in one source file are initialised in the order they are defined.
const std::string genesis(genesisPrevHash);

// Written out by hand from the record rules: members in byte order of their keys, no
// white space, "hash" left out of the payload.
const std::string minimalPayload =
    R"({"actionKind":"command","agent":"claude","decision":"allowed","enforcement":"enforced",)"
    R"("files":[],"id":"A","prevHash":")" +
    genesis +
    R"(","seq":1,"summary":"ls","summaryDigest":"D1","surface":"notch",)"
    R"("timestamp":"2025-03-14T09:26:53Z","toolName":"Bash"})";
// SHA-256 of the 64 "0" digits, one line feed and the payload above (sha256sum).
const std::string minimalHash = "e3d01ad30babf95e7dd09344b44b816a4385640568b09e44454eb455bf37eee4";

// Every optional member is present, the summary needs escaping and one path is not ASCII. The
// record is returned unsealed, so a test that needs a valid hash must seal it.
LedgerChainEntry fullRecord() {
    LedgerChainEntry e;
    e.seq = 2;
    e.id = "B";
    e.requestKeyHash = "k1";
    e.timestamp = "2025-03-14T09:27:00Z";
    e.sessionID = "s1";
    e.agent = "codex";
    e.toolName = "Edit";
    e.actionKind = LedgerActionKind::fileEdit;
    e.summary = "edit \"a\"\n";
    e.summaryDigest = "D2";
    e.files = {"a.txt", "b/\xC3\xA9.md"};
    e.risk = LedgerRisk::high;
    e.decision = LedgerDecision::denied;
    e.outcome = LedgerOutcome::denied;
    e.decidedBy = LedgerActor{LedgerActorKind::user, "operator"};
    e.surface = LedgerSurface::phone;
    e.policyRule = "r1";
    e.policyEffect = "ask";
    e.enforcement = LedgerEnforcement::observedOnly;
    e.repoPath = "/w/y";
    e.repoIdentity = "git@x:y";
    e.prevHash = minimalHash;
    return e;
}

// The two bytes of the accented letter stand in an ordinary literal because a raw one would keep
// \xC3 as four characters. For the same reason the \" and \n inside the raw parts are the
// two-character JSON escapes the payload must contain.
const std::string fullPayload =
    R"({"actionKind":"fileEdit","agent":"codex","decidedBy":{"id":"operator","kind":"user"},)"
    R"("decision":"denied","enforcement":"observedOnly","files":["a.txt","b/)"
    "\xC3\xA9"
    R"(.md"],"id":"B","outcome":"denied","policyEffect":"ask","policyRule":"r1","prevHash":")" +
    minimalHash +
    R"(","repoIdentity":"git@x:y","repoPath":"/w/y","requestKeyHash":"k1","risk":"high",)"
    R"("seq":2,"sessionID":"s1","summary":"edit \"a\"\n","summaryDigest":"D2","surface":"phone",)"
    R"("timestamp":"2025-03-14T09:27:00Z","toolName":"Edit"})";
// The same rule as for minimalHash, with minimalHash in the place of the 64 zeros.
const std::string fullHash = "0e19d59fed049562ab5b5170f430153f463097f4c98a34d8fe15324fdd1a3d2a";

// Only for text known to be valid JSON, as the result is dereferenced unchecked.
JSONValue parsed(const std::string &text) {
    return *JSONValue::parse(text);
}

// The record text with one member set to the JSON text `value`, or removed when it is null.
JSONValue withMember(const std::string &record, const std::string &key, const char *value) {
    // objectValue points into v, so the change made through it is in the value returned.
    JSONValue v = parsed(record);
    if (value)
        v.objectValue()->set(key, parsed(value));
    else
        v.objectValue()->erase(key);
    return v;
}

} // namespace

TEST(LedgerVocabulary, WireTextsRoundTripExactly) {
    EXPECT_EQ(rawValue(LedgerDecision::blockedByPolicy), "blockedByPolicy");
    EXPECT_EQ(rawValue(LedgerEnforcement::observedOnly), "observedOnly");
    EXPECT_EQ(rawValue(LedgerActorKind::policyRule), "policyRule");
    for (LedgerDecision d : allCases<LedgerDecision>())
        EXPECT_EQ(fromRawValue<LedgerDecision>(rawValue(d)), d);
    for (LedgerSurface s : allCases<LedgerSurface>())
        EXPECT_EQ(fromRawValue<LedgerSurface>(rawValue(s)), s);
    // The count and the position are fixed on purpose: adding a decision or reordering the
    // surfaces has to show up here.
    EXPECT_EQ(allCases<LedgerDecision>().size(), 7u);
    EXPECT_EQ(allCases<LedgerSurface>()[5], LedgerSurface::agent);
    // Wire texts match exactly; neither case nor surrounding space is forgiven.
    EXPECT_FALSE(fromRawValue<LedgerRisk>("Low"));
    EXPECT_FALSE(fromRawValue<LedgerRisk>(" low"));
    EXPECT_FALSE(fromRawValue<LedgerOutcome>("autoAllowed"));
    EXPECT_EQ(genesis, std::string(64, '0'));
}

TEST(LedgerChainEntry, GoldenMinimalRecord) {
    const LedgerChainEntry e = minimalRecord();
    EXPECT_EQ(e.payloadJSON(), minimalPayload);
    EXPECT_EQ(e.computeHash(), minimalHash);
    // computeHash must be nothing more than chainHash over the record's own prevHash and payload.
    EXPECT_EQ(LedgerChainEntry::chainHash(genesis, minimalPayload), minimalHash);
    const LedgerChainEntry sealed = e.sealed();
    EXPECT_EQ(sealed.hash, minimalHash);
    // Thirteen payload members and the hash. Absent optional members are left out, not written as
    // null.
    EXPECT_EQ(sealed.json().objectValue()->size(), 14u);
    // The stored line: the hash member slots in between "files" and "id".
    const std::string line = sealed.json().canonical();
    // The expected line is the start of the payload, the hash member and the payload's own tail
    // from ,"id":"A" on, so apart from the hash the stored line must equal the payload.
    EXPECT_EQ(line, R"({"actionKind":"command","agent":"claude","decision":"allowed",)"
                    R"("enforcement":"enforced","files":[],"hash":")" +
                        minimalHash + "\"" +
                        minimalPayload.substr(minimalPayload.find(R"(,"id":"A")")));
}

TEST(LedgerChainEntry, GoldenFullRecordChainedOnTheFirst) {
    const LedgerChainEntry e = fullRecord();
    EXPECT_EQ(e.payloadJSON(), fullPayload);
    EXPECT_EQ(e.computeHash(), fullHash);
    const JSONValue json = e.sealed().json();
    // The 14 members of the minimal record and nine optional ones: decidedBy, outcome,
    // policyEffect, policyRule, repoIdentity, repoPath, requestKeyHash, risk and sessionID.
    EXPECT_EQ(json.objectValue()->size(), 23u);
    EXPECT_EQ(json["decidedBy"]->objectValue()->keys(), (std::vector<std::string>{"id", "kind"}));
    // Chaining on the hash the first record really computes must give the digest reached above
    // from the constant.
    const LedgerChainEntry chained = minimalRecord().sealed();
    EXPECT_EQ(e.chained(chained.hash).hash, fullHash);
}

TEST(LedgerChainEntry, ReadsBackWhatItWrites) {
    // One record without optional members and one with all of them, so both absence and presence
    // have to survive the round trip.
    for (const LedgerChainEntry &e : {minimalRecord().sealed(), fullRecord().sealed()}) {
        auto back = LedgerChainEntry::fromJSON(parsed(e.json().canonical()));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, e);
    }
}

TEST(LedgerChainEntry, RefusesMalformedObjects) {
    const std::string good = fullRecord().sealed().json().canonical();
    auto with = [&](const std::string &key, const char *value) {
        return withMember(good, key, value);
    };
    // Each fault changes one member of a good record. A nullptr takes the member away, while the
    // text "null" puts a JSON null in its place; an optional member such as risk may be absent but
    // not null.
    struct Case {
        const char *key;
        const char *value; // null: member removed
    } faults[] = {
        {"seq", "1.5"},
        {"seq", "\"1\""},
        {"seq", "-1"},
        {"seq", nullptr},
        {"id", "7"},
        {"timestamp", "null"},
        {"files", "[\"a\",1]"},
        {"files", "null"},
        {"risk", "\"Low\""},
        {"risk", "null"},
        {"decidedBy", "{}"},
        {"decidedBy", R"({"kind":"user"})"},
        {"decidedBy", R"({"kind":"admin","id":"x"})"},
        {"decision", "\"allow\""},
        {"surface", "\"desk\""},
        {"actionKind", "\"Command\""},
        {"sessionID", "null"},
        {"policyEffect", "1"},
        {"hash", nullptr},
        {"summaryDigest", nullptr},
        {"enforcement", "\"enforced \""},
    };
    for (const Case &c : faults) {
        EXPECT_EQ(LedgerChainEntry::fromJSON(with(c.key, c.value)).error(),
                  LedgerError::malformedEntry)
            << c.key << " = " << (c.value ? c.value : "(absent)");
    }
    EXPECT_FALSE(LedgerChainEntry::fromJSON(parsed("{}")));
    EXPECT_FALSE(LedgerChainEntry::fromJSON(parsed("[1]")));
    // Zero is a valid number. The hash in this text was sealed over number 2, so this also shows
    // that reading does not check the hash; that is left to verification.
    EXPECT_TRUE(LedgerChainEntry::fromJSON(with("seq", "0")));
}

TEST(LedgerChainEntry, AcceptsWhatTheReaderLeavesOpen) {
    const std::string good = minimalRecord().sealed().json().canonical();
    JSONValue v = parsed(good);
    // A missing files member reads as an empty list, although a null one is refused.
    v.objectValue()->erase("files");
    // policyEffect is free text, unlike risk or decision, which must be one of the known wire
    // texts.
    v.objectValue()->set("policyEffect", "whatever");
    v.objectValue()->set("decidedBy", parsed(R"({"id":"r","kind":"policyRule","extra":1})"));
    v.objectValue()->set("zzz", 5);
    auto e = LedgerChainEntry::fromJSON(v);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->files.empty());
    EXPECT_EQ(e->policyEffect, "whatever");
    EXPECT_EQ(e->decidedBy, (LedgerActor{LedgerActorKind::policyRule, "r"}));
    // Unknown members vanish on writing and take no part in the hash.
    EXPECT_FALSE(e->json()["zzz"]);
    LedgerChainEntry plain = *e;
    // The receipt below has "tool" instead of "toolName" and no summaryDigest, both of which a
    // chain record needs.
    EXPECT_EQ(e->computeHash(), plain.computeHash());
    // An older receipt is not a chain record.
    const JSONValue receipt = parsed(
        R"({"actionKind":"command","agent":"a","decision":"allowed","enforcement":"enforced",)"
        R"("files":[],"hash":"h","id":"i","prevHash":"p","risk":"low","seq":1,"summary":"s",)"
        R"("surface":"notch","timestamp":"t","tool":"Bash"})");
    EXPECT_FALSE(LedgerChainEntry::fromJSON(receipt));
    EXPECT_TRUE(LedgerEntry::fromJSON(receipt));
}

TEST(LedgerChainEntry, SealingDependsOnEveryFieldButTheHash) {
    LedgerChainEntry e = minimalRecord();
    // A stale hash must not influence sealing, because the payload leaves that member out.
    e.hash = "anything";
    e.seal();
    EXPECT_EQ(e.hash, minimalHash);
    LedgerChainEntry changedSeq = e;
    changedSeq.seq = 2;
    LedgerChainEntry changedPrev = e;
    changedPrev.prevHash = std::string(64, '1');
    LedgerChainEntry changedFiles = e;
    // A list holding one empty name is not an empty list: the payload has [""] instead of [], and
    // so another hash.
    changedFiles.files = {""};
    for (const LedgerChainEntry &c : {changedSeq, changedPrev, changedFiles})
        EXPECT_NE(c.computeHash(), minimalHash);
    // chained replaces the previous hash and seals again but keeps the number; numbering is the
    // caller's task.
    const LedgerChainEntry moved = e.chained(std::string(64, 'a'));
    EXPECT_EQ(moved.seq, e.seq);
    EXPECT_EQ(moved.prevHash, std::string(64, 'a'));
    EXPECT_NE(moved.hash, e.hash);
}

TEST(LedgerChainEntry, VerifiesRecoveredChains) {
    EXPECT_EQ(verifyRecoveredChain({}), ChainStatus::empty);
    const LedgerChainEntry first = minimalRecord().sealed();
    EXPECT_EQ(verifyRecoveredChain(std::vector{first}), ChainStatus::verified);
    // This record's own hash is right, yet a chain must begin on the genesis hash, so a sound
    // record linked to anything else is broken as the first.
    EXPECT_EQ(verifyRecoveredChain(std::vector{first.chained(std::string(64, '1'))}),
              ChainStatus::broken);

    // Builds two records with correct hashes and a correct link, so that only the numbers a and b
    // can decide the result. The number of y is set before chaining, which seals it.
    auto pair = [&](std::uint64_t a, std::uint64_t b) {
        LedgerChainEntry x = minimalRecord();
        x.seq = a;
        x.seal();
        LedgerChainEntry y = minimalRecord("B");
        y.seq = b;
        return std::vector{x, y.chained(x.hash)};
    };
    // A repeated number breaks the chain, but a gap does not: 5 followed by 9 verifies, and the
    // first number need not be 1.
    EXPECT_EQ(verifyRecoveredChain(pair(5, 5)), ChainStatus::broken);
    EXPECT_EQ(verifyRecoveredChain(pair(5, 9)), ChainStatus::verified);
    // The summary changes after sealing, so the stored hash no longer fits the payload.
    auto edited = pair(1, 2);
    edited[0].summary = "rm -rf /";
    EXPECT_EQ(verifyRecoveredChain(edited), ChainStatus::broken);
    // The same digest in capital letters is refused: hashes are compared as text, not as numbers.
    // The last record is used so that no later link is affected.
    auto upper = pair(1, 2);
    for (char &c : upper[1].hash)
        c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(verifyRecoveredChain(upper), ChainStatus::broken);
}

// Receipts hash the previous hash and the payload with nothing in between, whereas chain records
// put a line feed there. Mixing up the two rules would make existing receipts fail.
TEST(LedgerEntry, GoldenReceiptHashHasNoSeparator) {
    LedgerEntry r;
    r.id = "A";
    r.seq = 1;
    r.timestamp = "2025-03-14T09:26:53Z";
    r.agent = "claude";
    r.tool = "Bash";
    r.actionKind = LedgerActionKind::command;
    r.summary = "ls";
    r.risk = LedgerRisk::low;
    r.decision = LedgerDecision::allowed;
    r.surface = LedgerSurface::notch;
    r.enforcement = LedgerEnforcement::enforced;
    r.prevHash = genesis;
    const std::string payload =
        R"({"actionKind":"command","agent":"claude","decision":"allowed","enforcement":"enforced",)"
        R"("files":[],"id":"A","prevHash":")" +
        genesis +
        R"(","risk":"low","seq":1,"summary":"ls","surface":"notch",)"
        R"("timestamp":"2025-03-14T09:26:53Z","tool":"Bash"})";
    EXPECT_EQ(r.payloadJSON(), payload);
    // SHA-256 of the 64 "0" digits followed at once by the payload.
    EXPECT_EQ(r.computeHash(), "edf2929e815dd53954cbbd945d45a45da634841c0d7f6d6e950a93bf8bb88a2a");

    // Both members are optional and missing from the golden payload, so they are set only after
    // its hash has been checked.
    r.note = "n";
    r.decidedBy = LedgerActor{LedgerActorKind::system, "expired"};
    r.seal();
    auto back = LedgerEntry::fromJSON(parsed(r.json().canonical()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);

    LedgerEntry second = r;
    second.id = "B";
    second.seq = 7;
    second.note.reset();
    // r must be renumbered and sealed before second is chained, since the link takes the hash r
    // has at that moment. Numbers 3 and 7 show that receipts allow gaps as well.
    r.seq = 3;
    r.seal();
    EXPECT_EQ(verifyChain(std::vector{r, second.chained(r.hash)}), ChainStatus::verified);
    EXPECT_EQ(verifyChain({}), ChainStatus::empty);
    // Sealed with the chain record's rule (a line feed after the previous hash): broken.
    LedgerEntry wrongRule = r;
    // Number, previous hash and payload are those of a valid receipt; the separator alone makes
    // the hash wrong.
    wrongRule.hash = LedgerChainEntry::chainHash(r.prevHash, r.payloadJSON());
    EXPECT_EQ(verifyChain(std::vector{wrongRule}), ChainStatus::broken);
}

TEST(LedgerEntry, RefusesMalformedReceipts) {
    LedgerEntry r;
    r.id = "A";
    r.tool = "Bash";
    r.prevHash = genesis;
    const std::string good = r.sealed().json().canonical();
    auto with = [&](const std::string &key, const char *value) {
        return LedgerEntry::fromJSON(withMember(good, key, value));
    };
    // A receipt needs its risk, which a chain record may leave out.
    EXPECT_FALSE(with("risk", nullptr));
    EXPECT_FALSE(with("note", "null"));
    EXPECT_FALSE(with("note", "3"));
    EXPECT_FALSE(with("seq", "1.5"));
    EXPECT_FALSE(with("seq", "\"1\""));
    EXPECT_FALSE(with("seq", "-1"));
    EXPECT_FALSE(with("tool", nullptr));
    auto noFiles = with("files", nullptr);
    ASSERT_TRUE(noFiles);
    EXPECT_TRUE(noFiles->files.empty());
    // An absent note is accepted and stays absent, in contrast to the null refused above.
    EXPECT_FALSE(with("note", nullptr)->note);
    // A chain record is not a receipt.
    EXPECT_FALSE(LedgerEntry::fromJSON(fullRecord().sealed().json()));
}

// The stored line is written directly rather than through a JSON value; both must agree for
// any content.
TEST(LedgerChainEntry, DirectTextMatchesTheCanonicalPrinter) {
    LedgerChainEntry odd = fullRecord();
    using namespace std::string_literals;
    // The s suffix keeps the whole text: without it the string would end at the embedded nul. The
    // letter e with a separate combining accent must be written as it stands, not merged into one
    // character.
    odd.summary = "tab\t nul\0 one\x01 quote\" back\\ \xF0\x9F\x98\x80 e\xCC\x81 \x7F"s;
    odd.files = {};
    // An optional member that is present but empty is a different case from an absent one.
    odd.policyRule = "";
    odd.seq = 9223372036854775807u;
    LedgerChainEntry huge = minimalRecord();
    // 2^64 - 1 fits the field but not a signed 64-bit JSON integer. Both printers must still agree
    // on its text, even though the reader refuses it at the end.
    huge.seq = 18446744073709551615u;
    for (const LedgerChainEntry &e : {minimalRecord(), fullRecord().sealed(), odd, huge}) {
        EXPECT_EQ(e.canonicalJSON(), e.json().canonical());
        // Removing the hash from the JSON value must give exactly the payload text, which ties
        // what is hashed to what is stored.
        JSONValue withoutHash = e.json();
        withoutHash.objectValue()->erase("hash");
        EXPECT_EQ(e.payloadJSON(), withoutHash.canonical());
    }
    // A sequence number beyond what a JSON integer holds never reads back as a record.
    EXPECT_FALSE(LedgerChainEntry::fromJSON(*JSONValue::parse(huge.canonicalJSON())));
}
