#pragma once

#include "Overbrow/Work/WorkColor.h"

#include <QString>

class QWidget;

namespace overbrow {

// A symbol image of the Work look at a text size, in a Work colour.
QWidget *workSymbol(const QString &name, int pixelSize, WorkDynamicColor color);
// The product's mark at a size (without the cream tile).
QWidget *workBrandMarkImage(int size);
// A tooltip that shows the text as it is, never as markup.
void workSetPlainToolTip(QWidget *widget, const QString &text);
QString workPlainToolTip(const QString &text);

} // namespace overbrow
