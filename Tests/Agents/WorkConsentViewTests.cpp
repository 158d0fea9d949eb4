/*
 * These tests drive the consent question as a person would, with buttons and checkboxes, and then
 * read the stored answer. Showing the view starts a search for installed agents. Continue becomes
 * available once the search is over and records the checked agents, while Not now can be pressed
 * at any time. The gate at the end decides whether the question or the real content is displayed,
 * and it switches when the service receives an answer.
 */
#include "AgentStandIns.h"

#include "Overbrow/Work/WorkConsentView.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkUI.h"

#include <QLabel>

using namespace overbrow;
using namespace agentstest;
using H = TarnwickHarnessID;

namespace {

class ConsentDialog : public AgentFixture {
protected:
    // Codex and Claude Code found by their settings folders; no tool, so detection runs no
    // command.
    void installCodexAndClaude() {
        QDir().mkpath(homePath(".codex"));
        // Claude Code is recognized by this file alone, so its folder is not needed.
        writeHome(".claude.json", "{}");
    }
    // Each call builds a new store over the fixture's defaults. The answers live in those
    // defaults, so a fresh store sees what the view has just written.
    WorkConsentStore store() { return WorkConsentStore(*defaults); }
};

} // namespace

TEST_F(ConsentDialog, ContinueWithNothingTouchedAllowsEveryFoundAgent) {
    installCodexAndClaude();
    auto agents = makeService();
    WorkConsentView view(*agents);
    // Before the search has finished Continue is disabled, since the person has not yet seen which
    // agents the answer would cover.
    EXPECT_FALSE(view.continueButton()->isEnabled());
    EXPECT_EQ(view.agentAreaTexts(), QStringList{"Looking for agents on this computer…"});
    view.show();
    // The search finishes later rather than inside show(), so the test has to wait before it reads
    // the list.
    ASSERT_TRUE(waitUntil([&] { return view.looked(); }));
    EXPECT_TRUE(view.continueButton()->isEnabled());
    EXPECT_EQ(view.agentAreaTexts(), (QStringList{"Codex", "Claude Code"}));
    // Nothing was unchecked, so both agents found are allowed, none is disconnected, and session
    // listing is stored as true.
    view.continueButton()->click();
    EXPECT_FALSE(agents->needsConsent());
    EXPECT_EQ(store().agents(WorkConsentStore::allowedAgentsKey),
              (TarnwickHarnessSet{H::codex, H::claudeCode}));
    EXPECT_TRUE(store().agents(WorkConsentStore::disconnectedAgentsKey).empty());
    EXPECT_EQ(defaults->boolValue(WorkConsentStore::listSessionsKey), true);
    EXPECT_EQ(defaults->integerValue(WorkConsentStore::consentVersionKey), 1);
}

TEST_F(ConsentDialog, EarlierDisconnectedAgentStartsUncheckedAndStaysDisconnected) {
    installCodexAndClaude();
    // Codex is installed here but Grok is not. Grok is therefore never offered, and its earlier
    // disconnection has to survive the new answer.
    store().save({H::codex, H::grok}, WorkConsentStore::disconnectedAgentsKey);
    defaults->setBool(WorkConsentStore::listSessionsKey, false);
    auto agents = makeService();
    WorkConsentView view(*agents);
    // The initial checks come from the stored disconnections and can be read before the search has
    // run.
    EXPECT_FALSE(view.checked(H::codex));
    EXPECT_TRUE(view.checked(H::claudeCode));
    EXPECT_TRUE(view.listsSessions()); // whatever is stored
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.looked(); }));
    view.setListsSessions(false);
    // Codex was offered and left unchecked, so it stays disconnected beside Grok, and only Claude
    // Code is allowed.
    view.continueWithChoice();
    EXPECT_EQ(store().agents(WorkConsentStore::allowedAgentsKey),
              (TarnwickHarnessSet{H::claudeCode}));
    EXPECT_EQ(store().agents(WorkConsentStore::disconnectedAgentsKey),
              (TarnwickHarnessSet{H::codex, H::grok}));
    EXPECT_EQ(defaults->boolValue(WorkConsentStore::listSessionsKey), false);
}

TEST_F(ConsentDialog, NotNowBeforeDetectionAndTheEmptyArea) {
    auto agents = makeService();
    {
        WorkConsentView view(*agents);
        view.show();
        ASSERT_TRUE(waitUntil([&] { return view.looked(); }));
        EXPECT_EQ(view.agentAreaTexts(),
                  QStringList{"No coding agents were found on this computer."});
        // An empty result still enables Continue, so the question can be answered on a computer
        // without agents.
        EXPECT_TRUE(view.continueButton()->isEnabled());
    }
    installCodexAndClaude();
    auto fresh = makeService();
    WorkConsentView early(*fresh);
    early.notNowButton()->click(); // detection not started: nothing is offered yet
    EXPECT_FALSE(fresh->needsConsent());
    EXPECT_EQ(defaults->integerValue(WorkConsentStore::consentVersionKey), 1);
    // Although both agents are installed by now, neither had been offered when the button was
    // pressed, so neither is marked as disconnected. The version is stored all the same, and the
    // question counts as answered.
    EXPECT_TRUE(store().agents(WorkConsentStore::disconnectedAgentsKey).empty());
    EXPECT_EQ(defaults->boolValue(WorkConsentStore::listSessionsKey), false);
}

// The detail line depends on whether the agent is connected. For a connected one it says that
// unchecking disconnects nothing, and for the other it says what connecting will write.
TEST_F(ConsentDialog, ConnectedAgentsSayTheyAreAlreadyConnected) {
    EXPECT_EQ(
        WorkConsentView::agentDetail(H::pi, true),
        "Already connected. Unchecking leaves it as it is; you can disconnect it in Settings.");
    EXPECT_EQ(WorkConsentView::agentDetail(H::codex, false),
              "Writes to Codex’s settings in ~/.codex and gives it a Tarnwick identity.");
}

TEST_F(ConsentDialog, GateShowsTheQuestionUntilAnsweredAndNeverInSampleMode) {
    auto agents = makeService();
    // The counter shows when the gate asks for the real content, which must not be built while the
    // question is still open.
    int built = 0;
    auto content = [&] {
        ++built;
        return new QLabel("work");
    };
    // In sample mode the content is built at once, although this service still has no recorded
    // consent.
    WorkUI sample(true);
    WorkConsentGate sampleGate(*agents, sample, content);
    EXPECT_FALSE(sampleGate.showsConsent());
    EXPECT_EQ(built, 1);

    WorkUI live(false);
    WorkConsentGate gate(*agents, live, content);
    EXPECT_TRUE(gate.showsConsent());
    EXPECT_NE(qobject_cast<WorkConsentView *>(gate.currentContent()), nullptr);
    // The answer goes to the service, not to the gate. The gate has swapped its content by the
    // time this call returns, which brings the count from 1 to 2.
    agents->answerConsent({}, {}, false);
    EXPECT_FALSE(gate.showsConsent());
    EXPECT_NE(qobject_cast<QLabel *>(gate.currentContent()), nullptr);
    EXPECT_EQ(built, 2);

    // A new service over the same defaults finds the stored answer, so its gate skips the
    // question.
    auto later = makeService(); // consent answered in an earlier run
    WorkConsentGate again(*later, live, content);
    EXPECT_FALSE(again.showsConsent());
}
