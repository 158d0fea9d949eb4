#pragma once

// The thin scroll bars of the scrolled columns and fields: a rounded handle in one colour over
// the column's own background, without arrows or a track.

#include <QColor>
#include <QString>

class QAbstractScrollArea;

namespace overbrow::LookScrollBars {

// A style sheet for a QScrollBar (or a widget whose scroll bars all take it).
QString thinVertical(const QColor &handle);
QString thinHorizontal(const QColor &handle);

// The handle over the black notch panel and the other dark surfaces: a faint white.
QColor panelHandle();

// Gives both scroll bars of a column or field on the black panel or another dark surface (the
// desktop window's pages, sidebar and palette) the thin style, where the style's own bars would
// draw a light track with arrows.
void onPanel(QAbstractScrollArea *area);

} // namespace overbrow::LookScrollBars
