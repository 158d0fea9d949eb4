#pragma once

// The right-hand side of the main window: the selected destination's header with its
// commands, a divider, and the destination's page, built afresh each time the destination is
// selected. The Inbox and Investigations pages share the window's page route.

#include "Overbrow/Desktop/MainDestination.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace overbrow {

class AppStore;
struct DesktopStores;
class LookGhostPill;
class LookPageHeader;
class PageRouteBinding;

namespace MainPageRouting {
enum class PageKind {
    settings,
    agentsLive,
    sessions,
    briefing,
    inbox,
    models,
    connections,
    investigations,
    recall
};
// The page of a destination id, compared exactly; none for any other text.
std::optional<PageKind> pageKind(const QString &id);
} // namespace MainPageRouting

class MainPageColumn : public QWidget {
    Q_OBJECT
public:
    // What builds the page of a kind, given the window's page route (the column's own pages
    // unless a test gives others).
    using MakePage =
        std::function<QWidget *(MainPageRouting::PageKind kind, PageRouteBinding &route)>;

    MainPageColumn(AppStore &store, const MainDestination &destination, PageRouteBinding &route,
                   std::function<void()> onShowCommands, MakePage makePage = {},
                   QWidget *parent = nullptr);

    // The page the column shows for a kind, over the stores given.
    static QWidget *standardPage(MainPageRouting::PageKind kind, const DesktopStores &stores,
                                 PageRouteBinding &route);

    const MainDestination &destination() const { return destination_; }
    // A new destination's header and a new page; the same one changes nothing.
    void setDestination(const MainDestination &destination);

    LookPageHeader *header() const { return header_; }
    QAbstractButton *commandsButton() const { return commands_; }
    // The Agents destination's hand-over pill (hidden elsewhere, and without a notch to open).
    LookGhostPill *notchPill() const { return notchPill_; }
    // The page shown, or none below the divider.
    QWidget *page() const { return page_; }

private:
    QWidget *makePage(MainPageRouting::PageKind kind);
    void showPage();

    AppStore &store_;
    MainDestination destination_;
    PageRouteBinding &route_;
    MakePage makePage_;
    LookPageHeader *header_;
    QAbstractButton *commands_;
    LookGhostPill *notchPill_;
    QVBoxLayout *layout_;
    QPointer<QWidget> page_;
};

} // namespace overbrow
