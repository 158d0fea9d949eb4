#pragma once

// One filter chip of the search: its label and its count on a well, the selected one on the
// selected slab. A toggle button named "Clips, 2 held"; pressing it runs the chip's action
// (the search decides what is selected).

#include "Overbrow/Design/HeldFilter.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>

#include <functional>

namespace overbrow {

class HeldChipButton : public QAbstractButton {
    Q_OBJECT
public:
    HeldChipButton(HeldChip chip, bool selected, std::function<void()> action,
                   QWidget *parent = nullptr);

    const HeldChip &chip() const { return chip_; }
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);
    QString help() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    HeldChip chip_;
    WorkFocusMark focus_;
};

} // namespace overbrow
