/*
 * Builds a row of small symbol buttons from EarControls::allCases and hands a click to
 * EarControls::activate with that button's control. Two static switches supply the label and help
 * texts, and the buttons are kept in a list that button() reads by the enum's number. When the
 * Focus centre reports a new state, the Focus button's tooltip alone is built again.
 */
#include "Overbrow/Shell/Legacy/EarControlsRow.h"

#include "Overbrow/Awareness/FocusQuiet.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Shell/TarnwickNotchStages.h"

#include <QHBoxLayout>

namespace overbrow {

QString EarControlsRow::label(EarControl control) {
    switch (control) {
    case EarControl::clipboard:
        return QStringLiteral("Clipboard");
    case EarControl::calendar:
        return QStringLiteral("Calendar");
    case EarControl::focus:
        return QStringLiteral("Focus");
    case EarControl::stash:
        return QStringLiteral("Stash window");
    }
    return {};
}

QString EarControlsRow::help(EarControl control) {
    switch (control) {
    case EarControl::clipboard:
        return QStringLiteral("Clipboard history");
    case EarControl::calendar:
        return QStringLiteral("Calendar and reminders");
    case EarControl::focus:
        // The state is read at the moment of the call, so a tooltip made from it stands still
        // until refreshFocusHelp sets it again.
        return QStringLiteral("Focus quiet hours — ") +
               FocusQuiet::rawValue(FocusQuietCenter::shared().state());
    case EarControl::stash:
        return QStringLiteral("Stash the front window");
    }
    return {};
}

EarControlsRow::EarControlsRow(QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const EarControl control : EarControls::allCases) {
        const QString symbol =
            EarControls::symbols().value(EarControls::rawValue(control), QStringLiteral("circle"));
        auto *button =
            new NotchSymbolButton(symbol, label(control), 11, Look::textSecondary(), this);
        button->setFixedSize(18, 18);
        button->setToolTip(help(control));
        connect(button, &QAbstractButton::clicked, this,
                [control] { EarControls::activate(control); });
        row->addWidget(button);
        buttons_.append(button);
    }
    connect(&FocusQuietCenter::shared(), &FocusQuietCenter::stateChanged, this,
            &EarControlsRow::refreshFocusHelp);
}

NotchSymbolButton *EarControlsRow::button(EarControl control) const {
    // The enum's number is the position in buttons_, so allCases has to run in the enum's order
    // from zero. A number outside the list gives null.
    return buttons_.value(int(control));
}

void EarControlsRow::refreshFocusHelp() {
    if (NotchSymbolButton *focus = button(EarControl::focus))
        focus->setToolTip(help(EarControl::focus));
}

} // namespace overbrow
