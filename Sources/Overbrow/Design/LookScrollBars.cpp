/*
 * Builds the style sheets for thin scroll bars and puts them on a scroll area. The vertical and
 * horizontal sheets mirror each other and take the handle's colour as text from one shared helper.
 * A sheet is set on each bar itself, not on the area.
 */
#include "Overbrow/Design/LookScrollBars.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

namespace overbrow::LookScrollBars {

namespace {

// An opaque colour is written as #rrggbb. That form drops alpha, so a translucent one is written
// as #aarrggbb: white at alpha 56 becomes #38ffffff, and the sheet keeps it faint.
QString colourOf(const QColor &handle) {
    return handle.alpha() == 255 ? handle.name() : handle.name(QColor::HexArgb);
}

} // namespace

QString thinVertical(const QColor &handle) {
    return QStringLiteral(
               "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
               "QScrollBar::handle:vertical { background: %1; border-radius: 3px; "
               "min-height: 24px; }"
               "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
               "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
               "{ background: none; }")
        .arg(colourOf(handle));
}

QString thinHorizontal(const QColor &handle) {
    return QStringLiteral(
               "QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }"
               "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; "
               "min-width: 24px; }"
               "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
               "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal "
               "{ background: none; }")
        .arg(colourOf(handle));
}

QColor panelHandle() {
    return QColor(255, 255, 255, 56);
}

void onPanel(QAbstractScrollArea *area) {
    area->verticalScrollBar()->setStyleSheet(thinVertical(panelHandle()));
    area->horizontalScrollBar()->setStyleSheet(thinHorizontal(panelHandle()));
}

} // namespace overbrow::LookScrollBars
