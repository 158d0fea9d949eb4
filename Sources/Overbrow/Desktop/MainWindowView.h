#pragma once

// The root view of the desktop main window: the destination sidebar beside the page column,
// with the command palette over both while it is open. It owns the window's selection and
// page route, applies the routes the notch store publishes, and tells the store when a window
// titled "Tarnwick" stops being the active one.

#include "Overbrow/Desktop/MainDestination.h"
#include "Overbrow/Desktop/MainPageColumn.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QWidget>

namespace overbrow {

class AppStore;
class CommandPalettePanel;
class MainSidebarView;
class PageRouteBinding;

class MainWindowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int paletteTop = 32;

    // The selection and page route start from the store's pending route, when it has one;
    // `makePage` as the page column takes it.
    MainWindowView(AppStore &store, const MainDestination &initialDestination,
                   MainPageColumn::MakePage makePage = {}, QWidget *parent = nullptr);
    ~MainWindowView() override;

    const MainDestination &selection() const { return selection_; }
    void setSelection(const MainDestination &destination);
    bool commandsOpen() const { return palette_ != nullptr; }
    // Opens the palette when it is closed, closes it when it is open.
    void toggleCommands();
    PageRouteBinding &pageRoute() const { return *pageRoute_; }

    MainSidebarView *sidebar() const { return sidebar_; }
    MainPageColumn *column() const { return column_; }
    CommandPalettePanel *palette() const { return palette_; }

    // A route from the store: its destination (the selection stays when the catalogue has
    // none) and the page route; the store's channel is emptied on the next turn.
    void applyRoute(const MainRoute &route);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void closeCommands();
    void placePalette();
    void takeRouteSoon();

    AppStore &store_;
    MainDestination selection_;
    PageRouteBinding *pageRoute_;
    MainSidebarView *sidebar_;
    MainPageColumn *column_;
    CommandPalettePanel *palette_ = nullptr;
};

} // namespace overbrow
