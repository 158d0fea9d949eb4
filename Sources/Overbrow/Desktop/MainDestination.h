#pragma once

// The destinations of the desktop main window: one page each, grouped into the sidebar's
// sections, with how far each page is built. The catalogue is fixed; the sidebar, the command
// palette and the routes all find their destinations in it.

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace overbrow {

enum class MainDestinationSection { today, agents, you, account };

namespace MainDestinationSections {
inline constexpr std::array<MainDestinationSection, 4> allCases{
    MainDestinationSection::today, MainDestinationSection::agents, MainDestinationSection::you,
    MainDestinationSection::account};
// "Today", "Agents", "You", "Account": the raw value, also the section's identity.
QString rawValue(MainDestinationSection section);
// Exactly one of the four raw values; any other text gives none.
std::optional<MainDestinationSection> fromRawValue(const QString &raw);
} // namespace MainDestinationSections

// Whether a page shows all that its destination offers (real), or only part (partial, with a
// note saying what it shows).
struct PageBuildStatus {
    enum class Kind { partial, real };
    Kind kind = Kind::real;
    QString note; // partial

    static PageBuildStatus partial(QString note) { return {Kind::partial, std::move(note)}; }
    static PageBuildStatus real() { return {}; }
    bool operator==(const PageBuildStatus &) const = default;
};

struct MainDestination {
    QString id; // equal to the title for every catalogue entry
    QString title;
    QString symbol;
    QString headline;
    MainDestinationSection section = MainDestinationSection::today;
    PageBuildStatus status;
    QString specAnchor; // never shown

    // "Built." for a real page; a partial page's note followed by ".".
    QString statusNote() const;
    bool isPartial() const { return status.kind == PageBuildStatus::Kind::partial; }
    bool operator==(const MainDestination &) const = default;
};

namespace MainDestinationCatalog {
// The nine destinations in catalogue order.
const std::vector<MainDestination> &all();
// Models, Connections and Settings, in that order: the sidebar's bottom cluster.
const std::vector<MainDestination> &accountCluster();
// The Inbox, else the catalogue's first entry.
const MainDestination &defaultDestination();
const QString &ownPageAnchor();
// Ids compare as exact texts.
std::optional<MainDestination> destination(const QString &id);
std::vector<MainDestination> destinations(MainDestinationSection section);
} // namespace MainDestinationCatalog

} // namespace overbrow
