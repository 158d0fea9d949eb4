#pragma once

// What the desktop bridge shows in the closed notch: idle, up or down, with a detail line.

#include <QString>

#include <optional>

namespace overbrow {

struct NotchBridgeState;

struct BridgeStatusReading {
    enum class State { idle, up, down };

    State state = State::idle;
    std::optional<QString> detail;

    // "idle", "up" or "down".
    static QString name(State state);
    static std::optional<State> stateNamed(const QString &name);
    // The store's bridge state as a reading: idle with "Nothing bridged yet this app-run", up
    // with the count of sessions that have an open investigation, down with the reason.
    static BridgeStatusReading from(const NotchBridgeState &bridge);

    bool operator==(const BridgeStatusReading &) const = default;
};

} // namespace overbrow
