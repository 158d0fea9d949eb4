#pragma once

#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace overbrow {

// A row offering one choice among records or statuses: a ring, a bold title and an optional
// muted text, filling the width. The dialog decides what is selected; the row only reports
// the click. Assistive technologies read it as a radio button, checked while it is selected,
// which their press or toggle chooses as a click does.
class WorkSheetOption : public QAbstractButton {
    Q_OBJECT
public:
    WorkSheetOption(const QString &title, const QString &text, bool selected,
                    std::function<void()> choose, QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    const QString &title() const { return title_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void nextCheckState() override {}

private:
    QString title_;
    bool selected_;
    WorkFocusMark focus_;
};

} // namespace overbrow
