#pragma once

#include <QPalette>

namespace overbrow::Appearance {

// Qt has no colour-scheme query that every platform answers, so the appearance is read from
// the palette: dark when the window colour is darker than middle grey (the Work look judges
// the same way).
bool isDark(const QPalette &palette);
// The same for the application's palette.
bool isDark();

} // namespace overbrow::Appearance
