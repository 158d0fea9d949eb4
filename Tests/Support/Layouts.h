#pragma once

// Widgets as their layouts leave them: waiting until every posted layout request has run, and
// the texts of a widget that its layout failed to give room (cut, squeezed, past its edge or
// drawn over one another).

#include <QStringList>

class QWidget;

namespace testsupport {

// Runs posted events until a whole pass runs no layout request and moves no widget of `root`.
// A change deep in a widget tree reaches its top one posted layout request per level, so a
// single pass can leave the tree half laid out: a child grown, its parents not yet.
void settleLayouts(QWidget *root);

// One line per fault among the visible texts of `root` (labels, chips, buttons, fields):
// a text shorter or narrower than it needs at its width, one that is not wholly inside
// `root`, and two that overlap. Empty when every text has its room.
QStringList layoutFaults(QWidget *root);

} // namespace testsupport
