/*
 * Checks the text GoogleTest prints for Qt values and for the program's own types, so that a
 * failed comparison elsewhere shows readable contents. The strings are printed while the table is
 * built, and the loop then only compares them.
 */
#include "Support/Printers.h"

#include <gtest/gtest.h>

using namespace overbrow;

// A printer that argument-dependent lookup cannot find (declared in a namespace other than
// its type's) is skipped without a word, and the failure shows the object's bytes again.
TEST(Printers, ComparedValuesPrintWhatTheyHold) {
    using testing::PrintToString;
    using Mirror = TarnwickDeviceMirror::Call;
    // Quotes and line breaks come out escaped while ü stays as it is, an optional adds parentheses
    // around its value, and JSON keys are sorted, so b given before a prints after it. An enum
    // value without a name, such as 9, falls back to its type and number.
    const std::pair<std::string, std::string> cases[] = {
        {PrintToString(QStringList{"a", "ü \"q\"\n"}), R"({ "a", "ü \"q\"\n" })"},
        {PrintToString(std::optional<QString>("x")), R"(("x"))"},
        {PrintToString(WorkPhase::unreachable("down")),
         R"(WorkPhase{kind: overbrow::WorkPhase::Kind::unreachable, message: "down"})"},
        {PrintToString(TarnwickActions::ActionError::missingCLI().kind()),
         "overbrow::TarnwickActions::ActionError::Kind::missingCLI"},
        {PrintToString(Mirror::observe("codex", "k", "T", "idle")),
         R"(Call{kind: overbrow::TarnwickDeviceMirror::Call::Kind::observe, harness: "codex", )"
         R"(externalKey: "k", title: "T", state: "idle"})"},
        {PrintToString(TarnwickAlertPolicy::AgentSnap{"Codex", "Idle"}),
         R"(AgentSnap{name: "Codex", state: "Idle"})"},
        {PrintToString(std::set<TarnwickHarnessID>{TarnwickHarnessID::pi}),
         "{ TarnwickHarnessID(pi) }"},
        {PrintToString(std::optional<WorkSheet>(WorkSheet::decide)),
         "(overbrow::WorkSheet::decide)"},
        {PrintToString(static_cast<WorkPhase::Kind>(9)), "overbrow::WorkPhase::Kind(9)"},
        {PrintToString(tarnwick::JSONValue::object({{"b", 1}, {"a", true}})),
         R"(JSONValue {"a":true,"b":1})"},
    };
    for (const auto &[printed, expected] : cases)
        EXPECT_EQ(printed, expected);
}
