#pragma once

// The closed vocabularies shared by the classifier, the policy and the ledger. Their wire texts
// are stored in policy documents and ledger records, so they never change.

#include "TarnwickProtocol/Core/EnumText.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace tarnwick {

// The one error of reading a policy value from outside input; it carries no position.
enum class PolicyError { malformedDocument };

enum class LedgerActionKind : std::uint8_t { command, fileEdit, network, other };
template <> struct VocabularyTexts<LedgerActionKind> {
    static constexpr std::array<std::string_view, 4> texts{"command", "fileEdit", "network",
                                                           "other"};
};

// Ordered from least to most risky: r < v < e < f < d (the built-in comparisons hold).
enum class PolicyRisk : std::uint8_t { r, v, e, f, d };
template <> constexpr auto allCases<PolicyRisk>() {
    using enum PolicyRisk;
    return std::array{r, v, e, f, d};
}

enum class ToolCategory : std::uint8_t { read, edit, shell, network, mcp };
template <> struct VocabularyTexts<ToolCategory> {
    static constexpr std::array<std::string_view, 5> texts{"read", "edit", "shell", "network",
                                                           "mcp"};
};

// Ordered from least to most strict.
enum class PolicyEffect : std::uint8_t { allow, ask, requireSecond, block };
template <> struct VocabularyTexts<PolicyEffect> {
    static constexpr std::array<std::string_view, 4> texts{"allow", "ask", "require_second",
                                                           "block"};
};

enum class PolicyScope : std::uint8_t { org, team, user };
template <> struct VocabularyTexts<PolicyScope> {
    static constexpr std::array<std::string_view, 3> texts{"org", "team", "user"};
};

enum class VerdictSource : std::uint8_t { rule, protectedPaths, defaults };
template <> struct VocabularyTexts<VerdictSource> {
    static constexpr std::array<std::string_view, 3> texts{"rule", "protectedPaths", "defaults"};
};

// A risk class's raw value is its ordinal (0 to 4); its wire text is the letter.
constexpr int rawValue(PolicyRisk risk) {
    return static_cast<int>(risk);
}
std::optional<PolicyRisk> policyRiskFromRawValue(std::int64_t raw);
std::string_view rawWire(PolicyRisk risk);

// Reads a risk class as a policy document or a team gate writes it: the letters "r" to "d",
// and the words "low" (v), "medium" (e) and "high" (f). Case-sensitive.
std::expected<PolicyRisk, PolicyError> policyRiskFromWire(std::string_view text);

// Reads an effect from a policy document; "require_approval" is read as requireSecond but never
// written.
std::expected<PolicyEffect, PolicyError> policyEffectFromWire(std::string_view text);

constexpr int strictness(PolicyEffect effect) {
    return static_cast<int>(effect);
}

} // namespace tarnwick
