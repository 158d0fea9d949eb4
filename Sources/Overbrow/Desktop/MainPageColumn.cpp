/*
 * Shows one destination at a time: a header with its actions that stays for the column's life, and
 * below it a page that is replaced when the destination changes. Both the constructor and
 * setDestination() end in showPage(), which refreshes the header, retires the old page and builds
 * the next. The id picks a PageKind through a table, and the kind picks the widget, through the
 * maker given to the constructor or else through standardPage(). The store and the route are held
 * by reference and must outlive the column.
 */
#include "Overbrow/Desktop/MainPageColumn.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Desktop/AgentsDesktopPage.h"
#include "Overbrow/Desktop/BriefingDigestPage.h"
#include "Overbrow/Desktop/ConnectionsStatusPage.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Desktop/InboxAttentionPage.h"
#include "Overbrow/Desktop/InvestigationsPage.h"
#include "Overbrow/Desktop/ModelsStatusPage.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/Desktop/RecallPage.h"
#include "Overbrow/Desktop/SessionsPage.h"
#include "Overbrow/Desktop/SettingsPageView.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QVBoxLayout>

namespace overbrow {

using MainPageRouting::PageKind;

std::optional<PageKind> MainPageRouting::pageKind(const QString &id) {
    // The names repeat the catalogue's ids and must match them letter for letter; a destination
    // missing here gets a header but no page.
    static const std::pair<const char *, PageKind> table[] = {
        {"Settings", PageKind::settings},
        {"Agents", PageKind::agentsLive},
        {"Sessions", PageKind::sessions},
        {"While I was gone", PageKind::briefing},
        {"Inbox", PageKind::inbox},
        {"Models", PageKind::models},
        {"Connections", PageKind::connections},
        {"Investigations", PageKind::investigations},
        {"Recall", PageKind::recall},
    };
    for (const auto &[name, kind] : table)
        if (id == QLatin1String(name))
            return kind;
    return std::nullopt;
}

MainPageColumn::MainPageColumn(AppStore &store, const MainDestination &destination,
                               PageRouteBinding &route, std::function<void()> onShowCommands,
                               MakePage makePage, QWidget *parent)
    : QWidget(parent), store_(store), destination_(destination), route_(route),
      makePage_(std::move(makePage)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    auto *actions = new QWidget;
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The handler holds its own copy of the callback and skips an empty one, since calling an
    // empty std::function throws.
    auto *commands = new PillButton(
        QStringLiteral("Commands"),
        PillButton::bare(Look::sans(13, QFont::DemiBold), Look::textPrimary()), [onShowCommands] {
            if (onShowCommands)
                onShowCommands();
        });
    // The shortcut is spelled out here as fixed text, so it has to change together with the key
    // set below.
    commands->setToolTip(QStringLiteral("Pages in this window (Ctrl+K)"));
    commands->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    commands_ = commands;
    row->addWidget(commands_, 0, Qt::AlignVCenter);
    notchPill_ = new LookGhostPill(QStringLiteral("Open in the notch"),
                                   QStringLiteral("arrow.turn.down.right"),
                                   [this] { NotchHandOver::open(store_, NotchTab::agents); });
    // Hidden until showPage() has checked the destination and the store.
    notchPill_->hide();
    row->addWidget(notchPill_, 0, Qt::AlignVCenter);

    auto *headerBox = new QWidget;
    auto *headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(24, 32, 24, 8);
    header_ = new LookPageHeader(destination_.title, false, {}, actions);
    headerLayout->addWidget(header_);
    layout_->addWidget(headerBox);
    layout_->addWidget(DesktopPieces::divider());
    // Comes last, because it uses layout_, header_ and notchPill_, which have no value before the
    // lines above.
    showPage();
}

void MainPageColumn::setDestination(const MainDestination &destination) {
    // Only the ids are compared: the same id with another headline or status is ignored, and the
    // current page keeps its state.
    if (destination.id == destination_.id)
        return;
    // Stored first, since showPage() takes the title and the id from the member.
    destination_ = destination;
    showPage();
}

QWidget *MainPageColumn::makePage(PageKind kind) {
    // A given maker replaces standardPage() for every kind, and the shared stores are then not
    // asked for.
    if (makePage_)
        return makePage_(kind, route_);
    return standardPage(kind, DesktopStores::shared(store_), route_);
}

// The pages are made without a parent. showPage() gives them one by adding them to the layout; any
// other caller has to take ownership itself.
QWidget *MainPageColumn::standardPage(PageKind kind, const DesktopStores &stores,
                                      PageRouteBinding &route) {
    switch (kind) {
    case PageKind::settings:
        return new SettingsPageView(stores);
    case PageKind::agentsLive:
        return new AgentsDesktopPage(stores);
    case PageKind::sessions:
        return new SessionsPage(stores);
    case PageKind::briefing:
        return new BriefingDigestPage(stores);
    case PageKind::inbox:
        return new InboxAttentionPage(stores, route);
    case PageKind::models:
        return new ModelsStatusPage(stores);
    case PageKind::connections:
        return new ConnectionsStatusPage(stores);
    case PageKind::investigations:
        return new InvestigationsPage(route);
    case PageKind::recall:
        return new RecallPage();
    }
    return nullptr;
}

void MainPageColumn::showPage() {
    header_->titleLabel()->setText(destination_.title);
    // Decided anew for each destination, so the pill goes away on leaving Agents; the store is
    // asked only when the id is Agents.
    notchPill_->setVisible(destination_.id == QLatin1String("Agents") &&
                           NotchHandOver::available(store_));
    if (page_) {
        // The page that goes lets go of the route at once: only the new page may take it.
        route_.disconnect(page_);
        // deleteLater() waits for the event loop, so without hiding it the old page would share
        // the column with the new one for a while. The delay also lets a page whose own signal led
        // here finish its handler before it is destroyed.
        page_->hide();
        page_->deleteLater();
        // The QPointer would clear itself only on the actual deletion; until then page() would
        // return the retired page if no new one follows.
        page_ = nullptr;
    }
    // An id without a kind, or a maker that returns null, leaves page_ null, and the column ends
    // at the divider.
    if (const auto kind = MainPageRouting::pageKind(destination_.id))
        page_ = makePage(*kind);
    // The stretch gives the page the height that the header and the divider leave over.
    if (page_)
        layout_->addWidget(page_, 1);
}

} // namespace overbrow
