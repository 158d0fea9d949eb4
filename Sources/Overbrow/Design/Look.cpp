/*
 * Supplies the shell's colours, fonts and animation timings as shared tokens. The fixed colours
 * and the motion tokens are local statics, built on first use and handed out by constant
 * reference. Font requests pass through token, which makes sure registration has been tried before
 * resolvedFont chooses between a Geist face and the application's font. An Animation only
 * describes timing; apply writes it into a Qt animation, and withDelay also puts the waiting time
 * in front.
 */
#include "Overbrow/Design/Look.h"

#include "Overbrow/Design/Appearance.h"
#include "Overbrow/Design/FontRegistration.h"

#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <cmath>

namespace overbrow::Look {

namespace {

QColor rgb(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(r, g, b, a);
}

QColor inkAt(double opacity) {
    return rgb(0.11, 0.118, 0.071, opacity);
}

// The primary text colour at an opacity: the tint that shows over dark surfaces.
QColor lightAt(double opacity) {
    // This constructor takes alpha as 0 to 255, so the opacity is scaled and rounded: 0.06 gives
    // 15.3 and becomes 15, 0.14 gives 35.7 and becomes 36.
    return QColor(244, 245, 247, int(std::lround(opacity * 255)));
}

// Fonts are sized in pixels; fractional sizes round to the nearest pixel.
void setSize(QFont &font, qreal size) {
    // Qt does not accept a pixel size of zero or less, so tiny sizes are raised to 1: 0.3 rounds
    // to 0 and ends as 1, while 12.5 becomes 13.
    font.setPixelSize(std::max(1, int(std::lround(size))));
}

struct Face {
    const char *postScript;
    const char *family;
    QFont::Weight weight;
};

// Maps a requested weight to one of the five faces. Weights are compared exactly, so one that is
// not named here, such as Light, gets the regular face. The returned weight is that of the face,
// which may differ from the one asked for.
Face faceFor(FontFamily family, QFont::Weight weight) {
    if (family == FontFamily::geist) {
        if (weight == QFont::Medium)
            return {FontRegistration::PostScript::geistMedium, "Geist", QFont::Medium};
        // There is no bold file, so Bold shares the semi-bold face and comes back as DemiBold.
        if (weight == QFont::DemiBold || weight == QFont::Bold)
            return {FontRegistration::PostScript::geistSemiBold, "Geist", QFont::DemiBold};
        return {FontRegistration::PostScript::geistRegular, "Geist", QFont::Normal};
    }
    if (weight == QFont::Medium)
        return {FontRegistration::PostScript::geistMonoMedium, "Geist Mono", QFont::Medium};
    // The mono family has two faces only; DemiBold and Bold also end here as regular.
    return {FontRegistration::PostScript::geistMonoRegular, "Geist Mono", QFont::Normal};
}

// Registration is asked for on every call because a call made before the application object exists
// leaves the attempt open. Once the attempt is made, this costs only a lock and a flag check.
QFont token(FontFamily family, qreal size, QFont::Weight weight) {
    auto &registration = FontRegistration::shared();
    registration.registerIfNeeded();
    return resolvedFont(registration.didRegister(), family, size, weight);
}

// A cubic timing curve from (0, 0) to (1, 1) with the two control points.
QEasingCurve cubic(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

QEasingCurve easeOut() {
    return cubic({0, 0}, {0.58, 1});
}

// A critically damped spring, x(t) = 1 - (1 + w t) e^(-w t) with w = 2 pi / response, reaches
// a thousandth of its distance at w t = kSettle; the curve runs that stretch in [0, 1] and is
// scaled so that it ends exactly at 1.
constexpr double kSettle = 9.2334;

// Passed to Qt as a plain easing function. It rises without overshoot and covers most of the way
// early: at progress 0.5, x is 4.617 and the result is about 0.945. Returning 1 at the end avoids
// any rounding error in the final value.
double criticallyDamped(qreal progress) {
    if (progress >= 1)
        return 1;
    // About 0.999, the height the unscaled curve reaches at kSettle; dividing by it stretches the
    // end to 1.
    const double end = 1 - (1 + kSettle) * std::exp(-kSettle);
    const double x = kSettle * progress;
    return (1 - (1 + x) * std::exp(-x)) / end;
}

Animation curveAnimation(QEasingCurve easing, double duration, double delay = 0) {
    Animation animation;
    animation.kind = Animation::Kind::curve;
    animation.easing = std::move(easing);
    animation.duration = duration;
    animation.delay = delay;
    return animation;
}

// The easing function takes nothing but progress, so every spring has the same shape and the
// response acts through the duration alone.
Animation springAnimation(double response) {
    Animation animation;
    animation.kind = Animation::Kind::spring;
    animation.easing.setCustomType(&criticallyDamped);
    animation.response = response;
    animation.dampingFraction = 1;
    animation.blendDuration = 0;
    // Solves w t = kSettle for t with w = 2 pi / response. A response of 0.38 gives about 0.558
    // seconds, roughly 1.47 times the response.
    animation.duration = response * kSettle / (2 * M_PI);
    return animation;
}

} // namespace

const QColor &ink() {
    static const QColor c = inkAt(1);
    return c;
}
const QColor &inkSecondary() {
    static const QColor c = inkAt(0.64);
    return c;
}
const QColor &inkTertiary() {
    static const QColor c = inkAt(0.45);
    return c;
}
const QColor &hairline() {
    static const QColor c = inkAt(0.09);
    return c;
}
// Both variants are built on the first call, whichever is asked for, so the returned reference
// stays valid when the caller later switches between light and dark.
const QColor &well(bool dark) {
    static const QColor light = inkAt(0.045), over = lightAt(0.06);
    return dark ? over : light;
}
const QColor &pill(bool dark) {
    static const QColor light = inkAt(0.06), over = lightAt(0.09);
    return dark ? over : light;
}
const QColor &pillHover(bool dark) {
    static const QColor light = inkAt(0.1), over = lightAt(0.14);
    return dark ? over : light;
}
const QColor &accent() {
    static const QColor c = rgb(0.227, 0.376, 0.71);
    return c;
}
const QColor &glacier() {
    static const QColor c = rgb(0.5, 0.7, 0.96);
    return c;
}
const QColor &ground() {
    static const QColor c = rgb(0.043, 0.051, 0.075);
    return c;
}
// Shares the ink colour itself, so a change to ink changes this too.
const QColor &onPrimary() {
    return ink();
}
const QColor &done() {
    static const QColor c = rgb(0.098, 0.447, 0.251);
    return c;
}
const QColor &doneFill() {
    static const QColor c = rgb(0.239, 0.702, 0.435);
    return c;
}
const QColor &stop() {
    static const QColor c = rgb(0.71, 0.208, 0.153);
    return c;
}
const QColor &stopFill() {
    static const QColor c = rgb(0.91, 0.322, 0.2);
    return c;
}
const QColor &wait() {
    static const QColor c = rgb(0.565, 0.337, 0.035);
    return c;
}
const QColor &waitFill() {
    static const QColor c = rgb(0.95, 0.72, 0.25);
    return c;
}
const QColor &textPrimary() {
    static const QColor c = QColor(244, 245, 247);
    return c;
}
const QColor &textSecondary() {
    static const QColor c = QColor(158, 158, 158);
    return c;
}
const QColor &textTertiary() {
    static const QColor c = QColor(140, 140, 140);
    return c;
}

QColor backdrop(bool dark) {
    return dark ? ink() : QColor(Qt::white);
}
QColor backdrop(const QPalette &palette) {
    return backdrop(Appearance::isDark(palette));
}
QColor backdrop() {
    return backdrop(Appearance::isDark());
}

QString postScriptName(FontFamily family, QFont::Weight weight) {
    return QString::fromLatin1(faceFor(family, weight).postScript);
}

QFont resolvedFont(bool registered, FontFamily family, qreal size, QFont::Weight weight) {
    if (registered) {
        // Family and weight both come from the face, so a request for Bold sets DemiBold, a weight
        // that a registered file carries.
        const Face face = faceFor(family, weight);
        QFont font(QString::fromLatin1(face.family));
        font.setWeight(face.weight);
        font.setStyle(QFont::StyleNormal);
        setSize(font, size);
        return font;
    }
    // The family argument plays no part here, so a mono request gets the proportional font as
    // well. The weight stays as requested, without the mapping to faces.
    QFont font; // the application's (system) font, in its proportional design
    font.setWeight(weight);
    setSize(font, size);
    return font;
}

QFont sans(qreal size, QFont::Weight weight) {
    return token(FontFamily::geist, size, weight);
}
QFont mono(qreal size, QFont::Weight weight) {
    return token(FontFamily::geistMono, size, weight);
}

// Rounds instead of truncating, so a spring of 0.5878 seconds lasts 588 ms, not 587.
int Animation::durationMs() const {
    return int(std::lround(duration * 1000));
}
int Animation::delayMs() const {
    return int(std::lround(delay * 1000));
}

void Animation::apply(QVariantAnimation &animation) const {
    animation.setDuration(durationMs());
    animation.setEasingCurve(easing);
}

// Callers must start the returned object, not the animation they passed in, or the delay is lost.
QAbstractAnimation *Animation::withDelay(QVariantAnimation *animation, QObject *parent) const {
    apply(*animation);
    // Without a delay no group is made and the parent is not used; the animation keeps the owner
    // it had.
    if (delayMs() <= 0)
        return animation;
    auto *group = new QSequentialAnimationGroup(parent);
    group->addPause(delayMs());
    // The group takes ownership of the animation, so deleting the group deletes it too.
    group->addAnimation(animation);
    return group;
}

bool Animation::operator==(const Animation &other) const {
    return kind == other.kind && easing == other.easing && duration == other.duration &&
           delay == other.delay && response == other.response &&
           dampingFraction == other.dampingFraction && blendDuration == other.blendDuration;
}

namespace Motion {

const Animation &reduced() {
    static const Animation a = curveAnimation(easeOut(), 0.15);
    return a;
}
const Animation &contentIn() {
    // The 0.06 makes withDelay place a 60 ms pause before the 320 ms movement, 380 ms in all.
    static const Animation a = curveAnimation(cubic({0.16, 1}, {0.3, 1}), 0.32, 0.06);
    return a;
}
const Animation &contentOut() {
    static const Animation a = curveAnimation(cubic({0.7, 0}, {0.84, 0}), 0.15);
    return a;
}
const Animation &hover() {
    static const Animation a = curveAnimation(easeOut(), 0.12);
    return a;
}
const Animation &press() {
    static const Animation a = curveAnimation(easeOut(), 0.12);
    return a;
}
const Animation &state() {
    static const Animation a = springAnimation(0.38);
    return a;
}

// The position in this table is the index from notchSizeIndex, so a new size needs an entry here
// and in the array of spring below. The three responses last about 441, 529 and 588 ms.
double springResponse(NotchSize size) {
    static constexpr double responses[] = {0.3, 0.36, 0.4};
    return responses[notchSizeIndex(size)];
}

const Animation &spring(NotchSize size) {
    // Must keep the order of notchSizeIndex, since the lookup below goes by position.
    static const Animation springs[] = {springAnimation(springResponse(NotchSize::closed)),
                                        springAnimation(springResponse(NotchSize::peek)),
                                        springAnimation(springResponse(NotchSize::open))};
    return springs[notchSizeIndex(size)];
}

} // namespace Motion

} // namespace overbrow::Look

namespace overbrow::FocusedTour {

const QColor &actionCardFill() {
    // Opaque, as no alpha is given.
    static const QColor c = QColor(17, 18, 22);
    return c;
}

} // namespace overbrow::FocusedTour
