/*
 * Reads the palette's window colour alone; a lightness of exactly 0.5 counts as light.
 */
#include "Overbrow/Design/Appearance.h"

#include <QGuiApplication>

namespace overbrow::Appearance {

bool isDark(const QPalette &palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

bool isDark() {
    return isDark(QGuiApplication::palette());
}

} // namespace overbrow::Appearance
