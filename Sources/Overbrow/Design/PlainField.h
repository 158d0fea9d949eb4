#pragma once

// A plain text field on the caller's own face: no frame, no fill of its own, the text in `text`
// and the placeholder in the tertiary colour, also inside a page whose ancestors carry a style
// sheet (the open panel's scroll area has one), where the style would otherwise give the field
// its own light face whatever its palette says.

#include <QColor>

class QLineEdit;

namespace overbrow {

void plainField(QLineEdit *field, const QColor &text);

} // namespace overbrow
