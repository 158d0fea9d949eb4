// The approval centre's gate over real held requests, and the receipts and chain records
// every ended request leaves.

#include "Intake/IntakeTestSupport.h"

#include "Overbrow/Intake/ApprovalCenter.h"

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

using namespace overbrow;
using namespace intaketest;
using tarnwick::JSONValue;
using tarnwick::PolicyEffect;

namespace {

const std::string allowReply =
    R"({"hookSpecificOutput":{"decision":{"behavior":"allow"},"hookEventName":"PermissionRequest"}})"
    "\n";

// A running server with the centre over its feed; the policy gives `effect` (or no verdict).
struct Desk {
    explicit Desk(double wait = 30) : running(wait) {
        running.sink->setPolicyProvider([this] { return policy; });
    }

    std::optional<tarnwick::PolicyDocument> policy =
        policyGiving(PolicyEffect::ask, "r1", "ask first");
    bool distinctReviewer = false;
    RunningSink running;
    testsupport::TempDir ledger;
    ApprovalCenter center{*running.feed, (ledger.path() / "ledger").string(),
                          [this] { return distinctReviewer; }};

    void givePolicy(std::optional<PolicyEffect> effect, const std::string &rule = "r1",
                    std::optional<std::string> reason = std::nullopt) {
        policy = effect ? std::optional(policyGiving(*effect, rule, reason)) : std::nullopt;
    }
    QUuid hold(HookClient &client, const JSONValue &event, const FrameFields &fields = {}) {
        const auto request = running.hold(client, event, fields);
        EXPECT_TRUE(request);
        EXPECT_TRUE(center.record(request->id));
        return request ? request->id : QUuid();
    }
    bool settled(const QUuid &id) {
        return waitUntil([&] {
            const auto record = center.record(id);
            return record && !record->isPending();
        });
    }
    std::vector<std::string> receiptLines() const {
        std::istringstream in(testsupport::readFile(ledger.path() / "ledger" / "approvals.jsonl"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    JSONValue lastReceipt() const { return *JSONValue::parse(receiptLines().back()); }
    tarnwick::LedgerChainEntry lastChainRecord() const {
        return tarnwick::LedgerChainStore::load(ledger.path() / "ledger").entries.back();
    }
};

std::string text(const JSONValue &receipt, const char *key) {
    const JSONValue *member = receipt[key];
    return member && member->stringValue() ? *member->stringValue() : std::string("<absent>");
}

HookPendingRequest fakeRequest(int second) {
    HookPendingRequest request;
    request.id = QUuid::createUuid();
    request.agent = "claude-code";
    request.payloadJSON = "{}";
    request.receivedAt = IntakeTime(std::chrono::seconds(second));
    return request;
}

} // namespace

TEST(ApprovalGate, AnAllowIsSentAtOnceUnlessTheVerdictAsksForASecondPress) {
    for (const std::optional<PolicyEffect> effect :
         {std::optional(PolicyEffect::ask), std::optional(PolicyEffect::allow),
          std::optional<PolicyEffect>()}) {
        Desk desk;
        desk.givePolicy(effect);
        HookClient client(desk.running.path);
        const QUuid id = desk.hold(client, bashPermission("ls"));
        EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowOnce()),
                  DecisionGate::applied());
        EXPECT_EQ(client.readToEnd(), std::optional<std::string>(allowReply));
    }

    Desk desk;
    desk.givePolicy(PolicyEffect::requireSecond, "deploys");
    HookClient client(desk.running.path);
    const QUuid id = desk.hold(client, bashPermission("make deploy"));
    const std::string prompt(ApprovalCenter::secondApproverPrompt);
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowOnce()),
              DecisionGate::armedSecondApprover(prompt));
    EXPECT_EQ(desk.center.record(id)->confirmationPrompt, prompt);
    EXPECT_EQ(desk.running.sink->heldRequests().size(), 1u); // nothing was sent
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowOnce()),
              DecisionGate::applied());
    EXPECT_EQ(client.readToEnd(), std::optional<std::string>(allowReply));
}

TEST(ApprovalGate, ADistinctReviewerHoldsEveryAllowButNeverADeny) {
    Desk desk;
    desk.givePolicy(PolicyEffect::requireSecond, "deploys");
    desk.distinctReviewer = true;
    const std::string waiting(ApprovalCenter::distinctReviewerPrompt);
    HookClient first(desk.running.path);
    const QUuid id = desk.hold(first, bashPermission("make deploy", "one"));
    for (const auto &decision :
         {HookApprovalDecision::allowOnce(), HookApprovalDecision::allowOnce(),
          HookApprovalDecision::allowAlwaysSession()})
        EXPECT_EQ(desk.center.decideGated(id, decision),
                  DecisionGate::waitingDistinctReviewer(waiting));

    desk.distinctReviewer = false; // read afresh at each decision
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowOnce()).kind,
              DecisionGate::Kind::armedSecondApprover);
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowOnce()),
              DecisionGate::applied());

    desk.distinctReviewer = true;
    HookClient second(desk.running.path);
    const QUuid other = desk.hold(second, bashPermission("make deploy", "two"));
    EXPECT_EQ(desk.center.decideGated(other, HookApprovalDecision::deny()),
              DecisionGate::applied());
    EXPECT_TRUE(second.readToEnd()->find(R"("behavior":"deny")") != std::string::npos);
}

TEST(ApprovalGate, ABlockVerdictTurnsAnAllowIntoItsDeny) {
    Desk desk;
    desk.givePolicy(PolicyEffect::block, "r2", "No force pushes");
    HookClient client(desk.running.path);
    const QUuid id = desk.hold(client, bashPermission("git push --force"));
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowOnce()),
              DecisionGate::refused(PolicyRefusal{"r2", "No force pushes"}));
    EXPECT_EQ(
        client.readToEnd(),
        std::optional<std::string>(
            R"({"hookSpecificOutput":{"decision":{"behavior":"deny","interrupt":false,"message":"No force pushes"},"hookEventName":"PermissionRequest"}})"
            "\n"));
    ASSERT_TRUE(desk.settled(id));
    EXPECT_EQ(desk.center.record(id)->refusedDecisionAttempt, HookApprovalDecision::allowOnce());

    const JSONValue receipt = desk.lastReceipt();
    EXPECT_EQ(text(receipt, "decision"), "blockedByPolicy");
    EXPECT_EQ(text(receipt, "outcome"), "denied");
    EXPECT_EQ(text(receipt, "policyEffect"), "block");
    const auto record = desk.lastChainRecord();
    EXPECT_EQ(record.decision, tarnwick::LedgerDecision::blockedByPolicy);
    EXPECT_EQ(record.decidedBy,
              (tarnwick::LedgerActor{tarnwick::LedgerActorKind::policyRule, "r2"}));
}

TEST(ApprovalGate, ASessionAllowNeedsAnOfferedRuleAndAnArmedRecord) {
    Desk desk;
    HookClient client(desk.running.path);
    const QUuid id = desk.hold(client, bashPermission("git status"));
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowAlwaysSession()),
              DecisionGate::notPending());
    desk.center.requestAllowAlwaysConfirm(id);
    EXPECT_TRUE(desk.center.record(id)->isSessionGrantArmed());
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowAlwaysSession()),
              DecisionGate::applied());
    EXPECT_TRUE(client.readToEnd()->find(R"("destination":"session")") != std::string::npos);
    ASSERT_TRUE(desk.settled(id));
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowOnce()),
              DecisionGate::alreadySettled());
    EXPECT_EQ(desk.center.decideGated(QUuid::createUuid(), HookApprovalDecision::allowOnce()),
              DecisionGate::notPending());

    FrameFields codex;
    codex.agent = "codex";
    HookClient codexClient(desk.running.path);
    const QUuid codexID = desk.hold(codexClient, bashPermission("git status", "c"), codex);
    desk.center.requestAllowAlwaysConfirm(codexID);
    EXPECT_FALSE(desk.center.record(codexID)->awaitingAllowAlwaysConfirm);
    EXPECT_EQ(desk.center.decideGated(codexID, HookApprovalDecision::allowAlwaysSession()),
              DecisionGate::sessionGrantNotOffered("session rules are only sent to Claude Code"));

    desk.givePolicy(std::nullopt);
    HookClient bare(desk.running.path);
    const QUuid bareID = desk.hold(bare, bashPermission("git status", "b"));
    EXPECT_EQ(desk.center.decideGated(bareID, HookApprovalDecision::allowAlwaysSession()),
              DecisionGate::sessionGrantNotOffered("no saved-policy verdict covers this request"));
}

TEST(ApprovalReceipts, AnAllowLeavesAReceiptLineAndAnEnforcedChainRecord) {
    Desk desk;
    HookClient client(desk.running.path);
    const QUuid id = desk.hold(client, bashPermission("git status"));
    const HookPendingRequest request = desk.center.record(id)->request;
    ASSERT_TRUE(desk.center.decide(id, HookApprovalDecision::allowOnce()));
    ASSERT_TRUE(desk.settled(id));

    const auto lines = desk.receiptLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string riskLetter(tarnwick::rawWire(*request.classification));
    const std::string idText = uuidText(id);
    const std::string digest = ApprovalCenter::digestHex(request.payloadJSON);
    EXPECT_EQ(lines[0], R"({"agent":"claude-code","class":")" + riskLetter +
                            R"(","decision":"allow","expiryState":"decided","id":")" + idText +
                            R"(","matchedRule":"r1","outcome":"allowed","policyEffect":"ask",)"
                            R"("summaryDigest":")" +
                            digest + R"(","timestamp":")" +
                            text(*JSONValue::parse(lines[0]), "timestamp") +
                            R"(","toolName":"Bash"})");
    EXPECT_EQ(digest, tarnwick::text::uppercased(digest));
    EXPECT_EQ(desk.center.lastReceiptError(), std::nullopt);
    struct stat st {};
    ::stat((desk.ledger.path() / "ledger" / "approvals.jsonl").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const auto record = desk.lastChainRecord();
    EXPECT_EQ(record.decision, tarnwick::LedgerDecision::allowed);
    EXPECT_EQ(record.decidedBy,
              (tarnwick::LedgerActor{tarnwick::LedgerActorKind::user, "operator"}));
    EXPECT_EQ(record.actionKind, tarnwick::LedgerActionKind::command);
    EXPECT_EQ(record.outcome, tarnwick::LedgerOutcome::allowed);
    EXPECT_EQ(record.enforcement, tarnwick::LedgerEnforcement::enforced);
    EXPECT_EQ(record.policyRule, "r1");
    EXPECT_EQ(record.policyEffect, "ask");
    EXPECT_EQ(record.requestKeyHash, tarnwick::crypto::sha256Hex(idText));
    EXPECT_EQ(record.summaryDigest, digest);
    EXPECT_NE(record.id, idText);
}

TEST(ApprovalReceipts, RequestsThatEndWithoutADecisionAreObservedOnly) {
    Desk desk(0.2);
    desk.givePolicy(std::nullopt);
    HookClient expiring(desk.running.path);
    const QUuid expired = desk.hold(
        expiring,
        JSONValue::object({{"hook_event_name", "PermissionRequest"}, {"session_id", "e"}}));
    ASSERT_TRUE(desk.settled(expired));
    JSONValue receipt = desk.lastReceipt();
    EXPECT_EQ(text(receipt, "decision"), "none");
    EXPECT_EQ(text(receipt, "expiryState"), "expired");
    EXPECT_EQ(text(receipt, "outcome"), "none");
    EXPECT_EQ(text(receipt, "toolName"), "<absent>");
    EXPECT_EQ(text(receipt, "matchedRule"), "none");
    EXPECT_EQ(text(receipt, "policyEffect"), "none");
    auto record = desk.lastChainRecord();
    EXPECT_EQ(record.decision, tarnwick::LedgerDecision::expired);
    EXPECT_EQ(record.decidedBy,
              (tarnwick::LedgerActor{tarnwick::LedgerActorKind::system, "expired"}));
    EXPECT_EQ(record.outcome, std::nullopt);
    EXPECT_EQ(record.enforcement, tarnwick::LedgerEnforcement::observedOnly);
    EXPECT_EQ(record.toolName, "unknown");
    EXPECT_EQ(record.actionKind, tarnwick::LedgerActionKind::other);
    EXPECT_EQ(record.policyRule, std::nullopt);

    HookClient leaving(desk.running.path);
    const QUuid gone = desk.hold(leaving, bashPermission("ls", "g"));
    leaving.close();
    ASSERT_TRUE(desk.settled(gone));
    EXPECT_EQ(text(desk.lastReceipt(), "expiryState"), "hookGone");
    record = desk.lastChainRecord();
    EXPECT_EQ(record.decision, tarnwick::LedgerDecision::observed);
    EXPECT_EQ(record.decidedBy,
              (tarnwick::LedgerActor{tarnwick::LedgerActorKind::system, "hookGone"}));
}

TEST(ApprovalReceipts, AnAllowThatNeverReachedTheAgentIsNotRecordedAsEnforced) {
    BlockingPolicy policy;
    Desk desk;
    desk.running.sink->setPolicyProvider(policy.provider());
    HookClient agent(desk.running.path);
    const QUuid id = desk.hold(agent, bashPermission("ls"));
    policy.arm();
    HookClient other(desk.running.path);
    other.send(frameLine(bashPermission("pwd", "other")));
    policy.waitEntered();
    agent.close();
    EXPECT_EQ(desk.center.decideGated(id, HookApprovalDecision::allowOnce()),
              DecisionGate::applied());
    policy.release();
    ASSERT_TRUE(desk.settled(id));

    const JSONValue receipt = desk.lastReceipt();
    EXPECT_EQ(text(receipt, "decision"), "allow");
    EXPECT_EQ(text(receipt, "expiryState"), "decided");
    EXPECT_EQ(text(receipt, "outcome"), "none");
    const auto record = desk.lastChainRecord();
    EXPECT_EQ(record.decision, tarnwick::LedgerDecision::allowed);
    EXPECT_EQ(record.outcome, std::nullopt);
    EXPECT_EQ(record.enforcement, tarnwick::LedgerEnforcement::observedOnly);
}

TEST(ApprovalReceipts, AFailedReceiptIsReportedOnceAndTheChainStillGetsItsRecord) {
    Desk desk;
    std::filesystem::create_directories(desk.ledger.path() / "ledger" / "approvals.jsonl");
    HookClient client(desk.running.path);
    const QUuid id = desk.hold(client, bashPermission("ls"));
    ASSERT_TRUE(desk.center.decide(id, HookApprovalDecision::deny()));
    ASSERT_TRUE(desk.settled(id));
    ASSERT_TRUE(desk.center.lastReceiptError());
    EXPECT_TRUE(desk.center.lastReceiptError()->starts_with("approval ledger write failed: "));
    EXPECT_EQ(desk.lastChainRecord().decision, tarnwick::LedgerDecision::denied);

    // Another resolution for the same request finds a settled record: nothing more is written.
    desk.running.feed->pendingResolved({id, HookRequestOutcome::hookGone(), IntakeTime{}, false});
    EXPECT_EQ(tarnwick::LedgerChainStore::load(desk.ledger.path() / "ledger").entries.size(), 1u);
}

TEST(ApprovalRecords, NewRequestsComeFirstAndPendingOnesAreNeverDropped) {
    testsupport::TempDir dir;
    auto sink = std::make_shared<HookSink>((dir.path() / "hook.sock").string(), 30);
    HookFeed feed(sink);
    ApprovalCenter center(feed, (dir.path() / "ledger").string(), [] { return false; });

    const auto a = fakeRequest(1), b = fakeRequest(2), c = fakeRequest(3);
    for (const auto &request : {a, b, c})
        sink->pendingHandler(request); // the feed lists the newest first: c, b, a
    ASSERT_EQ(center.records().size(), 3u);
    EXPECT_EQ(center.records()[0].id, c.id);
    EXPECT_EQ(center.records()[2].id, a.id);

    std::vector<HookPendingRequest> more;
    for (int i = 0; i < 98; ++i) {
        more.push_back(fakeRequest(10 + i));
        sink->pendingHandler(more.back());
    }
    ASSERT_EQ(center.records().size(), 101u); // 101 waiting: none may go
    sink->pendingResolvedHandler({a.id, HookRequestOutcome::expired(), IntakeTime{}, false});
    sink->pendingResolvedHandler({b.id, HookRequestOutcome::expired(), IntakeTime{}, false});
    sink->pendingHandler(fakeRequest(500));
    EXPECT_EQ(center.records().size(), ApprovalCenter::recordCapacity);
    EXPECT_FALSE(center.record(a.id));
    EXPECT_FALSE(center.record(b.id));
    EXPECT_EQ(center.pendingRecords().size(), ApprovalCenter::recordCapacity);
}

TEST(ApprovalRecords, QuittingSettlesEveryHeldRequestWithOneReceiptEach) {
    Desk desk;
    HookClient one(desk.running.path), two(desk.running.path);
    const QUuid first = desk.hold(one, bashPermission("ls", "1"));
    const QUuid second = desk.hold(two, bashPermission("ls", "2"));
    EXPECT_EQ(desk.center.settleAllHeld(HookSettleReason::appQuit), 2);
    EXPECT_EQ(desk.center.record(first)->state, ApprovalState::appQuit());
    EXPECT_EQ(desk.center.record(second)->state, ApprovalState::appQuit());
    EXPECT_EQ(one.readToEnd(), std::optional<std::string>(""));
    desk.running.sink->flushClosures();
    letEventsRun(50); // the server's own copies of the resolutions arrive
    EXPECT_EQ(desk.receiptLines().size(), 2u);
    EXPECT_TRUE(desk.running.feed->pendingApprovals().empty());
}

TEST(ApprovalRecords, TheOperationTextIsMaskedAndOneLine) {
    ApprovalRecord record;
    record.request.payloadJSON =
        JSONValue::object(
            {{"tool_input", JSONValue::object({{"command", "echo hi\nthere"},
                                               {"token", "ghp_" + std::string(36, 'T')}})}})
            .canonical();
    const auto operation = record.sanitizedOperationText();
    ASSERT_TRUE(operation);
    EXPECT_TRUE(operation->starts_with("command: echo hi there, token: "));
    EXPECT_EQ(operation->find("ghp_"), std::string::npos);
    record.request.payloadJSON = R"({"tool_name":"Bash"})";
    EXPECT_EQ(record.sanitizedOperationText(), std::nullopt);
}
