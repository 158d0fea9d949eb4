// Every one-line text made from an agent's input: what flattening brings together (a value on
// the line after its key, or after a blank the key's line does not count as one) is masked too.

#include "Overbrow/Awareness/AwarenessPrivacy.h"
#include "Overbrow/Intake/AgentJournals.h"
#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryRedaction.h"
#include "Overbrow/Stores/ReplaySteps.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <gtest/gtest.h>

#include <functional>

using namespace overbrow;
using tarnwick::JSONValue;

namespace {

tarnwick::HookEvent bashEvent(std::string_view command) {
    const JSONValue event =
        JSONValue::object({{"hook_event_name", "PreToolUse"},
                           {"session_id", "s-1"},
                           {"tool_name", "Bash"},
                           {"tool_input", JSONValue::object({{"command", std::string(command)}})}});
    return *tarnwick::HookEvent::parse(JSONValue::object({{"event", event}}));
}

std::string eventText(std::string_view command) {
    return JSONValue::object(
               {{"tool_name", "Bash"},
                {"tool_input", JSONValue::object({{"command", std::string(command)}})}})
        .canonical();
}

} // namespace

TEST(OneLineSecrets, EveryCallerMasksTheValueThatFlatteningJoinsToItsKey) {
    // On the next line; or on the same line after more blanks than an assignment allows, for
    // the callers that take one line or JSON text, where a line break cannot reach them.
    const std::string nextLine = "db:\n  password:\n    hunter2-Zq8";
    const std::string farAway = "db: password:" + std::string(12, ' ') + "hunter2-Zq8";
    using Caller = std::function<std::string(const std::string &)>;
    const struct {
        const char *caller;
        Caller shown;
        const std::string &input;
        std::string expected;
    } cases[] = {
        {"journal title",
         [](const std::string &text) {
             return AgentJournals::summarize("codex", text).value().title;
         },
         farAway, "db: password: [redacted]"},
        {"session task title",
         [](const std::string &text) { return SessionRegistry::taskTitle(text).value(); }, nextLine,
         "db: password: [redacted]"},
        {"approval operation text",
         [](const std::string &text) {
             ApprovalRecord record;
             record.request.payloadJSON =
                 JSONValue::object({{"tool_input", JSONValue::object({{"command", text}})}})
                     .canonical();
             return record.sanitizedOperationText().value();
         },
         nextLine, "command: db: password: [redacted]"},
        {"feed summary", [](const std::string &text) { return HookFeed::summary(bashEvent(text)); },
         nextLine, "db: password: [redacted]"},
        {"feed review summary",
         [](const std::string &text) { return HookFeed::reviewSummary(bashEvent(text)); }, nextLine,
         "db: password: [redacted]"},
        {"awareness safe text",
         [](const std::string &text) {
             return AwarenessPrivacy::safe(QString::fromStdString(text), 200).toStdString();
         },
         nextLine, "db: password: [redacted]"},
        {"awareness masked command",
         [](const std::string &text) {
             return AwarenessPrivacy::masked(QString::fromStdString(text), 200).toStdString();
         },
         nextLine, "db: password: [redacted]"},
        {"legacy history detail",
         [](const std::string &text) {
             return HistoryRedaction::legacyDetail(eventText(text)).value();
         },
         farAway, R"({"tool_input":{"command":"db: password: [redacted]"},"tool_name":"Bash"})"},
        {"replay detail of a payload",
         [](const std::string &text) {
             return ReplaySteps::redactedDetail("", eventText(text)).value();
         },
         farAway, R"({"tool_input":{"command":"db: password: [redacted]"},"tool_name":"Bash"})"},
        {"replay detail of a summary",
         [](const std::string &text) { return ReplaySteps::redactedDetail(text, "").value(); },
         nextLine, "db: password: [redacted]"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown(c.input), c.expected) << c.caller;
}

TEST(OneLineSecrets, TheReviewTextsKeepACommandsShape) {
    // A quoted secret holding a blank stays for the person approving the command; the value on
    // the next line is masked all the same.
    const std::string command = "deploy --password 'two words'\n  password:\n    hunter2-Zq8";
    const std::string expected = "deploy --password 'two words' password: [redacted]";
    EXPECT_EQ(HookFeed::reviewSummary(bashEvent(command)), expected);
    ApprovalRecord record;
    record.request.payloadJSON =
        JSONValue::object({{"tool_input", JSONValue::object({{"command", command}})}}).canonical();
    EXPECT_EQ(record.sanitizedOperationText(), "command: " + expected);
    EXPECT_EQ(AwarenessPrivacy::masked(QString::fromStdString(command), 200).toStdString(),
              expected);
}
