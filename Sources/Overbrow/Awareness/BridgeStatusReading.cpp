/*
 * Turns the store's bridge state into a state with a detail text, and maps states to names and
 * back. The reverse lookup goes through name(), so each spelling is kept in a single place.
 */
#include "Overbrow/Awareness/BridgeStatusReading.h"

#include "Overbrow/Stores/AppStore.h"

namespace overbrow {

QString BridgeStatusReading::name(State state) {
    switch (state) {
    case State::idle:
        return QStringLiteral("idle");
    case State::up:
        return QStringLiteral("up");
    case State::down:
        return QStringLiteral("down");
    }
    return {};
}

std::optional<BridgeStatusReading::State> BridgeStatusReading::stateNamed(const QString &name) {
    // Matching is exact and case-sensitive: "Up" gives no state. A state left out of this list
    // can't be found by name.
    for (State state : {State::idle, State::up, State::down})
        if (BridgeStatusReading::name(state) == name)
            return state;
    return std::nullopt;
}

BridgeStatusReading BridgeStatusReading::from(const NotchBridgeState &bridge) {
    switch (bridge.kind) {
    case NotchBridgeState::Case::bridged:
        // A count of 1 needs the singular; 0 takes the plural branch and still reads as up.
        if (bridge.sessions == 1)
            return {State::up, QStringLiteral("1 session has an open desktop investigation")};
        return {State::up, QString::number(bridge.sessions) +
                               QStringLiteral(" sessions have open desktop investigations")};
    case NotchBridgeState::Case::unavailable:
        return {State::down, QString::fromStdString(bridge.reason)};
    case NotchBridgeState::Case::idle:
        break;
    }
    return {State::idle, QStringLiteral("Nothing bridged yet this app-run")};
}

} // namespace overbrow
