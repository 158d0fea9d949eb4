#pragma once

// The notch's design tokens: colours, radii, spacings, the two font tokens, the window
// backdrop, the shadow padding and the motion curves. Every token is immutable; colours and
// animations are made once, on first use, and shared. Sizes are in points, which are pixels at
// scale 1.

#include "Overbrow/Design/NotchSize.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QPalette>
#include <QSizeF>
#include <QString>

class QAbstractAnimation;
class QObject;
class QVariantAnimation;

namespace overbrow::Look {

// Colours.
const QColor &ink();
const QColor &inkSecondary();
const QColor &inkTertiary();
const QColor &hairline();
// The fills of wells, capsules and capsules under the pointer: ink at 4.5, 6 and 10 % over the
// light backdrop. Ink does not show over a dark surface, so there (`dark`) they are the primary
// text colour at 6, 9 and 14 %.
const QColor &well(bool dark = false);
const QColor &pill(bool dark = false);
const QColor &pillHover(bool dark = false);
const QColor &accent();
const QColor &glacier();
const QColor &ground();
const QColor &onPrimary();
const QColor &done();
const QColor &doneFill();
const QColor &stop();
const QColor &stopFill();
const QColor &wait();
const QColor &waitFill();
const QColor &textPrimary();
const QColor &textSecondary();
const QColor &textTertiary();

// The window backdrop follows the appearance: white in the light appearance, the ink colour
// in every other one. Without a palette it asks the application's palette.
QColor backdrop(const QPalette &palette);
QColor backdrop();
QColor backdrop(bool dark);

// Radii.
inline constexpr qreal radiusCard = 12;
inline constexpr qreal radiusChip = 8;
inline constexpr qreal radiusSlab = 18;
inline constexpr qreal radiusPanel = 14;

// Spacings.
inline constexpr qreal space1 = 4;
inline constexpr qreal space2 = 8;
inline constexpr qreal space3 = 12;
inline constexpr qreal space4 = 16;
inline constexpr qreal space5 = 24;
inline constexpr qreal space6 = 32;
inline constexpr qreal gap = 8;
inline constexpr qreal pageGap = 20;
inline constexpr qreal pageTop = 24;
inline constexpr qreal pageBottom = 32;
inline constexpr qreal gutter = 32;

// Room kept around the notch shape for its shadows; the legacy notch size preset uses the
// same value.
inline constexpr QSizeF shadowPadding{40, 28};

enum class FontFamily { geist, geistMono };

// The Geist face for the weight once the shipped fonts are registered (the first call
// registers them), else the system font at that size and weight. Medium gives the medium face;
// semibold and bold give the semibold face; every other weight the regular face.
QFont sans(qreal size, QFont::Weight weight = QFont::Normal);
// The same for Geist Mono: medium gives the medium face, every other weight the regular one.
// Without the shipped fonts it also falls back to the proportional system font.
QFont mono(qreal size, QFont::Weight weight = QFont::Normal);

// "Geist-Regular", "Geist-Medium", "Geist-SemiBold", "GeistMono-Regular" or
// "GeistMono-Medium": the face that the font tokens ask for.
QString postScriptName(FontFamily family, QFont::Weight weight);

// With registered true the custom face of postScriptName(family, weight) at size; with
// registered false the system font at size and weight.
QFont resolvedFont(bool registered, FontFamily family, qreal size, QFont::Weight weight);

// One animation token: either a timing curve run for a fixed duration (after an optional
// delay), or a spring. Springs are critically damped here (damping fraction 1), so they
// never overshoot; their curve rises like the spring and their duration is the time the
// spring takes to settle within a thousandth of its distance.
struct Animation {
    enum class Kind { curve, spring };

    Kind kind = Kind::curve;
    QEasingCurve easing;
    double duration = 0; // seconds
    double delay = 0;    // seconds
    // Spring parameters (zero for curves).
    double response = 0;
    double dampingFraction = 0;
    double blendDuration = 0;

    int durationMs() const;
    int delayMs() const;
    // Sets the animation's duration and curve (not its delay).
    void apply(QVariantAnimation &animation) const;
    // The animation itself when there is no delay; otherwise a sequential group, owned by
    // parent, that waits for the delay and then runs the animation (which it takes over).
    QAbstractAnimation *withDelay(QVariantAnimation *animation, QObject *parent) const;

    bool operator==(const Animation &other) const;
};

namespace Motion {

// Ease-out, 0.15 s: every panel and stage animation while the system asks to reduce motion.
const Animation &reduced();
// Cubic (0.16, 1), (0.3, 1), 0.32 s, after 0.06 s: content appearing.
const Animation &contentIn();
// Cubic (0.7, 0), (0.84, 0), 0.15 s: content leaving.
const Animation &contentOut();
inline constexpr double contentScaleOut = 0.965;
inline constexpr qreal contentBlurOut = 8;
// Ease-out, 0.12 s.
const Animation &hover();
const Animation &press();
// Spring, response 0.38 s, damping fraction 1: state changes of the panel.
const Animation &state();
// Spring with springResponse(size), damping fraction 1: size changes of the notch.
const Animation &spring(NotchSize size);
// 0.3 closed, 0.36 peek, 0.4 open.
double springResponse(NotchSize size);

} // namespace Motion

} // namespace overbrow::Look

namespace overbrow {

// Layout and timing tokens of the focused-session page.
namespace FocusedTour {
inline constexpr qreal headerHeight = 54;
inline constexpr qreal sideInset = 24;
inline constexpr qreal markSize = 30;
inline constexpr qreal markRadius = 8;
inline constexpr qreal iconTextGap = 12;
inline constexpr qreal titleSize = 14.5;
inline constexpr qreal metaSize = 11;
inline constexpr qreal elapsedSize = 12;
inline constexpr qreal actionCardRadius = 16;
const QColor &actionCardFill();
inline constexpr qreal actionCardGap = 12;
inline constexpr double staggerDelay = 0.07;
inline constexpr double staggerRowDuration = 0.32;
inline constexpr qreal operationCardOffset = 10;
inline constexpr double operationCardDuration = 0.52;
inline constexpr double steeringEditorDuration = 0.42;
inline constexpr double replayStepDelay = 0.7;
} // namespace FocusedTour

} // namespace overbrow
