/*
 * Picks one pose from counts of running and waiting work and an audio level, and maps poses to
 * texts and back. Parsing runs the forward mapping over the list of cases, so each text is spelled
 * in one place.
 */
#include "Overbrow/Awareness/CreaturePose.h"

namespace overbrow::CreaturePoses {

QString rawValue(CreaturePose pose) {
    switch (pose) {
    case CreaturePose::idle:
        return QStringLiteral("idle");
    case CreaturePose::active:
        return QStringLiteral("active");
    case CreaturePose::alert:
        return QStringLiteral("alert");
    case CreaturePose::listen:
        return QStringLiteral("listen");
    }
    return {};
}

std::optional<CreaturePose> fromRawValue(const QString &text) {
    for (CreaturePose pose : allCases)
        if (rawValue(pose) == text)
            return pose;
    return std::nullopt;
}

CreaturePose choose(long long running, long long pending, std::optional<double> audio) {
    if (pending > 0)
        return CreaturePose::alert;
    // Strictly above: a level of exactly 0.2, or none, falls through to the running count.
    if (audio && *audio > 0.2)
        return CreaturePose::listen;
    if (running > 0)
        return CreaturePose::active;
    return CreaturePose::idle;
}

} // namespace overbrow::CreaturePoses
