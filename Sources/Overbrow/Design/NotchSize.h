#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace overbrow {

// The notch panel's size state. The design tokens that differ by size take it; the panel's
// state machine moves between its cases.
enum class NotchSize { closed, peek, open };

inline constexpr std::array<NotchSize, 3> allNotchSizes{NotchSize::closed, NotchSize::peek,
                                                        NotchSize::open};

// "closed", "peek", "open".
QString notchSizeName(NotchSize size);
std::optional<NotchSize> notchSizeFromName(QStringView name);

// The position of a size in allNotchSizes, for the three-entry tables of per-size tokens.
constexpr std::size_t notchSizeIndex(NotchSize size) {
    return static_cast<std::size_t>(size);
}

} // namespace overbrow
