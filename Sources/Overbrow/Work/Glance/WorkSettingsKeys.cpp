/*
 * Ties each Work setting to its stored key and its default, and reads and writes it straight
 * through UserDefaults. Nothing is cached here, so a read gives what the store holds at that
 * moment.
 */
#include "Overbrow/Work/Glance/WorkSettingsKeys.h"

#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow {

// Only a missing value gives the default: a stored false stays false even where the default is
// true.
bool WorkStoredBool::get(const UserDefaults &defaults) const {
    return defaults.boolValue(key).value_or(fallback);
}

void WorkStoredBool::set(UserDefaults &defaults, bool value) const {
    defaults.setBool(key, value);
}

// A stored empty text counts as a value, so an appearance stored as empty reads as empty and not
// as System.
QString WorkStoredText::get(const UserDefaults &defaults) const {
    return defaults.stringValue(key).value_or(fallback);
}

void WorkStoredText::set(UserDefaults &defaults, const QString &value) const {
    defaults.setString(key, value);
}

namespace WorkSettingsKeys {

// The key strings are what earlier runs have stored under. Changing one leaves the saved value
// unread, and the setting falls back to its default.
const WorkStoredText appearance{QStringLiteral("tarnwick.desktop.appearance"),
                                QStringLiteral("System")};
const WorkStoredBool showInMenuBar{QStringLiteral("tarnwick.desktop.showInMenuBar"), true};
const WorkStoredText repository{QStringLiteral("tarnwick.desktop.defaultRepository"), QString()};
const WorkStoredText opener{QStringLiteral("tarnwick.desktop.openFilesWith"), QString()};
const WorkStoredText defaultAgent{QStringLiteral("tarnwick.desktop.defaultAgent"), QString()};
const WorkStoredBool alertNeedsYou{QStringLiteral("tarnwick.desktop.alertNeedsYou"), true};
// Stored under the agents' key, although the switch speaks of finished sessions.
const WorkStoredBool alertFinished{QStringLiteral("tarnwick.desktop.alertAgents"), true};
const WorkStoredBool alertInterrupted{QStringLiteral("tarnwick.desktop.alertInterrupted"), true};
const WorkStoredBool alertSound{QStringLiteral("tarnwick.desktop.alertSound"), false};
const WorkStoredBool autoRefresh{QStringLiteral("tarnwick.desktop.autoRefresh"), true};
const WorkStoredBool notchShell{QStringLiteral("tarnwick.desktop.notchShell"), false};

} // namespace WorkSettingsKeys

} // namespace overbrow
