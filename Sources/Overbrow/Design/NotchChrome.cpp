/*
 * Holds the look of the notch as functions of its size state, and the fixed surface colours. The
 * size-dependent functions switch over closed, peek and open and return plain values, while the
 * fixed colours and the hint text are built on first use and handed out by reference. The border
 * gradient takes its lower alpha from the size, so it changes together with that state.
 */
#include "Overbrow/Design/NotchChrome.h"

namespace overbrow::NotchChrome {

QColor Shadow::color() const {
    return QColor::fromRgbF(0, 0, 0, opacity);
}

// Closed differs from peek only in its first value, which is 0; the other three are equal, here
// and in dropShadow().
Shadow contactShadow(NotchSize size) {
    switch (size) {
    case NotchSize::closed:
        return {0, 2, 0, 2};
    case NotchSize::peek:
        return {0.35, 2, 0, 2};
    case NotchSize::open:
        return {0.35, 4, 0, 2};
    }
    // Reached only by a value outside the three named sizes.
    return {};
}

Shadow dropShadow(NotchSize size) {
    switch (size) {
    case NotchSize::closed:
        return {0, 12, 0, 6};
    case NotchSize::peek:
        return {0.5, 12, 0, 6};
    case NotchSize::open:
        return {0.5, 26, 0, 14};
    }
    return {};
}

double borderBottomAlpha(NotchSize size) {
    return size == NotchSize::closed ? 0 : borderBottomAlphaValue;
}

QLinearGradient borderGradient(NotchSize size) {
    QLinearGradient gradient(0, 0, 0, 1);
    // In object mode the coordinates run from 0 to 1 over the painted shape, so one gradient from
    // top to bottom fits any height.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, borderTopAlpha));
    // When closed the lower alpha is 0, so the border fades out fully towards the bottom.
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, borderBottomAlpha(size)));
    return gradient;
}

std::optional<double> stageHiddenOpacity(NotchSize size) {
    switch (size) {
    case NotchSize::closed:
        return 0.15;
    case NotchSize::peek:
        return 0.4;
    case NotchSize::open:
        // No value here is distinct from an opacity of 0, so callers must check before reading it.
        return std::nullopt;
    }
    return std::nullopt;
}

const QColor &fill() {
    static const QColor c(Qt::black);
    return c;
}

const QString &openHint() {
    static const QString text = QStringLiteral("Open the notch");
    return text;
}

} // namespace overbrow::NotchChrome

namespace overbrow::TarnwickSurfaces {

// Each use defines a function with its own static colour, made at the first call and valid until
// the program ends. The commas in a value are protected by its parentheses; a braced list would be
// split into several macro arguments.
#define OVERBROW_SURFACE(name, value)                                                              \
    const QColor &name() {                                                                         \
        static const QColor c = value;                                                             \
        return c;                                                                                  \
    }

OVERBROW_SURFACE(page, QColor(10, 10, 10))
OVERBROW_SURFACE(card, QColor(0, 0, 0))
OVERBROW_SURFACE(cardHairline, QColor::fromRgbF(1, 1, 1, 0.06))
OVERBROW_SURFACE(banner, QColor(14, 14, 14))
OVERBROW_SURFACE(slabSelected, QColor(25, 25, 25))
OVERBROW_SURFACE(slabSecondary, QColor(36, 36, 36))
OVERBROW_SURFACE(askBar, QColor(18, 18, 18))
OVERBROW_SURFACE(primaryButton, QColor(244, 245, 247))
OVERBROW_SURFACE(ghostPill, QColor(20, 20, 20))
OVERBROW_SURFACE(well, QColor(20, 20, 20))
OVERBROW_SURFACE(terminalSlab, QColor(11, 11, 12))
OVERBROW_SURFACE(statusGreen, QColor(147, 210, 159))

#undef OVERBROW_SURFACE

} // namespace overbrow::TarnwickSurfaces
