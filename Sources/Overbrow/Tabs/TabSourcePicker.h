#pragma once

// The DEMO / LIVE switch of a notch tab's page header: a segmented control 132 points wide
// that starts from the tab's stored mode and stores every change at once.

#include "Overbrow/Design/TabModePreference.h"

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace overbrow {

class TabSourcePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 132;

    // `tab` is the name the mode is stored under ("handoff", "policy", …); `label` names the
    // control for assistive technologies (its visible label is hidden); `help` is its hover
    // help.
    TabSourcePicker(QString tab, const QString &label, const QString &help,
                    QWidget *parent = nullptr);

    TabMode mode() const { return mode_; }
    // Chooses a segment as a press does: the mode is stored and announced when it changed.
    void setMode(TabMode mode);
    QAbstractButton *segment(TabMode mode) const;

    // 24 points high; a page header with taller controls beside it gives it their height.
    QSize sizeHint() const override;

signals:
    // After the chosen mode changed (and was stored), with the new mode.
    void modeChanged(overbrow::TabMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString tab_;
    TabMode mode_;
    QAbstractButton *demo_;
    QAbstractButton *live_;
};

} // namespace overbrow
