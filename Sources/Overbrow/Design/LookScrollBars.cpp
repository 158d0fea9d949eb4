#include "Overbrow/Design/LookScrollBars.h"

namespace overbrow::LookScrollBars {

QString thinVertical(const QColor &handle) {
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; "
               "min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
               "{ background: none; }")
        .arg(handle.alpha() == 255 ? handle.name() : handle.name(QColor::HexArgb));
}

} // namespace overbrow::LookScrollBars
