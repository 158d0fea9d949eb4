/*
 * Maps each settings section to its fixed texts and back, and holds the section chosen now. The
 * reverse lookups walk allCases() and compare the strings the forward mapping gives, so a new
 * section is found only when it is in both the switches and that list. The choice lives in one
 * shared route: setTab() stores it and emits tabChanged(), and listeners then read tab().
 */
#include "Overbrow/Work/Glance/WorkSettingsRoute.h"

#include "Overbrow/Design/DesktopWords.h"
namespace overbrow {

QString WorkSettingsTab::rawValue() const {
    switch (value_) {
    case general:
        return QStringLiteral("General");
    case agents:
        return QStringLiteral("Agents");
    case notifications:
        return QStringLiteral("Notifications");
    case permissions:
        return QStringLiteral("Permissions");
    case about:
        return QStringLiteral("About");
    }
    // Reached only when value_ is none of the enumerators.
    return {};
}

QString WorkSettingsTab::title() const {
    if (value_ == about)
        return QStringLiteral("About Tarnwick");
    return rawValue();
}

QString WorkSettingsTab::symbol() const {
    switch (value_) {
    case general:
        return QStringLiteral("◈");
    case agents:
        return QStringLiteral("✦");
    case notifications:
        return QStringLiteral("◷");
    case permissions:
        return QStringLiteral("◉");
    case about:
        return QStringLiteral("ⓘ");
    }
    return {};
}

QString WorkSettingsTab::subtitle() const {
    switch (value_) {
    case general:
        return DesktopWords::reword(u"Make Tarnwick feel at home on your Mac.");
    case agents:
        return QStringLiteral("Choose the agents you want to work with.");
    case notifications:
        return QStringLiteral("Hear about the moments that need your attention.");
    case permissions:
        return QStringLiteral("Choose what Tarnwick can access when a task needs it.");
    case about:
        return QStringLiteral("A little closer to the work.");
    }
    return {};
}

QString WorkSettingsTab::caseName() const {
    // Works because each raw value is its enumerator's name with a capital: "Agents" gives
    // "agents".
    return rawValue().toLower();
}

// The match is exact, case included: "Agents" is found, "agents" gives nullopt.
std::optional<WorkSettingsTab> WorkSettingsTab::fromRawValue(const QString &raw) {
    for (const WorkSettingsTab tab : allCases()) {
        if (tab.rawValue() == raw)
            return tab;
    }
    return std::nullopt;
}

std::optional<WorkSettingsTab> WorkSettingsTab::fromCaseName(const QString &name) {
    for (const WorkSettingsTab tab : allCases()) {
        if (tab.caseName() == name)
            return tab;
    }
    return std::nullopt;
}

WorkSettingsRoute &WorkSettingsRoute::shared() {
    // Made on first use and never deleted, so objects destroyed late at exit can still reach it.
    static auto *instance = new WorkSettingsRoute;
    return *instance;
}

WorkSettingsRoute::WorkSettingsRoute(QObject *parent) : QObject(parent) {}

void WorkSettingsRoute::setTab(WorkSettingsTab tab) {
    // Choosing the current section again emits nothing. Otherwise the value is stored before the
    // signal, so a slot that reads tab() gets the new section.
    if (tab == tab_)
        return;
    tab_ = tab;
    emit tabChanged();
}

} // namespace overbrow
