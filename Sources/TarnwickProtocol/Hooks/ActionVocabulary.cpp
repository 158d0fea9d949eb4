#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

namespace tarnwick {

namespace {

template <typename E, std::size_t N>
std::optional<E> lookUp(const std::array<std::string_view, N> &texts, std::string_view raw) {
    for (std::size_t i = 0; i < N; ++i) {
        if (texts[i] == raw) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 4> actionKindTexts{"command", "fileEdit", "network",
                                                          "other"};
constexpr std::array<std::string_view, 5> categoryTexts{"read", "edit", "shell", "network", "mcp"};
constexpr std::array<std::string_view, 4> effectTexts{"allow", "ask", "require_second", "block"};
constexpr std::array<std::string_view, 3> scopeTexts{"org", "team", "user"};
constexpr std::array<std::string_view, 3> sourceTexts{"rule", "protectedPaths", "defaults"};
constexpr std::array<std::string_view, 5> riskLetters{"r", "v", "e", "f", "d"};

} // namespace

std::string_view rawValue(LedgerActionKind kind) {
    return actionKindTexts[ordinal(kind)];
}
std::string_view rawValue(ToolCategory category) {
    return categoryTexts[ordinal(category)];
}
std::string_view rawValue(PolicyEffect effect) {
    return effectTexts[ordinal(effect)];
}
std::string_view rawValue(PolicyScope scope) {
    return scopeTexts[ordinal(scope)];
}
std::string_view rawValue(VerdictSource source) {
    return sourceTexts[ordinal(source)];
}

template <> std::optional<LedgerActionKind> fromRawValue<LedgerActionKind>(std::string_view raw) {
    return lookUp<LedgerActionKind>(actionKindTexts, raw);
}
template <> std::optional<ToolCategory> fromRawValue<ToolCategory>(std::string_view raw) {
    return lookUp<ToolCategory>(categoryTexts, raw);
}
template <> std::optional<PolicyEffect> fromRawValue<PolicyEffect>(std::string_view raw) {
    return lookUp<PolicyEffect>(effectTexts, raw);
}
template <> std::optional<PolicyScope> fromRawValue<PolicyScope>(std::string_view raw) {
    return lookUp<PolicyScope>(scopeTexts, raw);
}
template <> std::optional<VerdictSource> fromRawValue<VerdictSource>(std::string_view raw) {
    return lookUp<VerdictSource>(sourceTexts, raw);
}

std::optional<PolicyRisk> policyRiskFromRawValue(std::int64_t raw) {
    if (raw < 0 || raw > 4) {
        return std::nullopt;
    }
    return static_cast<PolicyRisk>(raw);
}

std::string_view rawWire(PolicyRisk risk) {
    return riskLetters[ordinal(risk)];
}

std::expected<PolicyRisk, PolicyError> policyRiskFromWire(std::string_view text) {
    if (auto letter = lookUp<PolicyRisk>(riskLetters, text)) {
        return *letter;
    }
    if (text == "low") {
        return PolicyRisk::v;
    }
    if (text == "medium") {
        return PolicyRisk::e;
    }
    if (text == "high") {
        return PolicyRisk::f;
    }
    return std::unexpected(PolicyError::malformedDocument);
}

std::expected<PolicyEffect, PolicyError> policyEffectFromWire(std::string_view text) {
    if (text == "require_approval") {
        return PolicyEffect::requireSecond;
    }
    if (auto effect = fromRawValue<PolicyEffect>(text)) {
        return *effect;
    }
    return std::unexpected(PolicyError::malformedDocument);
}

} // namespace tarnwick
