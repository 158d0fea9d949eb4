/*
 * Pins the main window's catalogue of destinations, the choice of a destination for a route, and
 * the palette's filter. The catalogue is the common source: routes are resolved to its entries,
 * and the filter returns a subset of it in its own order. Expected values are written out as
 * tables, so adding, renaming or reordering a destination means changing them here too. No window
 * is opened; the tests call the lookups directly.
 */
#include "Overbrow/Desktop/CommandPalette.h"
#include "Overbrow/Desktop/MainDestination.h"
#include "Overbrow/Desktop/MainPageColumn.h"
#include "Overbrow/Desktop/MainSidebarView.h"
#include "Overbrow/Desktop/MainWindowSelection.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

QStringList ids(const std::vector<MainDestination> &destinations) {
    QStringList out;
    for (const MainDestination &d : destinations)
        out << d.id;
    return out;
}

// The lookup's result is dereferenced without a check, so the id must be one the catalogue holds,
// in its exact case.
MainDestination named(const char *id) {
    return *MainDestinationCatalog::destination(QString::fromLatin1(id));
}

} // namespace

TEST(MainDestinationCatalog, TheNineDestinationsAndTheirLookups) {
    using S = MainDestinationSection;
    // The anchor is UTF-16 because it may hold a section sign; the other texts are plain ASCII and
    // are read as Latin-1.
    struct Row {
        const char *id;
        const char *symbol;
        S section;
        bool partial;
        const char16_t *anchor;
    };
    const Row rows[] = {
        {"Agents", "terminal", S::agents, true, u"§4.6"},
        {"Sessions", "clock.arrow.circlepath", S::agents, true, u"§4.12"},
        {"While I was gone", "sunrise", S::today, true, u"§4.13"},
        {"Connections", "key", S::account, true, u"§4.19"},
        {"Models", "cpu", S::account, true, u"§4.20"},
        {"Inbox", "tray", S::today, true, u"§4.22"},
        {"Settings", "slider.horizontal.3", S::account, false, u"§4.23"},
        {"Investigations", "magnifyingglass.circle", S::agents, true, u"OWN-PAGE"},
        {"Recall", "text.magnifyingglass", S::you, true, u"OWN-PAGE"},
    };
    const auto &all = MainDestinationCatalog::all();
    // Asserted, not just expected: the loop below indexes the table by the catalogue's position
    // and would run past its end if the catalogue were longer.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const MainDestination &d = all[i];
        EXPECT_EQ(d.id, QString::fromLatin1(rows[i].id));
        EXPECT_EQ(d.title, d.id);
        EXPECT_EQ(d.symbol, QString::fromLatin1(rows[i].symbol)) << rows[i].id;
        EXPECT_EQ(d.section, rows[i].section) << rows[i].id;
        EXPECT_EQ(d.isPartial(), rows[i].partial) << rows[i].id;
        EXPECT_EQ(d.specAnchor, QString::fromUtf16(rows[i].anchor)) << rows[i].id;
        // The spoken row name ends in the build state, so "Settings" is read as built and the
        // other eight as partly built.
        EXPECT_EQ(MainSidebarView::rowAccessibleName(d),
                  d.title + (rows[i].partial ? QStringLiteral(u" — partly built")
                                             : QStringLiteral(u" — built")));
        // Each destination needs a page kind; one without it would be a sidebar row that leads to
        // no page.
        EXPECT_EQ(MainPageRouting::pageKind(d.id).has_value(), true) << rows[i].id;
    }
    // The cluster has an order of its own, with Models first, while the section below keeps the
    // catalogue's order, with Connections first.
    EXPECT_EQ(ids(MainDestinationCatalog::accountCluster()),
              (QStringList{"Models", "Connections", "Settings"}));
    EXPECT_EQ(ids(MainDestinationCatalog::destinations(S::account)),
              (QStringList{"Connections", "Models", "Settings"}));
    EXPECT_EQ(MainDestinationCatalog::defaultDestination().id, "Inbox");
    // Ids compare exactly.
    EXPECT_FALSE(MainDestinationCatalog::destination(QStringLiteral("inbox")));
    EXPECT_FALSE(MainDestinationCatalog::destination(QStringLiteral("Inbox ")));
    EXPECT_FALSE(MainPageRouting::pageKind(QStringLiteral("settings")));
    EXPECT_TRUE(named("Inbox").statusNote().endsWith(QStringLiteral("local ledger.")));
    EXPECT_EQ(named("Settings").statusNote(), "Built.");

    // A section's raw value is its label and is matched in exact case, like the ids.
    EXPECT_EQ(MainDestinationSections::fromRawValue(QStringLiteral("Today")), S::today);
    EXPECT_EQ(MainDestinationSections::fromRawValue(QStringLiteral("today")), std::nullopt);
    EXPECT_EQ(MainDestinationSections::rawValue(S::account), "Account");
}

TEST(MainRoutes, PickTheirDestination) {
    struct Case {
        MainRoute route;
        const char *destination;
    };
    const Case cases[] = {
        {MainRoute::decision("d1"), "Inbox"},
        {MainRoute::lesson("l1"), "Inbox"},
        {MainRoute::investigation("i1"), "Investigations"},
        {MainRoute::heldRequest("h1"), "Inbox"},
        {MainRoute::inbox(), "Inbox"},
    };
    // No case leads to Recall, so a route that fell back to the current destination would be
    // noticed.
    const MainDestination current = named("Recall");
    for (const Case &c : cases) {
        EXPECT_EQ(MainRoutes::destination(c.route)->id, QString::fromLatin1(c.destination));
        EXPECT_EQ(MainWindowSelection::destination(c.route, current).id,
                  QString::fromLatin1(c.destination));
        // The route wins over the requested Settings, and it is also kept for the page, which
        // still has to open the item it names.
        const MainWindowInitialRoute initial(named("Settings"), c.route);
        EXPECT_EQ(initial.destination.id, QString::fromLatin1(c.destination));
        EXPECT_EQ(initial.pageRoute, c.route);
    }
    // A catalogue without the destination keeps the current one.
    const std::vector<MainDestination> withoutInvestigations{named("Inbox"), named("Recall")};
    EXPECT_EQ(MainWindowSelection::destination(MainRoute::investigation("i1"), current,
                                               withoutInvestigations)
                  .id,
              "Recall");
    // Without a route the requested destination stands and the page gets nothing to open.
    const MainWindowInitialRoute none(named("Settings"), std::nullopt);
    EXPECT_EQ(none.destination.id, "Settings");
    EXPECT_EQ(none.pageRoute, std::nullopt);
}

TEST(CommandPaletteFilter, SearchesTitlesOnlyInCatalogueOrder) {
    const auto &all = MainDestinationCatalog::all();
    struct Case {
        const char16_t *query;
        QStringList expected;
    };
    const QStringList everything = ids(all);
    // The query is trimmed, then matched anywhere in the title without regard to case. "IN" finds
    // Settings through its "ttings", and "s" leaves out only Inbox and Recall. A query that is
    // blank after trimming filters nothing.
    const Case cases[] = {
        {u"", everything},
        {u" \t\n ", everything},
        {u"  inbox \n", {"Inbox"}},
        {u"inb", {"Inbox"}},
        {u"s",
         {"Agents", "Sessions", "While I was gone", "Connections", "Models", "Settings",
          "Investigations"}},
        {u"IN", {"Inbox", "Settings", "Investigations"}},
        // A section label, a headline, a symbol: no title holds them.
        {u"Account", {}},
        {u"waiting for you", {}},
        {u"tray", {}},
        // Accents still differ.
        {u"Inböx", {}},
    };
    // The whole id list is compared, so the order of the matches counts as well as their presence.
    for (const Case &c : cases)
        EXPECT_EQ(ids(CommandPalette::filter(QString::fromUtf16(c.query), all)), c.expected)
            << QString::fromUtf16(c.query).toStdString();
}
