#pragma once

// The orb's vocabulary: its three moods with their breathing constants, its palettes, and the
// pure time functions that give every frame. A frame depends only on the wall clock and the
// mood, so every orb on screen breathes in step and no animation state is kept.

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace overbrow {

enum class OrbMood { idle, active, alert };

namespace OrbMoods {
inline constexpr std::array<OrbMood, 3> allCases{OrbMood::idle, OrbMood::active, OrbMood::alert};
double breathPeriod(OrbMood mood);   // seconds
float breathAmplitude(OrbMood mood); // a fraction of the size
double brightness(OrbMood mood);
double glowStrength(OrbMood mood);
// Alert while anything waits, active while anything runs, idle otherwise.
OrbMood mood(long long runningCount, long long pendingCount);
} // namespace OrbMoods

struct OrbPalette {
    QString name;
    QColor core;
    QColor glow;
    QColor glint;

    // The palette of the product's own mark, the one every orb here is drawn in.
    static const OrbPalette &signature();
    static const OrbPalette &defaultPalette() { return signature(); }
    static const OrbPalette &plain(); // the palette named "default"
    static const OrbPalette &rose();
    static const OrbPalette &tide();
    static const OrbPalette &ember();
    static const OrbPalette &frost();
    static const OrbPalette &moss();
    static const OrbPalette &violet();
    // default, signature, rose, tide, ember, frost, moss, violet.
    static const std::vector<OrbPalette> &all();

    bool operator==(const OrbPalette &) const = default;
};

namespace OrbAnimation {
inline constexpr double beaconPeriod = 2.5;
inline constexpr double burstPeriod = 2.8; // the glint's cycle, seconds
inline constexpr double timelineFPS = 30;  // the most frames a second an animated orb asks for
namespace OrbThrottle {
inline constexpr double maxFPS = 60;
inline constexpr double idleFPS = 30;
inline constexpr double musicFPS = 24;
inline constexpr double reducedFPS = 15;
} // namespace OrbThrottle
} // namespace OrbAnimation

struct OrbFrame {
    float scale = 1;  // a factor
    double glow = 0;  // strength of the halo and the drop shadow
    double glint = 0; // strength of the specular highlight
    bool operator==(const OrbFrame &) const = default;
};

namespace OrbPose {
// Seconds since 1 January 2001 00:00:00 UTC, the clock the time functions read.
double referenceSeconds(const QDateTime &date);
// 0 at each multiple of the period, 1 at half of it; 0 for a period of 0 or less.
double breath01(double t, double period);
// s⁸ of the positive half of a 2.8-second sine: a short flare peaking at 0.7 s of each cycle.
double burstEnvelope(double t);
OrbFrame frame(double t, OrbMood mood);
inline OrbFrame frame(const QDateTime &date, OrbMood mood) {
    return frame(referenceSeconds(date), mood);
}
OrbFrame staticFrame(OrbMood mood);
// The swelling a level gives: 1 without a level (or a negative or NaN one), else
// 1 + 0.15 × min(level, 1).
double levelBoost(std::optional<double> level);
} // namespace OrbPose

// One orb's observable state.
class OrbModel : public QObject {
    Q_OBJECT
public:
    OrbModel(OrbMood mood, bool reduceMotion, QObject *parent = nullptr);

    OrbMood mood() const { return mood_; }
    void setMood(OrbMood mood);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    // Still when the model or the environment asks to reduce motion.
    bool rendersStatically(bool environmentReduceMotion) const {
        return reduceMotion_ || environmentReduceMotion;
    }

signals:
    // Emitted after the mood changed, with the new mood.
    void moodChanged(overbrow::OrbMood mood);
    // Emitted after the reduce-motion flag changed, with the new flag.
    void reduceMotionChanged(bool on);

private:
    OrbMood mood_;
    bool reduceMotion_;
};

} // namespace overbrow
