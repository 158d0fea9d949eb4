/*
 * Maps a tab's mode to and from the text stored under that tab's key in the user defaults.
 */
#include "Overbrow/Design/TabModePreference.h"

#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow {

QString rawValue(TabMode mode) {
    return mode == TabMode::demo ? QStringLiteral("demo") : QStringLiteral("live");
}

// Exact and case-sensitive: "Demo" gives none, where load() falls back to live.
std::optional<TabMode> tabModeFromRawValue(QStringView raw) {
    if (raw == QLatin1String("demo"))
        return TabMode::demo;
    if (raw == QLatin1String("live"))
        return TabMode::live;
    return std::nullopt;
}

namespace TabModePreference {

const QStringList &tabs() {
    static const QStringList list{QStringLiteral("ledger"), QStringLiteral("policy"),
                                  QStringLiteral("handoff"), QStringLiteral("search")};
    return list;
}

QString key(const QString &tab) {
    return QStringLiteral("tarnwick.shell.") + tab + QStringLiteral(".mode");
}

TabMode load(const QString &tab, const UserDefaults &defaults) {
    const auto stored = defaults.stringValue(key(tab));
    // The presence test comes first, so the optional is dereferenced only when it holds text; &&
    // binds tighter than the conditional.
    return stored && *stored == QLatin1String("demo") ? TabMode::demo : TabMode::live;
}

void save(TabMode mode, const QString &tab, UserDefaults &defaults) {
    defaults.setString(key(tab), rawValue(mode));
}

} // namespace TabModePreference

} // namespace overbrow
