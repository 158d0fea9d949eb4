#pragma once

// The open panel's ear controls: one small symbol button per control, 6 points apart, each
// with its label and help text; the Focus control's help follows the Focus centre's state.

#include "Overbrow/Awareness/EarControls.h"

#include <QWidget>

namespace overbrow {

class NotchSymbolButton;

class EarControlsRow : public QWidget {
    Q_OBJECT
public:
    explicit EarControlsRow(QWidget *parent = nullptr);

    static QString label(EarControl control);
    // "Focus quiet hours — unknown" (or "focused", "clear") for Focus.
    static QString help(EarControl control);
    NotchSymbolButton *button(EarControl control) const;

private:
    void refreshFocusHelp();

    QList<NotchSymbolButton *> buttons_;
};

} // namespace overbrow
