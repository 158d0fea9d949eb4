#pragma once

// The tabs of the notch panel's legacy content. The notch store and the hot keys ask for them
// too, so they live below both.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace overbrow {

enum class NotchTab { agents, workspaces, replay, ledger, handoff, policy, search, assistant };

namespace NotchTabs {
inline constexpr std::array<NotchTab, 8> all{
    NotchTab::agents,  NotchTab::workspaces, NotchTab::replay, NotchTab::ledger,
    NotchTab::handoff, NotchTab::policy,     NotchTab::search, NotchTab::assistant};
// The legacy tab bar's groups; search belongs to none.
inline constexpr std::array<NotchTab, 3> pillTabs{NotchTab::agents, NotchTab::workspaces,
                                                  NotchTab::replay};
inline constexpr std::array<NotchTab, 3> moreTabs{NotchTab::ledger, NotchTab::handoff,
                                                  NotchTab::policy};
inline constexpr NotchTab gearTab = NotchTab::assistant;

// The raw value, also the tab's identity: the case name.
QString rawValue(NotchTab tab);
// Exact, case-sensitive match of a raw value.
std::optional<NotchTab> fromRawValue(QStringView raw);
// "Agents", "Workspaces", …
QString title(NotchTab tab);
} // namespace NotchTabs

} // namespace overbrow
