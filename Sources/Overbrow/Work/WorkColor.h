#pragma once

#include <QColor>

#include <cstdint>

namespace overbrow {

// One colour of the Work look: written once as its light sRGB value; the dark value is always
// derived from it, so no colour is stored twice.
class WorkDynamicColor {
public:
    constexpr explicit WorkDynamicColor(std::uint32_t light) : light_(light) {}

    constexpr std::uint32_t light() const { return light_; }
    std::uint32_t dark() const;
    // The colour for the given appearance.
    QColor resolved(bool dark) const;
    // The colour for the application's current appearance.
    QColor current() const;

    constexpr bool operator==(const WorkDynamicColor &) const = default;

private:
    std::uint32_t light_;
};

// The palette of the Work look.
namespace WorkColor {

WorkDynamicColor dynamic(std::uint32_t light);
// The dark counterpart of a light value: a fixed table for the paper surfaces, otherwise a
// lightness curve (or a small lift for vivid accents) that keeps the hue.
std::uint32_t darkened(std::uint32_t light);

// Whether a palette reads as the dark appearance. Qt 6.4 has no colour-scheme query, so the
// appearance is judged from the window colour of the palette.
bool isDark(const QPalette &palette);
// The application's appearance right now.
bool isDarkAppearance();

inline constexpr WorkDynamicColor card{0xFFFFFF};
inline constexpr WorkDynamicColor ink{0x27201D};
inline constexpr WorkDynamicColor body{0x62574E};
inline constexpr WorkDynamicColor muted{0x857A70};
inline constexpr WorkDynamicColor faint{0xA09389};
inline constexpr WorkDynamicColor surface{0xFDFBF7};
inline constexpr WorkDynamicColor sidebar{0xF0ECE5};
inline constexpr WorkDynamicColor details{0xFAF8F4};
inline constexpr WorkDynamicColor line{0xE8E1D7};
inline constexpr WorkDynamicColor orange{0xE95B38};
inline constexpr WorkDynamicColor accentText{0xB65437};
inline constexpr WorkDynamicColor attention{0xFFF3E9};
inline constexpr WorkDynamicColor attentionLine{0xF3DDCB};
inline constexpr WorkDynamicColor brown{0x302521};
inline constexpr WorkDynamicColor green{0x5F7F62};
inline constexpr WorkDynamicColor amber{0xA96A38};
inline constexpr WorkDynamicColor pill{0xEDF3EB};

} // namespace WorkColor

} // namespace overbrow
