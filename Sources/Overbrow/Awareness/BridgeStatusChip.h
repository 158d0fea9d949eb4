#pragma once

// The desktop bridge's chip in the closed notch's wing: an icon and "bridge" (or "bridge
// off"), tinted by the reading's state. One element for assistive technologies; its tooltip
// is the reading's detail.

#include "Overbrow/Awareness/BridgeStatusReading.h"

#include <QColor>
#include <QWidget>

namespace overbrow {

class BridgeStatusChip : public QWidget {
    Q_OBJECT
public:
    explicit BridgeStatusChip(BridgeStatusReading reading, QWidget *parent = nullptr);

    const BridgeStatusReading &reading() const { return reading_; }
    void setReading(const BridgeStatusReading &reading);

    static QString symbol(const BridgeStatusReading &reading);
    static QString text(const BridgeStatusReading &reading);
    static QColor tint(const BridgeStatusReading &reading);
    static QString accessibilityLabel(const BridgeStatusReading &reading);
    static QString toolTipText(const BridgeStatusReading &reading);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    BridgeStatusReading reading_;
};

} // namespace overbrow
