#pragma once

// The pose that an orb's owner gives it for assistive technologies: what the agents behind it
// are doing.

#include <QString>

#include <array>
#include <optional>

namespace overbrow {

enum class CreaturePose { idle, active, alert, listen };

namespace CreaturePoses {

inline constexpr std::array<CreaturePose, 4> allCases{CreaturePose::idle, CreaturePose::active,
                                                      CreaturePose::alert, CreaturePose::listen};

// "idle", "active", "alert" or "listen".
QString rawValue(CreaturePose pose);
// Exactly those four texts, case-sensitive; none for any other.
std::optional<CreaturePose> fromRawValue(const QString &text);
// Alert while anything waits; listening while the audio level is above 0.2; active while
// anything runs; idle otherwise.
CreaturePose choose(long long running, long long pending, std::optional<double> audio);

} // namespace CreaturePoses

} // namespace overbrow
