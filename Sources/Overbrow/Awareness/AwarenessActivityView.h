#pragma once

// The controller-bound awareness view of the notch's open stage and the status item's
// popover, in its plain form: the headline, the refusal notice, the rows with allow and deny
// for held requests, and the refresh and open actions. It reads the controller afresh at
// every published change and once a minute, refreshes the controller each time it is shown,
// and reports the height of its content.

#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace overbrow {

class AwarenessController;
class LookLabel;

class AwarenessActivityView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rerenderSeconds = 60;

    AwarenessActivityView(AwarenessController &controller, AwarenessSettings settings,
                          std::function<void(const MainRoute &)> onRoute,
                          std::function<void(const QString &requestId, bool allow)> onDecide,
                          std::function<void()> onOpenTarnwick,
                          std::function<void(double)> onMeasuredHeight, QWidget *parent = nullptr);

    bool hideDetails() const { return hideDetails_; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void reportHeight();

    QPointer<AwarenessController> controller_;
    AwarenessSettings settings_;
    bool hideDetails_;
    std::function<void(const MainRoute &)> onRoute_;
    std::function<void(const QString &, bool)> onDecide_;
    std::function<void()> onOpenTarnwick_;
    std::function<void(double)> onMeasuredHeight_;
    LookLabel *headline_ = nullptr;
    LookLabel *subline_ = nullptr;
    LookLabel *notice_ = nullptr;
    QWidget *rows_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
    QTimer minute_;
};

} // namespace overbrow
