/*
 * Reads the system's Focus state behind a check for the usage text, and keeps the last noted
 * answer in one shared centre. The reading and the centre are separate: a caller passes the result
 * of current to note, which signals only a real change.
 */
#include "Overbrow/Awareness/FocusQuiet.h"

#include "Overbrow/Awareness/CalendarPeek.h"
#include "Overbrow/Platform/FocusStatus.h"

namespace overbrow {

namespace FocusQuiet {

QString rawValue(State state) {
    switch (state) {
    case State::unknown:
        return QStringLiteral("unknown");
    case State::focused:
        return QStringLiteral("focused");
    case State::clear:
        return QStringLiteral("clear");
    }
    return {};
}

std::optional<State> fromRawValue(const QString &text) {
    for (State state : {State::unknown, State::focused, State::clear})
        if (rawValue(state) == text)
            return state;
    return std::nullopt;
}

bool usageDescriptionPresent(const QVariantMap &info) {
    return CalendarAccessGate::usageString(info, QStringLiteral("NSFocusStatusUsageDescription"));
}

State decide(std::optional<bool> isFocused) {
    if (!isFocused)
        return State::unknown;
    return *isFocused ? State::focused : State::clear;
}

State current(const QVariantMap &info) {
    if (!usageDescriptionPresent(info))
        return State::unknown;
    return decide(FocusStatus::isFocused());
}

} // namespace FocusQuiet

FocusQuietCenter &FocusQuietCenter::shared() {
    // Allocated once and never deleted, so the reference outlives the destruction of other static
    // objects at exit.
    static FocusQuietCenter *center = new FocusQuietCenter;
    return *center;
}

FocusQuietCenter::FocusQuietCenter(QObject *parent) : QObject(parent) {}

void FocusQuietCenter::note(FocusQuiet::State state) {
    if (state == state_)
        return;
    // Stored before the signal, so a slot that reads state() sees the new value.
    state_ = state;
    emit stateChanged(state);
}

} // namespace overbrow
