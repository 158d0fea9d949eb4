#pragma once

// Pictures of the awareness views for a look by eye: the widget laid on the notch's ground
// and saved into the build folder's screenshots as <name>.png.

#include <QColor>
#include <QString>

class QWidget;

namespace awarenesstest {

// Saves `widget` as it is drawn over the notch's ground (or the colour given); nothing outside a
// test build folder.
void saveShot(QWidget *widget, const QString &name);
void saveShot(QWidget *widget, const QString &name, const QColor &ground);

} // namespace awarenesstest
