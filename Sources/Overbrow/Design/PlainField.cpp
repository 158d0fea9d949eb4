#include "Overbrow/Design/PlainField.h"

#include "Overbrow/Design/Look.h"

#include <QLineEdit>

namespace overbrow {

void plainField(QLineEdit *field, const QColor &text) {
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Window, Qt::transparent);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::PlaceholderText, Look::textTertiary());
    field->setPalette(colours);
    field->setAutoFillBackground(false);
    // A style sheet further up (the panel's scroll area has one) would otherwise give the
    // field the style's own light face.
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; "
                                        "color: %1; }")
                             .arg(text.name(QColor::HexArgb)));
}

} // namespace overbrow
