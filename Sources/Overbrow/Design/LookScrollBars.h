#pragma once

// The thin vertical scroll bar of the scrolled columns: a rounded handle in one colour over
// the column's own background, without arrows or a track.

#include <QColor>
#include <QString>

namespace overbrow::LookScrollBars {

// A style sheet for a QScrollBar (or a widget whose scroll bars all take it).
QString thinVertical(const QColor &handle);

} // namespace overbrow::LookScrollBars
