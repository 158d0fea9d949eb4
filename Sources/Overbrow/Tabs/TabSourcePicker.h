#pragma once

// The DEMO / LIVE switch of a notch tab's page header: a segmented control 132 points wide
// that starts from the tab's stored mode and stores every change at once. It shows the tab's
// demo or live content and tells the notch store which tab shows fixture data (the DEMO badge).

#include "Overbrow/Design/NotchTab.h"
#include "Overbrow/Design/TabModePreference.h"

#include <QString>
#include <QWidget>

class QAbstractButton;

namespace overbrow {

class AppStore;

class TabSourcePicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 132;

    // The mode is stored under the tab's raw value ("handoff", "policy", …); `label` names the
    // control for assistive technologies (its visible label is hidden); `help` is its hover
    // help.
    TabSourcePicker(NotchTab tab, AppStore &store, const QString &label, const QString &help,
                    QWidget *parent = nullptr);

    TabMode mode() const { return mode_; }
    // Chooses a segment as a press does: the mode is stored, the pages follow, the notch store
    // learns it and modeChanged is emitted, when it changed.
    void setMode(TabMode mode);
    // The content of each source: the picker shows the one of its mode, now and at each change.
    void showPages(QWidget *demo, QWidget *live);
    // The store's demo tab becomes this tab while DEMO is chosen, and none while LIVE is; the
    // page calls it when it comes into view.
    void publishDemoState();
    QAbstractButton *segment(TabMode mode) const;

    // 24 points high; a page header with taller controls beside it gives it their height.
    QSize sizeHint() const override;

signals:
    // After the chosen mode changed (and was stored), with the new mode.
    void modeChanged(overbrow::TabMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showPage();

    NotchTab tab_;
    AppStore &store_;
    TabMode mode_;
    QWidget *demoPage_ = nullptr;
    QWidget *livePage_ = nullptr;
    QAbstractButton *demo_;
    QAbstractButton *live_;
};

} // namespace overbrow
