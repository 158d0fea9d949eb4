// The parts of the hook protocol that pass people's text through the secret redactor: answers
// to an agent's questions and the texts shown from hook data.

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <algorithm>

namespace tarnwick {

namespace {

void sortByKeyBytes(AnswerPairs &pairs) {
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
        return JSONValue::byteOrdered(a.first, b.first);
    });
}

std::vector<std::string> questionsOf(const JSONValue &input) {
    std::vector<std::string> questions;
    const auto *list = input["questions"];
    if (!list || !list->arrayValue()) {
        return questions;
    }
    for (const auto &element : *list->arrayValue()) {
        if (!element.objectValue()) {
            continue;
        }
        if (const auto *question = element["question"]; question && question->stringValue()) {
            questions.push_back(*question->stringValue());
        }
    }
    return questions;
}

} // namespace

// Flattening can bring a value up to the key on the line before it ("password:" and the value
// below), so the joined line is redacted as well. The text as written is redacted first, while
// its lines still show what stands on a line of its own. The redactor never adds white space,
// so the result stays flat.
static std::string redactFlattened(std::string_view text) {
    return SecretRedactor::redact(flatten(SecretRedactor::redact(text)));
}

std::string redactSecrets(std::string_view text) {
    return redactFlattened(text);
}

std::string maskSecretsForReview(std::string_view text) {
    return SecretRedactor::maskForReview(flatten(SecretRedactor::maskForReview(text)));
}

std::string sanitizeAnswer(std::string_view answer) {
    // The redactor never sees more than the first 4000 scalars of an answer.
    const std::string head = truncateChars(answer, 4000);
    return truncateChars(redactFlattened(head), answerMax);
}

AnswerPairs agentKeys(const AnswerPairs &answers, const JSONValue &input) {
    const std::vector<std::string> questions = questionsOf(input);
    std::vector<std::string> sanitizedQuestions;
    sanitizedQuestions.reserve(questions.size());
    for (const auto &q : questions) {
        sanitizedQuestions.push_back(sanitizeAnswer(q));
    }

    AnswerPairs sorted = answers;
    sortByKeyBytes(sorted);
    AnswerPairs result;
    for (const auto &[givenKey, givenValue] : sorted) {
        std::string value = sanitizeAnswer(givenValue);
        std::string key = givenKey;
        for (std::size_t i = 0; i < questions.size(); ++i) {
            if (text::canonicallyEqual(questions[i], givenKey) ||
                text::canonicallyEqual(sanitizedQuestions[i], givenKey)) {
                key = questions[i];
                break;
            }
        }
        auto existing = std::find_if(result.begin(), result.end(), [&](const auto &pair) {
            return text::canonicallyEqual(pair.first, key);
        });
        if (existing != result.end()) {
            existing->second = std::move(value);
        } else {
            result.emplace_back(std::move(key), std::move(value));
        }
    }
    sortByKeyBytes(result);
    return result;
}

std::map<std::string, std::string> agentKeys(const std::map<std::string, std::string> &answers,
                                             const JSONValue &input) {
    const AnswerPairs pairs(answers.begin(), answers.end());
    std::map<std::string, std::string> result;
    for (auto &[key, value] : agentKeys(pairs, input)) {
        result[key] = std::move(value);
    }
    return result;
}

HookDecision decisionFor(AgentResponse response, const AgentDecisionInput &input) {
    const bool questionCall = input.toolName == askUserQuestionTool && input.toolInput.has_value();
    switch (response) {
    case AgentResponse::approve:
        return HookDecision::allow();
    case AgentResponse::approveAlways:
        return HookDecision::allowAlways(input.toolName);
    case AgentResponse::deny:
        return HookDecision::deny();
    case AgentResponse::denyWithReason:
        return HookDecision::deny(input.text);
    case AgentResponse::answer:
        if (questionCall) {
            return HookDecision::answerQuestions(agentKeys(
                AnswerPairs{{std::string(askUserQuestionTool), input.text.value_or(std::string())}},
                *input.toolInput));
        }
        return HookDecision::deny(std::string(notApprovedText));
    case AgentResponse::answers:
        if (questionCall && input.answers) {
            return HookDecision::answerQuestions(agentKeys(*input.answers, *input.toolInput));
        }
        return HookDecision::deny(denialText(input.text));
    }
    return HookDecision::deny();
}

} // namespace tarnwick
