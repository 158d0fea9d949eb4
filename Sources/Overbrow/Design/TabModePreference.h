#pragma once

// Whether a notch tab shows the demonstration content or the live state, kept per tab in the
// user defaults so that the choice survives a restart. Every tab starts live.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace overbrow {

class UserDefaults;

enum class TabMode { demo, live };
// "demo", "live".
QString rawValue(TabMode mode);
std::optional<TabMode> tabModeFromRawValue(QStringView raw);

namespace TabModePreference {

// The tabs that read their mode when their view is made (the Agents tab stores its choice
// under "agents" the same way but is not among them).
const QStringList &tabs();
// "tarnwick.shell." + tab + ".mode"; the name is used as given.
QString key(const QString &tab);
// Demo only for the exact text "demo"; anything else, absent or of another type, is live.
TabMode load(const QString &tab, const UserDefaults &defaults);
// Stores the mode's raw value under the tab's key.
void save(TabMode mode, const QString &tab, UserDefaults &defaults);

} // namespace TabModePreference

} // namespace overbrow
