#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

JSONValue questions(std::initializer_list<JSONValue> items) {
    return JSONValue::object({{"questions", JSONArray(items)}});
}

JSONValue question(std::string text) {
    return JSONValue::object({{"question", std::move(text)}});
}

constexpr std::string_view token = "ghp_16C7e42F292c6912E7710c838347Ae178B4a";

} // namespace

TEST(HookAnswers, SanitizeAnswerAndRedactSecrets) {
    EXPECT_EQ(sanitizeAnswer("yes\nplease"), "yes please");
    EXPECT_EQ(sanitizeAnswer(std::string(5000, 'a')), std::string(300, 'a'));
    EXPECT_EQ(sanitizeAnswer("  use " + std::string(token) + "\n"), "use [redacted]");
    EXPECT_EQ(redactSecrets("key:\n  " + std::string(token)), "key: [redacted]");
    EXPECT_EQ(redactSecrets("nothing here"), "nothing here");
}

TEST(HookAnswers, AgentKeysMapToQuestions) {
    const std::string longQuestion = std::string(320, 'q') + "\nsecond line?";
    const auto input = questions({question("Which colour?"), JSONValue(5),
                                  JSONValue::object({{"question", 1}}), question(longQuestion)});
    // A key equal to a question, and one equal to the sanitised form of a long question.
    EXPECT_EQ(
        agentKeys(AnswerPairs{{"Which colour?", "blue\nish"}, {sanitizeAnswer(longQuestion), "x"}},
                  input),
        (AnswerPairs{{"Which colour?", "blue ish"}, {longQuestion, "x"}}));
    // Two keys mapping to one question keep the value whose key sorts later by bytes.
    EXPECT_EQ(agentKeys(AnswerPairs{{longQuestion, "sorts later"},
                                    {sanitizeAnswer(longQuestion), "sorts first"}},
                        input),
              (AnswerPairs{{longQuestion, "sorts later"}}));
    // An input that is not an object leaves keys alone but still sanitises and sorts.
    EXPECT_EQ(agentKeys(AnswerPairs{{"b", " 2 "}, {"a", "1\t1"}}, JSONValue("text")),
              (AnswerPairs{{"a", "1 1"}, {"b", "2"}}));
    const std::map<std::string, std::string> asMap{{"Which colour?", "red"}};
    EXPECT_EQ(agentKeys(asMap, input), asMap);
}

TEST(HookAnswers, DecisionsForResponses) {
    const auto ask = questions({question("Proceed?")});
    struct Case {
        AgentResponse response;
        AgentDecisionInput input;
        HookDecision expected;
    };
    const Case cases[] = {
        {AgentResponse::approve, {"Bash"}, HookDecision::allow()},
        {AgentResponse::approveAlways, {"Bash"}, HookDecision::allowAlways("Bash")},
        {AgentResponse::deny, {"Bash", std::nullopt, "ignored"}, HookDecision::deny()},
        {AgentResponse::denyWithReason,
         {"Bash", std::nullopt, "not now"},
         HookDecision::deny("not now")},
        {AgentResponse::denyWithReason, {"Bash"}, HookDecision::deny()},
        {AgentResponse::answer,
         {"Bash", std::nullopt, "typed"},
         HookDecision::deny("The user did not approve this.")},
        {AgentResponse::answer,
         {"AskUserQuestion", ask, "yes"},
         HookDecision::answerQuestions({{"AskUserQuestion", "yes"}})},
        {AgentResponse::answer,
         {"AskUserQuestion", ask},
         HookDecision::answerQuestions({{"AskUserQuestion", ""}})},
        {AgentResponse::answers,
         {"AskUserQuestion", ask, std::nullopt, AnswerPairs{{"Proceed?", "y"}}},
         HookDecision::answerQuestions({{"Proceed?", "y"}})},
        {AgentResponse::answers,
         {"AskUserQuestion", std::nullopt, std::nullopt, AnswerPairs{}},
         HookDecision::deny("The user did not approve this.")},
        {AgentResponse::answers,
         {"Edit", ask, "why not"},
         HookDecision::deny("The user did not approve this and replied: why not")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decisionFor(c.response, c.input), c.expected)
            << static_cast<int>(c.response) << " " << c.input.toolName;
    }
}
