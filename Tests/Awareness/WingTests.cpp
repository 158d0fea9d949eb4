// The closed notch's wing pieces: the bridge chip and the readings behind it.

#include "AwarenessShots.h"

#include "Overbrow/Awareness/BridgeStatusChip.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Stores/AppStore.h"

#include <QHBoxLayout>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

using State = BridgeStatusReading::State;

NotchBridgeState bridged(int sessions) {
    return {NotchBridgeState::Case::bridged, sessions, {}};
}

TEST(BridgeStatus, ReadingAndChipFollowTheStoresBridgeState) {
    struct Case {
        NotchBridgeState bridge;
        State state;
        QString detail, symbol, text, label;
        QColor tint;
    };
    const Case cases[] = {
        {{},
         State::idle,
         "Nothing bridged yet this app-run",
         "arrow.left.arrow.right",
         "bridge",
         "Desktop bridge idle — nothing bridged yet",
         Look::textTertiary()},
        {bridged(1), State::up, "1 session has an open desktop investigation",
         "arrow.left.arrow.right", "bridge", "Desktop bridge up", Look::doneFill()},
        {bridged(0), State::up, "0 sessions have open desktop investigations",
         "arrow.left.arrow.right", "bridge", "Desktop bridge up", Look::doneFill()},
        {bridged(3), State::up, "3 sessions have open desktop investigations",
         "arrow.left.arrow.right", "bridge", "Desktop bridge up", Look::doneFill()},
        {{NotchBridgeState::Case::unavailable, 0, "socket gone"},
         State::down,
         "socket gone",
         "pause.circle",
         "bridge off",
         "Desktop bridge down",
         Look::stopFill()},
    };
    for (const Case &c : cases) {
        const BridgeStatusReading reading = BridgeStatusReading::from(c.bridge);
        SCOPED_TRACE(c.detail.toStdString());
        EXPECT_EQ(reading.state, c.state);
        EXPECT_EQ(reading.detail, c.detail);
        BridgeStatusChip chip(reading);
        EXPECT_EQ(BridgeStatusChip::symbol(reading), c.symbol);
        EXPECT_EQ(BridgeStatusChip::text(reading), c.text);
        EXPECT_EQ(BridgeStatusChip::tint(reading), c.tint);
        EXPECT_EQ(chip.accessibleName(), c.label);
        EXPECT_EQ(chip.toolTip(), c.detail);
    }
    EXPECT_EQ(BridgeStatusChip(BridgeStatusReading{State::up, std::nullopt}).toolTip(),
              "Desktop bridge");
    EXPECT_EQ(BridgeStatusReading::stateNamed("down"), State::down);
    EXPECT_EQ(BridgeStatusReading::stateNamed("Down"), std::nullopt);
}

TEST(BridgeStatus, ChipShot) {
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->addWidget(new BridgeStatusChip(BridgeStatusReading::from({})));
    layout->addWidget(new BridgeStatusChip(BridgeStatusReading::from(bridged(2))));
    layout->addWidget(new BridgeStatusChip(
        BridgeStatusReading::from({NotchBridgeState::Case::unavailable, 0, "gone"})));
    awarenesstest::saveShot(&row, "legacy-bridge-chip");
    EXPECT_GT(row.sizeHint().width(), 0);
}

} // namespace
