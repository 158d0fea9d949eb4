#include "Overbrow/Awareness/AwarenessText.h"

namespace overbrow::AwarenessText {

LookLabel *make(const QString &text, const QFont &font, const QColor &color, QWidget *parent,
                int lines) {
    auto *label = new LookLabel(text, font, color, parent);
    label->setMaximumLines(lines);
    if (lines != 1) {
        // A fixed height would be the one worked out at the preferred width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        label->setSizePolicy(policy);
    }
    return label;
}

} // namespace overbrow::AwarenessText
