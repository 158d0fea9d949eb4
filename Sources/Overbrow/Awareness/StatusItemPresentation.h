#pragma once

// The pure rules of the awareness status item: its badge, its spoken label, when a new held
// request opens the popover by itself, which click opens the menu, and the popover's size.

#include <QIcon>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace overbrow::StatusItemPresentation {

inline constexpr double minPopoverHeight = 56;
inline constexpr double maxPopoverHeight = 640;
inline constexpr double popoverWidth = 380;
inline constexpr double initialPopoverHeight = 120;
inline constexpr int glyphSize = 18; // points

// Empty below 1, the count up to 99, "99+" above.
QString badgeTitle(std::int64_t count);
// "Tarnwick", or "Tarnwick, 1 needs you" / "Tarnwick, 3 need you" with the count uncapped.
QString accessibilityLabel(std::int64_t count);
// The label, followed by " (last observed)" when something needs the user.
QString toolTip(std::int64_t count);
QSet<QString> newRequestIDs(const QSet<QString> &previous, const QSet<QString> &current);
bool shouldAutoOpen(const QSet<QString> &newRequestIDs, const QSet<QString> &alreadyShown);
bool isContextClick(bool isRightMouseUp, bool controlHeld);
// None unless the measurement is a finite number above 1; otherwise clamped to 56…640.
std::optional<double> popoverHeight(double measured);

// The tray's image: the brand glyph in a square of `glyphSize` points, with the badge title
// drawn into its lower right corner (a tray item has no text of its own).
QIcon image(std::int64_t count);

} // namespace overbrow::StatusItemPresentation
