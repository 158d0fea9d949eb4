// Stored lines are read in place when they have the exact form the store writes, and by the
// JSON reader otherwise; both ways must give the same record, and verification must hash the
// record's canonical text whichever way the line was read.

#include "LedgerTestRecords.h"

#include "Support/TempDir.h"
#include "TarnwickProtocol/Ledger/CanonicalRecordLine.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"
#include "TarnwickProtocol/Ledger/LedgerPartReader.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tarnwick;
using namespace ledgertest;
using tarnwick::ledgerstore::CanonicalRecordLine;
using testsupport::TempDir;

namespace {

// A record with its optional members filled in, so that one line offers the members the cases
// below change. They find their place by literal text such as "seq":42, "s-1" or src/a.cpp, so a
// value changed here must be changed there too.
LedgerChainEntry fullRecord() {
    LedgerChainEntry e = minimalRecord("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    e.seq = 42;
    e.requestKeyHash = std::string(64, 'a');
    e.sessionID = "s-1";
    e.files = {"src/a.cpp", "", "b c"};
    e.risk = LedgerRisk::high;
    e.decision = LedgerDecision::blockedByPolicy;
    e.outcome = LedgerOutcome::denied;
    e.decidedBy = LedgerActor{LedgerActorKind::policyRule, "rule-7"};
    e.surface = LedgerSurface::policy;
    e.policyRule = "rule-7";
    e.policyEffect = "deny";
    e.enforcement = LedgerEnforcement::observedOnly;
    e.repoPath = "/home/dev/repo";
    e.repoIdentity = "github.com/dev/repo";
    // Chaining comes last because it sets prevHash and seals the record; a member changed
    // afterwards would leave a stale hash.
    return e.chained(std::string(64, '1'));
}

// The reference reading. Text that is not JSON and JSON that is not a record both give nullopt, so
// comparing with it compares acceptance and content, not the reason for a refusal.
std::optional<LedgerChainEntry> throughJSON(std::string_view line) {
    auto value = JSONValue::parseBytes(line);
    if (!value)
        return std::nullopt;
    auto entry = LedgerChainEntry::fromJSON(*value);
    return entry ? std::optional(*entry) : std::nullopt;
}

// Changes the first occurrence only. A text that is not found fails the test, because the line
// would otherwise go on unchanged and its case would prove nothing.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Records of every form a field can take: absent and present, escaped, at its limits.
std::vector<LedgerChainEntry> recordsOfEveryForm() {
    std::vector<LedgerChainEntry> records{minimalRecord().sealed(), fullRecord()};
    // The literal below is broken off after \x1f because a hex escape takes in every hex digit
    // that follows it, and the "d" would become part of it.
    auto escapes = minimalRecord();
    // Everything the printer escapes, and text it leaves as it is.
    escapes.summary = std::string("q\"b\\n\nt\tc\x01\x1f"
                                  "d\x7f") +
                      "\xC3\xA9\xF0\x9F\x98\x80\xE2\x80\xA8\b\f\r";
    escapes.agent = "";
    escapes.files = {"\"quoted\"", "line\nbreak"};
    escapes.decidedBy = LedgerActor{LedgerActorKind::system, "exp\\ired"};
    records.push_back(escapes.sealed());
    // 2^63 - 1 is the largest number still read in place; one more, 9223372036854775808, is among
    // the refused forms below. The previous hash is plain text to the reader and the hash, so
    // quotes in it must survive escaping too.
    auto extremes = minimalRecord();
    extremes.seq = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    extremes.prevHash = "not a hash \"at all\"";
    records.push_back(extremes.sealed());
    // The one record here that is not sealed: it reads back like the others, but its hash does not
    // hold, which gives hashHolds a false case.
    auto zero = minimalRecord();
    zero.seq = 0;
    zero.hash = std::string(64, 'F'); // upper-case digits never match
    records.push_back(zero);
    return records;
}

} // namespace

TEST(LedgerLines, CanonicalLinesAreReadInPlaceAsTheJSONReaderReadsThem) {
    for (const LedgerChainEntry &e : recordsOfEveryForm()) {
        const std::string line = e.canonicalJSON();
        SCOPED_TRACE(line);
        const auto read = CanonicalRecordLine::read(line);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->entry(), e);
        EXPECT_EQ(throughJSON(line), e);
        // Reading in place does not depend on the hash being right; a record with a wrong one is
        // still read, and only this answer differs.
        EXPECT_EQ(read->hashHolds(), e.hash == e.computeHash());
    }
}

TEST(LedgerLines, TheSealedLineIsTheStoredTextOfTheSealedRecord) {
    // An append seals its record and writes its line from one writing of the members.
    for (const LedgerChainEntry &e : recordsOfEveryForm()) {
        // sealedLine sets the hash in the record it is called on, so it works on a copy and e
        // stays as the record before sealing.
        LedgerChainEntry record = e;
        const std::string line = record.sealedLine();
        SCOPED_TRACE(line);
        // The old hash in e does not matter here, since the hash member takes no part in the
        // payload that is hashed.
        EXPECT_EQ(record.hash, e.computeHash());
        EXPECT_EQ(line, record.canonicalJSON() + "\n");
        EXPECT_EQ(record, e.sealed());
    }
}

// Each case departs from the printer's form in one respect. Some are still records to the JSON
// reader, such as the line without files; others are refused there as well, such as "High" or a
// null sessionID.
TEST(LedgerLines, OtherFormsAreLeftToTheJSONReader) {
    const std::string line = fullRecord().canonicalJSON();
    struct Case {
        const char *what;
        std::string line;
    } cases[] = {
        {"white space", replaced(line, "\"agent\":", "\"agent\": ")},
        {"white space at the end", line + " "},
        {"an escape the printer does not write", replaced(line, "\"claude\"", "\"cl\\u0061ude\"")},
        {"an escaped slash", replaced(line, "src/a.cpp", "src\\/a.cpp")},
        {"upper-case escape digits", replaced(line, "\"ls\"", "\"\\u001F\"")},
        {"a long escape for a short one", replaced(line, "\"ls\"", "\"\\u000a\"")},
        {"an unknown member", replaced(line, "{", "{\"aaa\":1,")},
        {"members out of order", replaced(replaced(line, "\"agent\":\"claude\",", ""),
                                          "\"toolName\"", "\"agent\":\"claude\",\"toolName\"")},
        {"no files member", replaced(line, "\"files\":[\"src/a.cpp\",\"\",\"b c\"],", "")},
        {"a member twice", replaced(line, "\"seq\":42,", "\"seq\":42,\"seq\":42,")},
        {"a leading zero", replaced(line, "\"seq\":42", "\"seq\":042")},
        {"a fraction", replaced(line, "\"seq\":42", "\"seq\":42.0")},
        {"a negative number", replaced(line, "\"seq\":42", "\"seq\":-42")},
        {"a number past 2^63 - 1", replaced(line, "\"seq\":42", "\"seq\":9223372036854775808")},
        {"a wire text in another case", replaced(line, "\"high\"", "\"High\"")},
        {"an actor with a further member",
         replaced(line, "\"kind\":\"policyRule\"}", "\"kind\":\"policyRule\",\"x\":1}")},
        {"null for an optional member", replaced(line, "\"s-1\"", "null")},
        {"an overlong UTF-8 form", replaced(line, "\"ls\"", "\"\xC0\xAF\"")},
        {"a UTF-8 surrogate", replaced(line, "\"ls\"", "\"\xED\xA0\x80\"")},
        {"a raw control character", replaced(line, "\"ls\"", "\"\x01\"")},
        {"cut short", line.substr(0, line.size() - 1)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_FALSE(CanonicalRecordLine::read(k.line));
        // decodeLine must fall back to the JSON reader and take over its answer, be it a record or
        // a refusal. Comparing the two covers both kinds of case without listing which is which.
        EXPECT_EQ(ledgerstore::decodeLine(k.line), throughJSON(k.line));
    }
}

// A record stored in another form than the store's own still has its hash over the record's
// canonical text: verification must not hash the stored bytes.
TEST(LedgerLines, VerificationHashesTheCanonicalTextOfEveryForm) {
    // The added space changes the bytes of the second line but not the record they hold, so the
    // hash sealed over the canonical text is still the right one.
    const auto records = chainOf(2);
    const std::string spaced = replaced(lineOf(records[1]), "\"agent\":", "\"agent\": ");
    {
        TempDir dir;
        dir.write(march1, lineOf(records[0]) + spaced);
        ASSERT_TRUE(LedgerChainStore::writeHead({march1, 2, records[1].hash, "t"}, dir.path()));
        const ChainFilesReport report = LedgerChainStore::verify(dir.path());
        EXPECT_EQ(report.status, ChainStatus::verified);
        EXPECT_TRUE(report.headConsistent);
    }
    {
        // Sealed over its own bytes instead: not the record's hash.
        TempDir dir;
        // The forged line is consistent with itself: the hash member is cut out, the rest is
        // hashed with its extra space, and the result is put back as the hash. A verifier that
        // hashed stored bytes would accept it; one that prints the record again gets another hash.
        LedgerChainEntry forged = *throughJSON(spaced);
        // Drops the line feed that ends the stored line, which is not part of the hashed payload.
        std::string payload = spaced.substr(0, spaced.size() - 1);
        payload = replaced(payload, ",\"hash\":\"" + forged.hash + "\"", "");
        const std::string hash = LedgerChainEntry::chainHash(forged.prevHash, payload);
        dir.write(march1, lineOf(records[0]) + replaced(spaced, forged.hash, hash));
        EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::broken);
    }
}
