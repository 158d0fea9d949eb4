#pragma once

// How the notch shape itself is drawn for each size (fill, two shadows, border) and the
// layout constants of the open panel.

#include "Overbrow/Design/NotchSize.h"

#include <QColor>
#include <QLinearGradient>
#include <QString>

#include <optional>

namespace overbrow::NotchChrome {

// A black shadow at `opacity`, blurred by `radius`, offset by x and y (y grows downwards).
struct Shadow {
    double opacity = 0;
    qreal radius = 0;
    qreal x = 0;
    qreal y = 0;
    bool operator==(const Shadow &) const = default;
    QColor color() const;
};

// The tight contact shadow and the wide drop shadow, drawn in that order.
Shadow contactShadow(NotchSize size);
Shadow dropShadow(NotchSize size);

// The border's vertical gradient over the shape's bounding box: clear at the top, white at
// borderBottomAlpha(size) at the bottom.
QLinearGradient borderGradient(NotchSize size);
// 0 when closed, otherwise borderBottomAlpha.
double borderBottomAlpha(NotchSize size);
// The opacity of a hidden stage: 0.15 closed, 0.4 peek, none when open.
std::optional<double> stageHiddenOpacity(NotchSize size);

const QColor &fill(); // opaque black
inline constexpr double borderTopAlpha = 0;
inline constexpr double borderBottomAlphaValue = 0.09;
inline constexpr qreal borderLineWidth = 0.5;
inline constexpr qreal borderMiterLimit = 10;
inline constexpr qreal tabSlabRadius = 10;
inline constexpr qreal chipHeight = 29;
inline constexpr qreal chipSpacing = 2;
inline constexpr qreal openContentBaseHeight = 168;
inline constexpr qreal openHeaderHeight = 44;
inline constexpr qreal openTabRowHeight = 44;
inline constexpr qreal openFooterHeight = 24;
inline constexpr qreal openHairlineThickness = 0.5;
// Header, tab row and footer plus the three hairlines between them.
inline constexpr qreal openFixedContentHeight =
    openHeaderHeight + openTabRowHeight + openFooterHeight + 3 * openHairlineThickness;
inline constexpr double openHeightCapFraction = 0.7;
inline constexpr qreal openTabPillRadius = 10;
inline constexpr qreal openTabPillPaddingH = 16;
inline constexpr qreal openTabPillPaddingV = 8;
inline constexpr qreal openTabPillFont = 17;
inline constexpr qreal earIconFrame = 6;
// The accessibility hint of a closed strip, "Open the notch".
const QString &openHint();

// openContentBaseHeight plus the extra height.
constexpr qreal openContentHeight(qreal extraOpenHeight) {
    return openContentBaseHeight + extraOpenHeight;
}

} // namespace overbrow::NotchChrome

namespace overbrow::TarnwickSurfaces {

// The surface colours of the notch shell's pages, cards, slabs, bars and buttons.
const QColor &page();          // #0A0A0A
const QColor &card();          // #000000
const QColor &cardHairline();  // white at opacity 0.06
const QColor &banner();        // #0E0E0E
const QColor &slabSelected();  // #191919
const QColor &slabSecondary(); // #242424
const QColor &askBar();        // #121212
const QColor &primaryButton(); // #F4F5F7
const QColor &ghostPill();     // #141414
const QColor &well();          // #141414
const QColor &terminalSlab();  // #0B0B0C
const QColor &statusGreen();   // #93D29F

} // namespace overbrow::TarnwickSurfaces
