#pragma once

// The values of the eight-step onboarding tour: the steps with their titles and bodies, the
// current step, the action card of each step and the fixed table of what the shell holds.

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace overbrow {

enum class OnboardingStep { meet, permissions, see, agents, approve, hotkeys, packs, done };

namespace OnboardingSteps {
inline constexpr std::array<OnboardingStep, 8> allCases{
    OnboardingStep::meet,   OnboardingStep::permissions, OnboardingStep::see,
    OnboardingStep::agents, OnboardingStep::approve,     OnboardingStep::hotkeys,
    OnboardingStep::packs,  OnboardingStep::done};
// The raw value, also the step's identity: the case name.
QString id(OnboardingStep step);
std::optional<OnboardingStep> fromRawValue(const QString &raw);
QString title(OnboardingStep step);
// The agents step's body is that of the hook socket the flow shows (`socketPath`).
QString body(OnboardingStep step, const QString &socketPath);
QString bodyForAgents(bool installerEnabled, const QString &socketPath);
// "1 of 8".
QString progress(OnboardingStep step);
} // namespace OnboardingSteps

struct OnboardingModel {
    OnboardingStep step = OnboardingStep::meet;

    bool isFirstStep() const { return step == OnboardingStep::meet; }
    bool isLastStep() const { return step == OnboardingStep::done; }
    // One step on, or back; nothing at either end.
    void advance();
    void goBack();
    static std::optional<OnboardingStep> stepAfter(OnboardingStep step);
    static std::optional<OnboardingStep> stepBefore(OnboardingStep step);
    bool operator==(const OnboardingModel &) const = default;
};

enum class OnboardingCardAction { none, connectAgents, showHotkeys, finishAndOpenMainWindow };

struct OnboardingCard {
    OnboardingStep step = OnboardingStep::meet;
    OnboardingCardAction action = OnboardingCardAction::none;
    std::optional<QString> actionLabel; // a card without one is not shown

    bool isActionable() const { return action != OnboardingCardAction::none; }
    static OnboardingCard card(OnboardingStep step, bool installerEnabled);
    bool operator==(const OnboardingCard &) const = default;
};

namespace OnboardingPermissionRows {
struct Row {
    QString id;
    QString title;
    QString value;
    bool holdsIt = false;
    bool operator==(const Row &) const = default;
};
// Constants: nothing is asked of the system to make them.
const std::vector<Row> &rows();
const QString &networkValue();
} // namespace OnboardingPermissionRows

} // namespace overbrow
