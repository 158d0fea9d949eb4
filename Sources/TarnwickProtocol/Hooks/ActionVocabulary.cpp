/*
 * Converts risk classes and effects between their stored texts or numbers and the enums. Input
 * that matches nothing comes back as an empty optional or malformedDocument, not as a default.
 */
#include "TarnwickProtocol/Hooks/ActionVocabulary.h"

namespace tarnwick {

namespace {

// Indexed by the enum's ordinal, so the order must stay that of PolicyRisk.
constexpr std::array<std::string_view, 5> riskLetters{"r", "v", "e", "f", "d"};

} // namespace

std::optional<PolicyRisk> policyRiskFromRawValue(std::int64_t raw) {
    // Tested before the cast, which would wrap 256 to 0, the mildest class.
    if (raw < 0 || raw > 4) {
        return std::nullopt;
    }
    return static_cast<PolicyRisk>(raw);
}

std::string_view rawWire(PolicyRisk risk) {
    return riskLetters[ordinal(risk)];
}

std::expected<PolicyRisk, PolicyError> policyRiskFromWire(std::string_view text) {
    if (auto letter = caseWithText<PolicyRisk>(riskLetters, text)) {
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
