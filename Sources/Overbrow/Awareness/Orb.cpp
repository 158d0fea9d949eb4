/*
 * Derives an orb's mood from work counts, and its animation frame from that mood and a time. The
 * frame functions keep no state: the same time and mood give the same frame. The palettes are
 * shared constants built on first use, and the model holds a mood and a reduced-motion flag,
 * signalling when either changes.
 */
#include "Overbrow/Awareness/Orb.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace overbrow {

namespace OrbMoods {

double breathPeriod(OrbMood mood) {
    switch (mood) {
    case OrbMood::idle:
        return 2.5;
    case OrbMood::active:
        return 1.4;
    case OrbMood::alert:
        return 1.0;
    }
    // Reached with a value outside the cases above, which is then treated as idle; the three
    // functions below do the same.
    return 2.5;
}

float breathAmplitude(OrbMood mood) {
    switch (mood) {
    case OrbMood::idle:
        return 0.03f;
    case OrbMood::active:
        return 0.045f;
    case OrbMood::alert:
        return 0.06f;
    }
    return 0.03f;
}

double brightness(OrbMood mood) {
    switch (mood) {
    case OrbMood::idle:
        return 0.85;
    case OrbMood::active:
        return 1.0;
    case OrbMood::alert:
        return 1.15;
    }
    return 0.85;
}

double glowStrength(OrbMood mood) {
    switch (mood) {
    case OrbMood::idle:
        return 0.5;
    case OrbMood::active:
        return 0.75;
    case OrbMood::alert:
        return 0.95;
    }
    return 0.5;
}

OrbMood mood(long long runningCount, long long pendingCount) {
    // Waiting work outranks running work: 1 pending and 5 running give alert. Negative counts act
    // like zero.
    if (pendingCount > 0)
        return OrbMood::alert;
    if (runningCount > 0)
        return OrbMood::active;
    return OrbMood::idle;
}

} // namespace OrbMoods

namespace {

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b), 1);
}

} // namespace

const OrbPalette &OrbPalette::signature() {
    static const OrbPalette palette{QStringLiteral("signature"), rgb(0.071, 0.235, 0.455),
                                    rgb(0.5, 0.7, 0.96), rgb(0.93, 0.97, 1)};
    return palette;
}

const OrbPalette &OrbPalette::plain() {
    // The one palette whose text, "default", differs from its method's name.
    static const OrbPalette palette{QStringLiteral("default"), rgb(0.2, 0.24, 0.3),
                                    rgb(0.62, 0.7, 0.8), rgb(0.92, 0.94, 0.97)};
    return palette;
}

const OrbPalette &OrbPalette::rose() {
    static const OrbPalette palette{QStringLiteral("rose"), rgb(0.55, 0.15, 0.3),
                                    rgb(0.95, 0.55, 0.7), rgb(1, 0.93, 0.95)};
    return palette;
}

const OrbPalette &OrbPalette::tide() {
    static const OrbPalette palette{QStringLiteral("tide"), rgb(0.05, 0.35, 0.4),
                                    rgb(0.4, 0.85, 0.85), rgb(0.9, 0.99, 0.98)};
    return palette;
}

const OrbPalette &OrbPalette::ember() {
    static const OrbPalette palette{QStringLiteral("ember"), rgb(0.5, 0.2, 0.05),
                                    rgb(0.95, 0.55, 0.25), rgb(1, 0.93, 0.85)};
    return palette;
}

const OrbPalette &OrbPalette::frost() {
    static const OrbPalette palette{QStringLiteral("frost"), rgb(0.35, 0.5, 0.65),
                                    rgb(0.75, 0.88, 1), rgb(0.97, 0.99, 1)};
    return palette;
}

const OrbPalette &OrbPalette::moss() {
    static const OrbPalette palette{QStringLiteral("moss"), rgb(0.12, 0.3, 0.16),
                                    rgb(0.239, 0.702, 0.435), rgb(0.92, 0.98, 0.93)};
    return palette;
}

const OrbPalette &OrbPalette::violet() {
    static const OrbPalette palette{QStringLiteral("violet"), rgb(0.28, 0.15, 0.45),
                                    rgb(0.65, 0.5, 0.95), rgb(0.96, 0.93, 1)};
    return palette;
}

const std::vector<OrbPalette> &OrbPalette::all() {
    // The list holds copies, so an element's address is not the one that rose() or its like
    // returns. Compare palettes by content, not by pointer.
    static const std::vector<OrbPalette> list{plain(), signature(), rose(), tide(),
                                              ember(), frost(),     moss(), violet()};
    return list;
}

namespace OrbPose {

namespace {
constexpr double kTwoPi = 6.283185307179586;
// 1 January 2001 00:00:00 UTC in seconds since the Unix epoch.
constexpr double kReferenceEpoch = 978307200;
} // namespace

double referenceSeconds(const QDateTime &date) {
    // Divided as a double, so fractions of a second survive: 978307201500 ms gives 1.5. Dates
    // before 2001 come out negative.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceEpoch;
}

double breath01(double t, double period) {
    // Written as a negation so that a NaN period is turned away along with zero and negative ones.
    if (!(period > 0))
        return 0;
    // Runs from 0 up to 1 at half the period and back: with a period of 2.5, t = 1.25 gives 0.5 +
    // 0.5 = 1. Taking the remainder first keeps the cosine's argument small however large t grows.
    return 0.5 - 0.5 * std::cos(kTwoPi * std::fmod(t, period) / period);
}

double burstEnvelope(double t) {
    double s =
        std::sin(kTwoPi * std::fmod(t, OrbAnimation::burstPeriod) / OrbAnimation::burstPeriod);
    // Flattens the negative half of the sine. The even power below would otherwise turn it into a
    // second burst in each period.
    if (!(s > 0))
        s = 0;
    // Three squarings give the eighth power, which narrows the peak: a sine of 1 stays 1, while
    // 0.5 falls to about 0.004. The peak comes a quarter of the way through the period.
    const double s2 = s * s;
    const double s4 = s2 * s2;
    return s4 * s4;
}

OrbFrame frame(double t, OrbMood mood) {
    // For alert, with its period of 1.0, t = 0.5 gives b = 1, a scale of 1.06 and a glow of 0.95;
    // at t = 0 they are 1 and 0.76. The burst follows the time alone, whatever the mood.
    const double b = breath01(t, OrbMoods::breathPeriod(mood));
    return {float(1 + OrbMoods::breathAmplitude(mood) * b),
            (0.8 + 0.2 * b) * OrbMoods::glowStrength(mood), 0.25 * burstEnvelope(t)};
}

OrbFrame staticFrame(OrbMood mood) {
    // Takes no time, so it stays still: scale at rest, no burst, and the glow that frame reaches
    // at the top of a breath.
    return {1, OrbMoods::glowStrength(mood), 0};
}

double levelBoost(std::optional<double> level) {
    // Without a usable level the factor is 1, which changes nothing in a product. A level of 0.5
    // gives 1.075, and 3 is capped to give 1.15.
    if (!level || std::isnan(*level) || *level < 0)
        return 1;
    return 1 + 0.15 * std::min(*level, 1.0);
}

} // namespace OrbPose

OrbModel::OrbModel(OrbMood mood, bool reduceMotion, QObject *parent)
    : QObject(parent), mood_(mood), reduceMotion_(reduceMotion) {}

void OrbModel::setMood(OrbMood mood) {
    if (mood == mood_)
        return;
    // Stored before the signal, so a slot that sets the same mood again returns at once instead of
    // looping.
    mood_ = mood;
    emit moodChanged(mood);
}

void OrbModel::setReduceMotion(bool on) {
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged(on);
}

} // namespace overbrow
