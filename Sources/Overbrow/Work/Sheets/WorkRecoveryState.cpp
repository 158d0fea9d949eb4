/*
 * Stacks a blank-state panel and, when a note is given, a faint line under it in one column
 * without margins. The constructor builds everything once and hands the button's callback on to
 * the panel.
 */
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"

#include "Overbrow/Work/WorkPieces.h"

#include <QVBoxLayout>

namespace overbrow {

WorkRecoveryState::WorkRecoveryState(const QString &glyph, const QString &title,
                                     const QString &text, const std::optional<QString> &note,
                                     const std::optional<QString> &action,
                                     std::function<void()> run, QWidget *parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WorkBlank(glyph, title, text, action, std::move(run)));
    // An absent note adds no widget and so takes no height, while a note that is present but empty
    // still adds a label.
    if (note) {
        auto *line = (new WorkLabel(*note, 10, QFont::Normal, WorkColor::faint))->wrapping();
        line->setObjectName(QStringLiteral("workRecoveryNote"));
        line->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(line);
    }
}

} // namespace overbrow
