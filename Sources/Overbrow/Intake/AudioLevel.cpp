/*
 * Gives the reason push-to-talk is unavailable, and limits a voice level before poseScale() turns
 * it into a scale.
 */
#include "Overbrow/Intake/AudioLevel.h"

#include "Overbrow/Foundation/Text.h"

#include <cmath>

namespace overbrow {

namespace PushToTalk {

namespace {
bool hasText(const QVariantMap &info, const QString &key) {
    // A missing key yields an invalid variant, so it fails the type test just as a non-string
    // value does.
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::QString && !Text::isBlank(value.toString());
}
} // namespace

State current(const std::optional<QVariantMap> &info) {
    const bool both = info &&
                      hasText(*info, QStringLiteral("NSSpeechRecognitionUsageDescription")) &&
                      hasText(*info, QStringLiteral("NSMicrophoneUsageDescription"));
    return State{both ? "Speech recognition is not started in this build"
                      : "Speech usage string is not in this executable"};
}

} // namespace PushToTalk

namespace AudioLevel {

double clamp(double level) {
    // NaN compares false with both bounds, so without its own test it would be returned unchanged.
    if (std::isnan(level) || level < 0)
        return 0;
    if (level > 1)
        return 1;
    return level;
}

double poseScale(std::optional<double> level) {
    if (!level)
        return 1;
    // A level of 0.5 gives 1.075; 3 is clamped and gives 1.15.
    return 1 + 0.15 * clamp(*level);
}

} // namespace AudioLevel

} // namespace overbrow
