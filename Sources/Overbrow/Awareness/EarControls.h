#pragma once

// The ear controls: four one-press actions of the legacy open panel. Each starts or updates a
// shared centre; what the user then sees comes from the views that observe it.

#include <QHash>
#include <QString>

#include <array>
#include <optional>

namespace overbrow {

enum class EarControl { clipboard, calendar, focus, stash };

namespace EarControls {

inline constexpr std::array<EarControl, 4> allCases{EarControl::clipboard, EarControl::calendar,
                                                    EarControl::focus, EarControl::stash};

// "clipboard", "calendar", "focus" or "stash".
QString rawValue(EarControl control);
// Exactly those four texts; none for any other.
std::optional<EarControl> fromRawValue(const QString &text);
// A control's raw value to its symbol name.
const QHash<QString, QString> &symbols();

// Calendar: begins the events and the reminders peek where the application declares why it
// reads them, else marks that kind unavailable. Focus: reads the live Focus state once. Stash:
// tucks the front window away (a failure is not reported). Clipboard: starts the shared
// clipboard history's 2-second poll.
void activate(EarControl control);

} // namespace EarControls

} // namespace overbrow
