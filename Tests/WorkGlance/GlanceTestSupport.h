#pragma once

#include "Overbrow/Work/WorkBoard.h"
#include "Support/Printers.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace testsupport {

// A loaded board with the given needs-you entries and work items.
overbrow::WorkBoard loadedBoard(int attention, bool attentionComplete, int pinned, int unpinned = 0,
                                bool itemsComplete = true);

// The texts a view shows, read top to bottom and left to right once it is laid out at its
// size: labels, wrapped texts and button titles.
QStringList shownTexts(QWidget *root);

// Lays the view out at the width (its own height) and saves a picture of it into the build
// folder's screenshots; answers the picture.
QImage saveShot(QWidget *view, const QString &name, int width = 0);

void saveImage(const QImage &image, const QString &name);

// Clicks the first view whose accessible name is `name`.
bool clickNamed(QWidget *root, const QString &name);

} // namespace testsupport
