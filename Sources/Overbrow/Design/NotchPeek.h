#pragma once

// The peeks of the notch panel: what kind a peek is and one peek waiting in the panel's queue.
// The notch store and the hook intake read them too, so they live below both.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace overbrow {

enum class PeekKind { approval, event, hudVolume, hudCharging, hudLowBattery };

namespace PeekKinds {
inline constexpr std::array<PeekKind, 5> all{PeekKind::approval, PeekKind::event,
                                             PeekKind::hudVolume, PeekKind::hudCharging,
                                             PeekKind::hudLowBattery};
// "approval", "event", "volume", "charging", "low battery".
QString rawValue(PeekKind kind);
std::optional<PeekKind> fromRawValue(QStringView raw);
bool isHUDPeek(PeekKind kind);
} // namespace PeekKinds

struct QueuedPeek {
    PeekKind kind = PeekKind::event;
    // Waits for the user's decision and never expires by time.
    bool needsDecision = false;
    // Seconds on screen; none means the machine's default peek duration.
    std::optional<double> duration;

    bool operator==(const QueuedPeek &) const = default;
};

} // namespace overbrow
