#pragma once

// The closed stage of the notch shell's tabbed content: the thin strip around the notch with
// the orb (its mood follows the agent sessions), a clear gap over the notch and one status
// wing (agents, music, the shelf, stashed windows, the battery) or, when none applies, the
// additive tail (the clipboard, else the desktop bridge). It draws no background; the wing is
// worked out again every 2 seconds while the strip is on screen, so that the battery and the
// clipboard's change count stay current; so is the agents' hook configuration, which the
// spoken label names, read then and kept between ticks. The whole strip is one button for assistive
// technologies, labelled with the sessions it stands for; it opens the notch through the
// store's registered open handler (none is registered as the system stands).

#include "Overbrow/Awareness/ClosedWings.h"
#include "Overbrow/Awareness/WingSurfaces.h"

#include <QTimer>
#include <QWidget>

#include <optional>

namespace overbrow {

class AppStore;
class ApprovalCenter;
class BluetoothBatteryCenter;
class CaughtStore;
class ClosedWingView;
class NowPlayingCenter;
class OrbView;
class OverbrowModel;
class WindowStash;
class WingTailView;

class ClosedStripView : public QWidget {
    Q_OBJECT
public:
    // Over the shared centres; the caller supplies the shelf.
    ClosedStripView(OverbrowModel &model, CaughtStore &caught, QWidget *parent = nullptr);
    ClosedStripView(OverbrowModel &model, CaughtStore &caught, AppStore &store,
                    ApprovalCenter &approvals, QWidget *parent = nullptr);

    // What the wing is chosen from, read now.
    ClosedWingChooser::Input wingInput() const;
    // The tail's view and, for the bridge, its reading.
    struct Tail {
        WingSurfaceView view;
        std::optional<BridgeStatusReading> bridgeReading;
    };
    std::optional<Tail> additiveTail() const;
    // The accessibility label for the sessions now and the hook configuration as last read.
    QString accessibilityLabel() const;
    // Whether the agents' hook configuration had our entries when it was last read.
    bool hooksConnected() const { return hooksConnected_; }
    // The gap over the notch: as wide as the notch and at least 32 points high.
    QSizeF gapSize() const;

    OrbView *orb() const { return orb_; }
    ClosedWingView *wing() const { return wing_; }
    WingTailView *tail() const { return tail_; }
    bool showsTail() const;
    bool isTicking() const { return ticker_.isActive(); }

    // Works the orb, the wing and the label out again, from the hook status as last read.
    void refresh();
    // The 2-second tick: reads the hook configuration again, then refreshes.
    void tick();
    // The default and the named accessibility action.
    Q_INVOKABLE void openNotch();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void readHookStatus();

    OverbrowModel &model_;
    CaughtStore &caught_;
    AppStore &store_;
    ApprovalCenter &approvals_;
    WindowStash &windowStash_;
    NowPlayingCenter &nowPlaying_;
    BluetoothBatteryCenter &bluetooth_;
    OrbView *orb_;
    ClosedWingView *wing_;
    WingTailView *tail_ = nullptr;
    bool hooksConnected_ = false;
    QTimer ticker_;
};

} // namespace overbrow
