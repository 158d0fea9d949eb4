#include "Overbrow/Design/Appearance.h"

#include <QGuiApplication>

namespace overbrow::Appearance {

bool isDark(const QPalette &palette) {
    return palette.color(QPalette::Window).lightnessF() <
           palette.color(QPalette::WindowText).lightnessF();
}

bool isDark() {
    return isDark(QGuiApplication::palette());
}

} // namespace overbrow::Appearance
