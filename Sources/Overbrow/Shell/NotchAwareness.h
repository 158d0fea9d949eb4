#pragma once

// The height rules and small presentation models of the awareness-style notch content, shared
// by the workspace stages and the notch shell's awareness surfaces.

#include "Overbrow/Awareness/AwarenessHeldRequest.h"
#include "Overbrow/Awareness/NotchAwarenessWiring.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace overbrow {

namespace NotchAwarenessGeometry {
inline constexpr double minNotchHeight = 32;
inline constexpr double sideInset = 12;
inline constexpr double bottomInset = 10;
inline constexpr double maxPeekHeight = 420;
double notchBand(double notchHeight);
std::optional<double> peekHeight(std::optional<double> measured, double notchHeight);
// The floor (the awareness preset's open height) wins over a smaller cap.
std::optional<double> openHeight(std::optional<double> measured, double notchHeight, double cap);
} // namespace NotchAwarenessGeometry

// The preference through which stage views report their height: default 0, the largest of
// several reports wins.
namespace NotchPeekHeightKey {
inline constexpr double defaultValue = 0;
inline double reduce(double value, double next) {
    return value > next ? value : next;
}
} // namespace NotchPeekHeightKey

// The closed notch's count of items that need the user.
struct NotchAwarenessClosedModel {
    int badgeCount = 0;
    bool showsCount() const { return badgeCount > 0; }
    // "99+" above 99, none below 1.
    std::optional<QString> countText() const;
    // "Tarnwick", or "Tarnwick, 3 need you" with the count uncapped.
    QString accessibilityLabel() const;
    bool operator==(const NotchAwarenessClosedModel &) const = default;
};

// What the awareness peek shows: the first held request with how many wait behind it, or a
// one-line status.
struct NotchAwarenessPeekContent {
    struct Approval {
        AwarenessHeldRequest held;
        int moreWaiting = 0;
        bool operator==(const Approval &) const = default;
    };
    std::variant<Approval, QString> value;

    static NotchAwarenessPeekContent choose(const std::vector<AwarenessHeldRequest> &held,
                                            const QString &statusLabel);
    bool usesApprovalCard() const { return std::holds_alternative<Approval>(value); }
    bool operator==(const NotchAwarenessPeekContent &) const = default;
};

namespace AwarenessCopy {
const QString &secondApprovalNeeded();
const QString &waitingDistinctReviewer();
const QString &armedLine(AwarenessArmedState state);
QString moreWaiting(int count);
} // namespace AwarenessCopy

} // namespace overbrow
