/*
 * Holds the fixed table of the main window's destinations and the lookups over it. all() builds
 * the table at its first call and the other lookups read from it: destination() and destinations()
 * scan it and return copies, while accountCluster() and defaultDestination() each keep a copy made
 * once. The build status is not written in the table; entry() derives it from the page's copy, and
 * statusNote() turns it into a sentence. Headlines and notes therefore stay as they were when the
 * table was built.
 */
#include "Overbrow/Desktop/MainDestination.h"

#include "Overbrow/Design/AppCopy.h"

namespace overbrow {

namespace {

using Section = MainDestinationSection;

// A page whose copy has no note is built; any other is partial with that note.
MainDestination entry(const QString &id, const QString &symbol, Section section,
                      const AppCopy::Page &page, const QString &anchor) {
    const PageBuildStatus status =
        page.note.isEmpty() ? PageBuildStatus::real() : PageBuildStatus::partial(page.note);
    // The id serves as the title too, so rewording a title in the table also changes the text by
    // which destination() and the page routing find it.
    return {id, id, symbol, page.headline, section, status, anchor};
}

} // namespace

QString MainDestinationSections::rawValue(MainDestinationSection section) {
    switch (section) {
    case Section::today:
        return QStringLiteral("Today");
    case Section::agents:
        return QStringLiteral("Agents");
    case Section::you:
        return QStringLiteral("You");
    case Section::account:
        return QStringLiteral("Account");
    }
    // Only a value outside the enum gets here.
    return {};
}

// Inverts rawValue() by trying each section, so the names are written only once. A new section is
// found only after it is added to allCases; "today" in lower case gives none.
std::optional<MainDestinationSection> MainDestinationSections::fromRawValue(const QString &raw) {
    for (Section section : allCases)
        if (rawValue(section) == raw)
            return section;
    return std::nullopt;
}

QString MainDestination::statusNote() const {
    if (status.kind == PageBuildStatus::Kind::real)
        return QStringLiteral("Built.");
    // The note is expected without its closing full stop; one that had it would end in two.
    return status.note + QLatin1Char('.');
}

const std::vector<MainDestination> &MainDestinationCatalog::all() {
    namespace D = AppCopy::Destinations;
    // Built exactly once, even if several threads arrive together, and const from then on, so
    // references into it stay valid while the program runs. The order of entries is also the order
    // within a section: Agents, Sessions, Investigations.
    static const std::vector<MainDestination> catalogue{
        entry(QStringLiteral("Agents"), QStringLiteral("terminal"), Section::agents, D::agents(),
              QStringLiteral(u"§4.6")),
        entry(QStringLiteral("Sessions"), QStringLiteral("clock.arrow.circlepath"), Section::agents,
              D::sessions(), QStringLiteral(u"§4.12")),
        entry(QStringLiteral("While I was gone"), QStringLiteral("sunrise"), Section::today,
              D::whileIWasGone(), QStringLiteral(u"§4.13")),
        entry(QStringLiteral("Connections"), QStringLiteral("key"), Section::account,
              D::connections(), QStringLiteral(u"§4.19")),
        entry(QStringLiteral("Models"), QStringLiteral("cpu"), Section::account, D::models(),
              QStringLiteral(u"§4.20")),
        entry(QStringLiteral("Inbox"), QStringLiteral("tray"), Section::today, D::inbox(),
              QStringLiteral(u"§4.22")),
        entry(QStringLiteral("Settings"), QStringLiteral("slider.horizontal.3"), Section::account,
              D::settings(), QStringLiteral(u"§4.23")),
        entry(QStringLiteral("Investigations"), QStringLiteral("magnifyingglass.circle"),
              Section::agents, D::investigations(), ownPageAnchor()),
        entry(QStringLiteral("Recall"), QStringLiteral("text.magnifyingglass"), Section::you,
              D::recall(), ownPageAnchor()),
    };
    return catalogue;
}

const std::vector<MainDestination> &MainDestinationCatalog::accountCluster() {
    static const std::vector<MainDestination> cluster = [] {
        std::vector<MainDestination> found;
        // The cluster has its own order, while the catalogue puts Connections before Models, so
        // the entries are looked up by id instead of filtered by section. An id that is not in the
        // catalogue is left out, and a new account destination joins the cluster only when it is
        // listed here.
        for (const char *id : {"Models", "Connections", "Settings"})
            if (auto d = destination(QString::fromLatin1(id)))
                found.push_back(*d);
        return found;
    }();
    return cluster;
}

const MainDestination &MainDestinationCatalog::defaultDestination() {
    // The fallback is evaluated even when the Inbox is found, so the catalogue must not be empty.
    static const MainDestination chosen =
        destination(QStringLiteral("Inbox")).value_or(all().front());
    return chosen;
}

const QString &MainDestinationCatalog::ownPageAnchor() {
    return AppCopy::ownPageAnchor();
}

// Case counts: "inbox" finds nothing. The result is a copy, independent of the catalogue.
std::optional<MainDestination> MainDestinationCatalog::destination(const QString &id) {
    for (const MainDestination &d : all())
        if (d.id == id)
            return d;
    return std::nullopt;
}

// Keeps the catalogue's order; a section without entries gives an empty vector.
std::vector<MainDestination> MainDestinationCatalog::destinations(MainDestinationSection section) {
    std::vector<MainDestination> found;
    for (const MainDestination &d : all())
        if (d.section == section)
            found.push_back(d);
    return found;
}

} // namespace overbrow
