#pragma once

// The closed vocabularies shared by the classifier, the policy and the ledger. Their wire texts
// are stored in policy documents and ledger records, so they never change.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace tarnwick {

// The one error of reading a policy value from outside input; it carries no position.
enum class PolicyError { malformedDocument };

enum class LedgerActionKind : std::uint8_t { command, fileEdit, network, other };

// Ordered from least to most risky: r < v < e < f < d (the built-in comparisons hold).
enum class PolicyRisk : std::uint8_t { r, v, e, f, d };

enum class ToolCategory : std::uint8_t { read, edit, shell, network, mcp };

// Ordered from least to most strict.
enum class PolicyEffect : std::uint8_t { allow, ask, requireSecond, block };

enum class PolicyScope : std::uint8_t { org, team, user };

enum class VerdictSource : std::uint8_t { rule, protectedPaths, defaults };

// All cases of a vocabulary in declaration (ordinal) order.
template <typename E> constexpr auto allCases();

template <> constexpr auto allCases<LedgerActionKind>() {
    using enum LedgerActionKind;
    return std::array{command, fileEdit, network, other};
}
template <> constexpr auto allCases<PolicyRisk>() {
    using enum PolicyRisk;
    return std::array{r, v, e, f, d};
}
template <> constexpr auto allCases<ToolCategory>() {
    using enum ToolCategory;
    return std::array{read, edit, shell, network, mcp};
}
template <> constexpr auto allCases<PolicyEffect>() {
    using enum PolicyEffect;
    return std::array{allow, ask, requireSecond, block};
}
template <> constexpr auto allCases<PolicyScope>() {
    using enum PolicyScope;
    return std::array{org, team, user};
}
template <> constexpr auto allCases<VerdictSource>() {
    using enum VerdictSource;
    return std::array{rule, protectedPaths, defaults};
}

template <typename E> constexpr int ordinal(E value) {
    return static_cast<int>(value);
}

// Wire texts (the raw values of the text-valued vocabularies).
std::string_view rawValue(LedgerActionKind kind);
std::string_view rawValue(ToolCategory category);
std::string_view rawValue(PolicyEffect effect);
std::string_view rawValue(PolicyScope scope);
std::string_view rawValue(VerdictSource source);

// Exact, case-sensitive match of the whole text against the wire texts; nothing otherwise.
// No trimming, no case folding, no aliases.
template <typename E> std::optional<E> fromRawValue(std::string_view raw);
template <> std::optional<LedgerActionKind> fromRawValue<LedgerActionKind>(std::string_view raw);
template <> std::optional<ToolCategory> fromRawValue<ToolCategory>(std::string_view raw);
template <> std::optional<PolicyEffect> fromRawValue<PolicyEffect>(std::string_view raw);
template <> std::optional<PolicyScope> fromRawValue<PolicyScope>(std::string_view raw);
template <> std::optional<VerdictSource> fromRawValue<VerdictSource>(std::string_view raw);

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
