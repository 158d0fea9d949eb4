#pragma once

// Two small pieces for a voice affordance: whether push-to-talk could be offered (it never
// is: speech recognition is never started and no microphone is opened), and a voice level
// normalised to 0…1 with the pose scale it gives.

#include <QVariantMap>

#include <optional>
#include <string>

namespace overbrow {

namespace PushToTalk {

struct State {
    // The one state: unavailable, with the reason shown to the user.
    std::string unavailableReason;
    bool operator==(const State &) const = default;
};

// `info`: the application's information dictionary; this platform's executables carry none,
// so callers pass nothing.
State current(const std::optional<QVariantMap> &info);

} // namespace PushToTalk

namespace AudioLevel {
// NaN and anything below 0 give 0; anything above 1 gives 1.
double clamp(double level);
// 1 without a level, else 1 + 0.15 × the clamped level.
double poseScale(std::optional<double> level);
} // namespace AudioLevel

} // namespace overbrow
