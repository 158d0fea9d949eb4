/*
 * Turns a light colour value into its dark counterpart and hands out whichever of the two suits
 * the current palette. A value found in the table of fixed pairs is swapped directly; any other
 * goes to hue, saturation and lightness, has the last two adjusted, and is converted back. Results
 * are not cached, so a caller that asks again after an appearance change gets the new colour.
 */
#include "Overbrow/Work/WorkColor.h"

#include "Overbrow/Design/Appearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace overbrow {

namespace {

// Light surfaces whose dark form is chosen by hand rather than by the curve.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 7> darkSurfaces{{
    {0xFDFBF7, 0x1C1A18},
    {0xFAF8F4, 0x211F1C},
    {0xF0ECE5, 0x151412},
    {0xFFFFFF, 0x272421},
    {0xFFFAF3, 0x2D2926},
    {0xFFF9F1, 0x2A231D},
    {0xE8E1D7, 0x393430},
}};

// The x values must rise strictly: curveLightness searches them in order and divides by the gap
// between neighbours.
struct CurvePoint {
    double x;
    double y;
};

// Lightness of the light colour to lightness of the dark colour.
constexpr std::array<CurvePoint, 12> curve{{
    {0.0, 0.95},
    {0.15, 0.93},
    {0.35, 0.78},
    {0.5, 0.66},
    {0.6, 0.57},
    {0.7, 0.44},
    {0.82, 0.29},
    {0.9, 0.22},
    {0.925, 0.125},
    {0.965, 0.115},
    {0.99, 0.095},
    {1.0, 0.145},
}};

// Interpolates linearly between the two points around l. For l = 0.55 these are (0.5, 0.66) and
// (0.6, 0.57), which gives 0.615. The search starts at 1 so that a previous point exists even for
// l = 0.
double curveLightness(double l) {
    for (std::size_t i = 1; i < curve.size(); ++i) {
        if (curve[i].x >= l) {
            const auto &a = curve[i - 1];
            const auto &b = curve[i];
            return (l - a.x) * (b.y - a.y) / (b.x - a.x) + a.y;
        }
    }
    return curve.back().y;
}

int channel(double v) {
    v = std::clamp(v, 0.0, 1.0) * 255.0;
    return static_cast<int>(std::round(v)); // std::round rounds halves away from zero
}

} // namespace

std::uint32_t WorkColor::darkened(std::uint32_t v) {
    for (const auto &[light, dark] : darkSurfaces) {
        if (light == v)
            return dark;
    }
    const double r = ((v >> 16) & 0xFF) / 255.0;
    const double g = ((v >> 8) & 0xFF) / 255.0;
    const double b = (v & 0xFF) / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double c = mx - mn;
    const double l = (mn + mx) * 0.5;
    double h = 0;
    double s = 0;
    bool vivid = false;
    if (c != 0) {
        // A grey has c = 0 and skips this block, which keeps both divisions by c away from zero
        // and leaves hue and saturation at 0.
        s = c / (1 - std::fabs(2 * l - 1));
        if (!(s < 1))
            s = 1;
        if (mx == r)
            h = std::fmod((g - b) / c, 6.0);
        else if (mx == g)
            h = (b - r) / c + 2;
        else
            h = (r - g) / c + 4;
        // std::fmod keeps the sign of its first argument, so a red with more blue than green comes
        // out negative: -0.5 becomes 5.5.
        if (h < 0)
            h += 6;
        vivid = l > 0.35 && l < 0.65 && s > 0.2 && c > 0.15;
    }
    double l2;
    double s2;
    // Orange 0xE95B38 has lightness 0.567 and saturation 0.80, so it counts as vivid: lightness
    // rises to 0.647, saturation stays, and the result is 0xED795D.
    if (vivid) {
        l2 = (l + 0.08 < 0.68) ? l + 0.08 : 0.68;
        s2 = s;
    } else {
        l2 = curveLightness(l);
        s2 = l > 0.8 ? std::min(s, 0.18) : 0.6 * s;
    }
    const double cc = (1 - std::fabs(2 * l2 - 1)) * s2;
    const double x = cc * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = l2 - cc / 2;
    // The whole part of the hue picks one of six sectors, which decides the channels that get the
    // larger and the middle share. The cap keeps the sector in range should the hue reach 6.
    int k = static_cast<int>(h);
    if (k > 5)
        k = 5;
    double r1 = 0, g1 = 0, b1 = 0;
    switch (k) {
    case 0:
        r1 = cc, g1 = x;
        break;
    case 1:
        r1 = x, g1 = cc;
        break;
    case 2:
        g1 = cc, b1 = x;
        break;
    case 3:
        g1 = x, b1 = cc;
        break;
    case 4:
        r1 = x, b1 = cc;
        break;
    default:
        r1 = cc, b1 = x;
        break;
    }
    return (static_cast<std::uint32_t>(channel(r1 + m)) << 16) |
           (static_cast<std::uint32_t>(channel(g1 + m)) << 8) |
           static_cast<std::uint32_t>(channel(b1 + m));
}

WorkDynamicColor WorkColor::dynamic(std::uint32_t light) {
    return WorkDynamicColor(light);
}

bool WorkColor::isDark(const QPalette &palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

bool WorkColor::isDarkAppearance() {
    return isDark(QGuiApplication::palette());
}

std::uint32_t WorkDynamicColor::dark() const {
    return WorkColor::darkened(light_);
}

QColor WorkDynamicColor::resolved(bool dark) const {
    const std::uint32_t v = dark ? WorkColor::darkened(light_) : light_;
    return QColor::fromRgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

QColor WorkDynamicColor::current() const {
    return resolved(WorkColor::isDarkAppearance());
}

} // namespace overbrow
