#pragma once

#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace overbrow {

// A dialog button in the Work button style: primary (orange) or plain. A disabled one ignores
// clicks and keys and is drawn at 45 % opacity.
class WorkSheetButton : public QAbstractButton {
    Q_OBJECT
public:
    WorkSheetButton(const QString &title, bool primary, bool disabled, std::function<void()> action,
                    QWidget *parent = nullptr);

    bool isPrimary() const { return primary_; }
    // What the action runs; replaced when a dialog rebinds the button.
    void setAction(std::function<void()> action);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool primary_;
    std::function<void()> action_;
    WorkFocusMark focus_;
};

} // namespace overbrow
