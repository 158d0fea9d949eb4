#pragma once

// The fifteen sections of the main window's settings page in three groups, and the catalogue
// of what each section holds and whether the system does it.

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace overbrow {

enum class SettingsSection {
    thisMac,
    sidebar,
    whileIWasGone,
    textAssistant,
    notifications,
    assistant,
    account,
    plan,
    assistantMode,
    voice,
    policy,
    privacy,
    setup,
    about,
    helpAndSupport
};

enum class SettingsSectionGroup { general, accountAndAssistant, support };

namespace SettingsSections {
inline constexpr std::array<SettingsSection, 15> allCases{
    SettingsSection::thisMac,       SettingsSection::sidebar,
    SettingsSection::whileIWasGone, SettingsSection::textAssistant,
    SettingsSection::notifications, SettingsSection::assistant,
    SettingsSection::account,       SettingsSection::plan,
    SettingsSection::assistantMode, SettingsSection::voice,
    SettingsSection::policy,        SettingsSection::privacy,
    SettingsSection::setup,         SettingsSection::about,
    SettingsSection::helpAndSupport};
// The raw value, the section's identity ("This Mac", "Help and support").
QString id(SettingsSection section);
// The title the page shows and reads out: the raw value in the desktop's words ("This
// computer").
QString title(SettingsSection section);
// Exactly one of the fifteen raw values (letter case and spaces count); else none.
std::optional<SettingsSection> fromRawValue(const QString &raw);
SettingsSectionGroup group(SettingsSection section);
QString subtitle(SettingsSection section);
QString specAnchor(SettingsSection section);
} // namespace SettingsSections

namespace SettingsSectionGroups {
inline constexpr std::array<SettingsSectionGroup, 3> allCases{
    SettingsSectionGroup::general, SettingsSectionGroup::accountAndAssistant,
    SettingsSectionGroup::support};
// "General", "Account and assistant", "Support".
QString id(SettingsSectionGroup group);
std::optional<SettingsSectionGroup> fromRawValue(const QString &raw);
// The group's sections in declaration order.
std::vector<SettingsSection> sections(SettingsSectionGroup group);
} // namespace SettingsSectionGroups

struct SettingsPaneRow {
    struct State {
        enum class Kind { wired, notBuilt };
        Kind kind = Kind::notBuilt;
        QString detail; // wired: where the page covers it (never shown)

        static State wired(QString detail) { return {Kind::wired, std::move(detail)}; }
        static State notBuilt() { return {}; }
        bool operator==(const State &) const = default;
    };

    QString id;
    QString title;
    QString detail;
    State state;

    bool isWired() const { return state.kind == State::Kind::wired; }
    bool operator==(const SettingsPaneRow &) const = default;
};

namespace SettingsPaneCatalog {
std::vector<SettingsPaneRow> rows(SettingsSection section);
} // namespace SettingsPaneCatalog

} // namespace overbrow
