#pragma once

// A text of the awareness views: LookLabel with `lines` lines at most (0: no limit). A wrapped
// text takes the height its width needs, so that a narrow column gives it more lines.

#include "Overbrow/Design/LookLabel.h"

namespace overbrow::AwarenessText {

LookLabel *make(const QString &text, const QFont &font, const QColor &color, QWidget *parent,
                int lines = 1);

} // namespace overbrow::AwarenessText
