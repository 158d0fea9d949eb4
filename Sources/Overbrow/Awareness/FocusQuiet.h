#pragma once

// Whether a do-not-disturb (Focus) mode is on, asked only when the application declares why
// it reads it, and the one centre that publishes the last answer. The centre holds a snapshot:
// it changes when the Focus ear control is pressed and nothing keeps it up to date.

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace overbrow {

namespace FocusQuiet {

enum class State { unknown, focused, clear };

// "unknown", "focused" or "clear".
QString rawValue(State state);
std::optional<State> fromRawValue(const QString &text);

// Whether the information dictionary holds a non-blank "NSFocusStatusUsageDescription".
bool usageDescriptionPresent(const QVariantMap &info);
// None is unknown, true focused, false clear.
State decide(std::optional<bool> isFocused);
// The live state when the usage text is declared; unknown (and nothing read) otherwise.
State current(const QVariantMap &info);

} // namespace FocusQuiet

class FocusQuietCenter : public QObject {
    Q_OBJECT
public:
    static FocusQuietCenter &shared();
    explicit FocusQuietCenter(QObject *parent = nullptr);

    FocusQuiet::State state() const { return state_; }
    void note(FocusQuiet::State state);

signals:
    // Emitted after the state changed, with the new state.
    void stateChanged(overbrow::FocusQuiet::State state);

private:
    FocusQuiet::State state_ = FocusQuiet::State::unknown;
};

} // namespace overbrow
