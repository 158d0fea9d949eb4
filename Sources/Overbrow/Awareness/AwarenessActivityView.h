#pragma once

// The awareness stack bound to the live controller, for the notch's open stage and the
// status item's popover: it keeps whether the stack is expanded and the privacy switch (read
// once when built, written back when the user changes it), renders the stack again at every
// published change and every 30 seconds so that ages and the "as of" line stay current,
// refreshes the controller each time it is shown, and hands routing, decisions, the open
// action and its measured height to its owner. Shown again after it was hidden (the surface
// closed and opened), it starts over: collapsed, with the stored privacy switch.

#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace overbrow {

class AwarenessContentView;
class AwarenessController;

class AwarenessActivityView : public QWidget {
    Q_OBJECT
public:
    static constexpr int rerenderSeconds = 30;

    AwarenessActivityView(AwarenessController &controller, AwarenessSettings settings,
                          std::function<void(const MainRoute &)> onRoute,
                          std::function<void(const QString &requestId, bool allow)> onDecide,
                          std::function<void()> onOpenTarnwick,
                          std::function<void(double)> onMeasuredHeight, QWidget *parent = nullptr);

    bool hideDetails() const { return hideDetails_; }
    bool isExpanded() const { return isExpanded_; }
    AwarenessContentView *content() const { return content_; }
    // Replaces the clock (tests); the view reads it at every render.
    void setClock(std::function<QDateTime()> clock);
    // The re-render of the 30-second timeline (its timer calls it).
    void tick();
    bool isTicking() const { return timeline_.isActive(); }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();

    QPointer<AwarenessController> controller_;
    AwarenessSettings settings_;
    bool hideDetails_;
    bool isExpanded_ = false;
    // Hidden since it was last shown (the surface closed), not only covered by another window.
    bool closed_ = false;
    std::function<void(const MainRoute &)> onRoute_;
    std::function<void(const QString &, bool)> onDecide_;
    std::function<void()> onOpenTarnwick_;
    std::function<void(double)> onMeasuredHeight_;
    std::function<QDateTime()> clock_;
    AwarenessContentView *content_ = nullptr;
    QTimer timeline_;
};

} // namespace overbrow
