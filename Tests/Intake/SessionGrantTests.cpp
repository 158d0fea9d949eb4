// When a session rule may be offered, and the reply that carries it.

#include "Overbrow/Intake/SessionGrant.h"

#include <gtest/gtest.h>

using namespace overbrow;
using tarnwick::JSONValue;
using tarnwick::PolicyEffect;

namespace {

tarnwick::PolicyVerdict verdictOf(PolicyEffect effect) {
    tarnwick::PolicyVerdict verdict;
    verdict.effect = effect;
    return verdict;
}

// The tool name inside the payload is set apart from the tool argument that SessionGrant::offer
// receives, so a case can make the two disagree: "Edit" inside with "Bash" outside is refused as
// noCommand, although the input does hold a command.
std::string bashPayload(const JSONValue &input, const std::string &tool = "Bash") {
    return JSONValue::object({{"tool_name", tool}, {"tool_input", input}}).canonical();
}

// The two extra input fields must not stand in the way of an offer: "git status" sent with them is
// still offered.
std::string commandPayload(const std::string &command) {
    return bashPayload(
        JSONValue::object({{"command", command}, {"description", "x"}, {"timeout", 9}}));
}

} // namespace

TEST(SessionGrant, TheChecksRunInOrderAndTheFirstFailureIsTheRefusal) {
    using R = SessionGrantRefusal;
    const auto ask = verdictOf(PolicyEffect::ask);
    // 40 characters, so "gh auth " plus the token comes to 48. That is far below the limit of 200,
    // and the length check cannot be what refuses the case.
    const std::string token = "ghp_" + std::string(36, 'K');
    struct Case {
        const char *name;
        std::string agent;
        std::optional<std::string> tool;
        std::string payload;
        std::optional<tarnwick::PolicyVerdict> verdict;
        std::optional<R> refusal; // absent: offered
    };
    // The order of the checks shows in the spaces: "   " is refused as noCommand, before the check
    // that calls "ls " not displayable. For the sandbox key, null is refused just like true, while
    // false or no key at all lets the offer through. The length limit is inclusive: 200 characters
    // are offered, 201 are not.
    const Case cases[] = {
        {"plain command", "claude-code", "Bash", commandPayload("git status"), ask, {}},
        {"allow verdict",
         "claude-code",
         "Bash",
         commandPayload("git status"),
         verdictOf(PolicyEffect::allow),
         {}},
        {"no verdict", "claude-code", "Bash", commandPayload("git status"), {}, R::noPolicyVerdict},
        {"blocked", "claude-code", "Bash", commandPayload("ls"), verdictOf(PolicyEffect::block),
         R::policyBlocks},
        {"second approval", "claude-code", "Bash", commandPayload("ls"),
         verdictOf(PolicyEffect::requireSecond), R::policyRequiresSecond},
        {"codex", "codex", "Bash", commandPayload("ls"), verdictOf(PolicyEffect::allow),
         R::unsupportedAgent},
        {"write tool", "claude-code", "Write", commandPayload("ls"), ask, R::unsupportedTool},
        {"payload not JSON", "claude-code", "Bash", "{", ask, R::noCommand},
        {"payload of another tool", "claude-code", "Bash",
         bashPayload(JSONValue::object({{"command", "ls"}}), "Edit"), ask, R::noCommand},
        {"empty input", "claude-code", "Bash", bashPayload(JSONValue::object()), ask, R::noCommand},
        {"three spaces", "claude-code", "Bash", commandPayload("   "), ask, R::noCommand},
        {"sandbox off", "claude-code", "Bash",
         bashPayload(JSONValue::object({{"command", "ls"}, {"dangerouslyDisableSandbox", true}})),
         ask, R::sandboxDisabled},
        {"sandbox null", "claude-code", "Bash",
         bashPayload(
             JSONValue::object({{"command", "ls"}, {"dangerouslyDisableSandbox", nullptr}})),
         ask, R::sandboxDisabled},
        {"sandbox kept",
         "claude-code",
         "Bash",
         bashPayload(JSONValue::object({{"command", "ls"}, {"dangerouslyDisableSandbox", false}})),
         ask,
         {}},
        {"trailing space", "claude-code", "Bash", commandPayload("ls "), ask,
         R::commandNotDisplayable},
        {"tab", "claude-code", "Bash", commandPayload("ls\t-l"), ask, R::commandNotDisplayable},
        {"line break", "claude-code", "Bash", commandPayload("ls\nrm"), ask,
         R::commandNotDisplayable},
        {"accent", "claude-code", "Bash", commandPayload("cat caf\u00e9"), ask,
         R::commandNotDisplayable},
        {"star", "claude-code", "Bash", commandPayload("ls *.txt"), ask, R::commandHasWildcard},
        {"200 characters", "claude-code", "Bash", commandPayload(std::string(200, 'a')), ask, {}},
        {"201 characters", "claude-code", "Bash", commandPayload(std::string(201, 'a')), ask,
         R::commandTooLong},
        {"token", "claude-code", "Bash", commandPayload("gh auth " + token), ask,
         R::commandContainsSecret},
    };
    for (const Case &c : cases) {
        const SessionGrantOffer offer = SessionGrant::offer(c.agent, c.tool, c.payload, c.verdict);
        // Both sides are optionals, so an offered case also proves that no refusal was set beside
        // the grant.
        EXPECT_EQ(offer.refusal, c.refusal) << c.name;
        if (!c.refusal) {
            // ASSERT, because the next line dereferences the grant; a missing grant ends the test
            // here and the later cases do not run.
            ASSERT_TRUE(offer.grant) << c.name;
            EXPECT_EQ(offer.grant->toolName, "Bash");
        }
    }
    // The text shown to the user holds the tool and the exact command, the same two values that go
    // into the rule.
    EXPECT_EQ(SessionGrant::offer("claude-code", "Bash", commandPayload("git status"), ask)
                  .grant->disclosure(),
              "Bash(git status)");
}

TEST(SessionGrant, RefusalTextsAndTheRuleReply) {
    EXPECT_EQ(sessionGrantRefusalReason(SessionGrantRefusal::commandTooLong),
              "the command is longer than 200 characters");
    EXPECT_EQ(SessionGrantCopy::unavailable(SessionGrantRefusal::noCommand),
              "No session allow: the request carries no command.");
    // A refused offer gives the fixed hint, not the reason; the reason has its own text in
    // unavailable().
    EXPECT_EQ(SessionGrantCopy::hint(SessionGrantOffer::notOffered(SessionGrantRefusal::noCommand)),
              SessionGrantCopy::hintWithoutGrant);

    // The raw string holds a real backslash and two quotes, 10 characters in all. In the reply
    // each of these three gains a backslash, which makes 13.
    const SessionGrant grant{"Bash", R"(echo "a\b")"};
    // The keys stand in alphabetical order at every level, so the reply can be compared as text.
    // There is no line feed at its end here, while the line an agent reads from the socket does
    // end in one.
    EXPECT_EQ(grant.replyLine(),
              R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedPermissions":[)"
              R"({"behavior":"allow","destination":"session","rules":[{"ruleContent":)"
              R"("echo \"a\\b\"","toolName":"Bash"}],"type":"addRules"}]},)"
              R"("hookEventName":"PermissionRequest"}})");
}
