/*
 * Checks the query, the summary and the comma-separated export of the ledger on records held in
 * memory. The query and summary tests share one five-record chain whose fields differ from record
 * to record, so a filter's result can be told from its sequence numbers alone. The export test
 * builds two records by hand and compares the whole text, byte for byte.
 */
#include "LedgerTestRecords.h"

#include "TarnwickProtocol/Ledger/LedgerReports.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarnwick;
using namespace ledgertest;

namespace {

// Sequence numbers 1 to 5 carry the decisions and agents in the order listed, stamped 12 to 16
// March at 08:00. Number 2 alone is a network action, number 3 has session "s1" and number 4 has a
// repository. The expected lists below depend on this layout.
std::vector<LedgerChainEntry> sample() {
    auto records = chainOf(5);
    const LedgerDecision decisions[] = {LedgerDecision::denied, LedgerDecision::allowed,
                                        LedgerDecision::denied, LedgerDecision::expired,
                                        LedgerDecision::allowed};
    const char *agents[] = {"claude", "codex", "codex", "claude", "codex"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].decision = decisions[i];
        records[i].agent = agents[i];
        // Index 0 gives the 12th and index 4 the 16th. The single digit after "1" holds for at
        // most eight records.
        records[i].timestamp = "2025-03-1" + std::to_string(i + 2) + "T08:00:00Z";
    }
    records[1].actionKind = LedgerActionKind::network;
    records[2].sessionID = "s1";
    records[1].sessionID = "jos\u00e9"; // the composed form
    records[3].repoIdentity = "repo";
    // Resealed and relinked so that the list stays a verified chain.
    std::string prev(genesisPrevHash);
    for (auto &r : records) {
        // The edits above came after chainOf had hashed the records, so each needs a new hash.
        // This has to run from first to last, because a record is linked to the new hash of the
        // one before it.
        r = r.chained(prev);
        prev = r.hash;
    }
    return records;
}

// Keeps the order of the entries, so a comparison also catches records returned in the wrong
// order.
std::vector<std::uint64_t> seqs(const std::vector<LedgerChainEntry> &entries) {
    std::vector<std::uint64_t> out;
    for (const auto &e : entries)
        out.push_back(e.seq);
    return out;
}

using Seqs = std::vector<std::uint64_t>;

} // namespace

TEST(LedgerReports, Queries) {
    const auto records = sample();
    using Set = std::function<void(LedgerQuery &)>;
    struct Case {
        const char *what;
        Set set;
        Seqs expected;
    } cases[] = {
        {"empty query", [](LedgerQuery &) {}, {1, 2, 3, 4, 5}},
        {"limit keeps the newest", [](LedgerQuery &q) { q.limit = 2; }, {4, 5}},
        {"limit above the count", [](LedgerQuery &q) { q.limit = 9; }, {1, 2, 3, 4, 5}},
        {"limit zero", [](LedgerQuery &q) { q.limit = 0; }, {}},
        {"either decision",
         [](LedgerQuery &q) {
             // Values in one list are alternatives: 1 and 3 are denied, 4 is expired.
             q.decisions = {LedgerDecision::denied, LedgerDecision::expired};
         },
         {1, 3, 4}},
        {"decision and agent",
         [](LedgerQuery &q) {
             // Different fields must all match: of 1, 3 and 4, only 3 has the agent "codex".
             q.decisions = {LedgerDecision::denied, LedgerDecision::expired};
             q.agent = "codex";
         },
         {3}},
        {"action kind", [](LedgerQuery &q) { q.actionKinds = {LedgerActionKind::network}; }, {2}},
        {"session never matches a record without one",
         [](LedgerQuery &q) { q.sessionID = "s1"; },
         {3}},
        {"repository", [](LedgerQuery &q) { q.repoIdentity = "repo"; }, {4}},
        {"decomposed text finds the composed one",
         [](LedgerQuery &q) { q.sessionID = "jose\u0301"; },
         {2}},
        {"letter case still matters", [](LedgerQuery &q) { q.sessionID = "JOS\u00c9"; }, {}},
        {"inclusive bounds",
         [](LedgerQuery &q) {
             // The bounds equal the stamps of records 2 and 4, and both records are returned.
             q.since = "2025-03-13T08:00:00Z";
             q.until = "2025-03-15T08:00:00Z";
         },
         {2, 3, 4}},
        // Compared as text: every stamp of the day sorts after the bare date.
        {"until a bare date", [](LedgerQuery &q) { q.until = "2025-03-14"; }, {1, 2}},
        {"since a bare date", [](LedgerQuery &q) { q.since = "2025-03-14"; }, {3, 4, 5}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        LedgerQuery query;
        k.set(query);
        EXPECT_EQ(seqs(runQuery(records, query)), k.expected);
    }
}

TEST(LedgerReports, Summaries) {
    const LedgerSummary none = summarize({});
    EXPECT_EQ(none, LedgerSummary{});

    const auto records = sample();
    const LedgerSummary summary = summarize(records);
    EXPECT_EQ(summary.total, 5);
    // The counts are ordered by name, not by first appearance: the first record is denied, yet
    // "allowed" leads.
    EXPECT_EQ(summary.byDecision,
              (std::vector<LedgerCount>{{"allowed", 2}, {"denied", 2}, {"expired", 1}}));
    EXPECT_EQ(summary.byActionKind, (std::vector<LedgerCount>{{"command", 4}, {"network", 1}}));
    EXPECT_EQ(summary.firstTimestamp, "2025-03-12T08:00:00Z");
    EXPECT_EQ(summary.lastTimestamp, "2025-03-16T08:00:00Z");
    EXPECT_EQ(summary.chainStatus, ChainStatus::verified);

    // Pruned records: the list no longer starts from the genesis link.
    const std::vector<LedgerChainEntry> tail(records.begin() + 1, records.end());
    // A summary calls a missing start broken, whereas LedgerChainStore::verify accepts it on files
    // and sets trimmedGenesis.
    EXPECT_EQ(summarize(tail).chainStatus, ChainStatus::broken);

    // Denied is both first and more frequent here, so only ordering by name puts "allowed" ahead
    // of it.
    auto threeDecisions = chainOf(3);
    threeDecisions[0].decision = LedgerDecision::denied;
    threeDecisions[1].decision = LedgerDecision::allowed;
    threeDecisions[2].decision = LedgerDecision::denied;
    EXPECT_EQ(summarize(threeDecisions).byDecision,
              (std::vector<LedgerCount>{{"allowed", 1}, {"denied", 2}}));
}

TEST(LedgerReports, CommaSeparatedExport) {
    const std::string header =
        "seq,id,timestamp,sessionID,agent,toolName,actionKind,decision,outcome,decidedByKind,"
        "decidedByID,surface,policyRule,policyEffect,enforcement,risk,repoIdentity,hash\n";
    EXPECT_EQ(ledgerExportColumns().size(), 18u);
    // An empty list still yields the header line.
    EXPECT_EQ(exportCSV({}), header);

    LedgerChainEntry plain = minimalRecord();
    plain.seq = 12;
    plain.hash = "h1";
    plain.summary = "a,b,c,\"d\""; // not exported

    LedgerChainEntry full = minimalRecord("B");
    full.seq = 13;
    // A comma, a quote, a line feed and a carriage return each force quoting. A quote inside is
    // doubled, so the one-character agent becomes four quotes.
    full.toolName = "a,b";
    full.agent = "\"";
    full.sessionID = "line\nbreak";
    full.timestamp = "cr\rhere";
    full.outcome = LedgerOutcome::denied;
    full.decision = LedgerDecision::blockedByPolicy;
    // One actor fills two columns, decidedByKind and decidedByID.
    full.decidedBy = LedgerActor{LedgerActorKind::policyRule, "no-push"};
    full.policyRule = "no-push";
    full.policyEffect = "block";
    full.enforcement = LedgerEnforcement::observedOnly;
    full.risk = LedgerRisk::medium;
    // An empty text prints like an absent one: nothing between the commas.
    full.repoIdentity = "";
    full.hash = "h2";

    EXPECT_EQ(exportCSV(std::vector{plain, full}),
              header +
                  "12,A,2025-03-14T09:26:53Z,,claude,Bash,command,allowed,,,,notch,,,enforced,,,"
                  "h1\n"
                  "13,B,\"cr\rhere\",\"line\nbreak\",\"\"\"\",\"a,b\",command,blockedByPolicy,"
                  "denied,policyRule,no-push,notch,no-push,block,observedOnly,medium,,h2\n");
}
