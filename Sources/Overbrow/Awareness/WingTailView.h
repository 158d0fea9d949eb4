#pragma once

// The closed wing's additive tail: the wing chain's winning surface as a symbol over its
// caption, or the desktop bridge's chip when the winner is the bridge with a reading. Either
// sits centred in a 46-point column.

#include "Overbrow/Awareness/BridgeStatusReading.h"
#include "Overbrow/Awareness/WingSurfaces.h"

#include <QWidget>

#include <optional>

namespace overbrow {

class BridgeStatusChip;

class WingTailView : public QWidget {
    Q_OBJECT
public:
    WingTailView(WingSurfaceView view, std::optional<BridgeStatusReading> bridgeReading,
                 QWidget *parent = nullptr);

    const WingSurfaceView &view() const { return view_; }
    // The chip, when the tail shows it.
    BridgeStatusChip *chip() const { return chip_; }
    bool showsChip() const;
    void set(const WingSurfaceView &view, const std::optional<BridgeStatusReading> &reading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void placeChip();

    WingSurfaceView view_;
    std::optional<BridgeStatusReading> reading_;
    BridgeStatusChip *chip_ = nullptr;
};

} // namespace overbrow
