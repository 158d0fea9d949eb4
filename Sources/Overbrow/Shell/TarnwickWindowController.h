#pragma once

// The one controller of the Work window. It creates the two long-lived services of the
// workspace companion (the workspace store and the agent connector) and takes the shared Work
// state; everything else reaches them through it. It builds the Work window on first use,
// brings it forward on every request, and opens it on a route with a dialog.

#include "Overbrow/Design/SavedWindowFrame.h"
#include "Overbrow/Work/WorkRoute.h"
#include "Overbrow/Work/WorkWindowView.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenuBar;

namespace overbrow {

class TarnwickAgentService;
class TarnwickViewerStore;
class UserDefaults;
class WorkUI;

// The Work window: the consent question on a first run, the Work area otherwise. Closing it
// only hides it; the next show brings back the same window.
class TarnwickWorkWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString autosaveName = QStringLiteral("TarnwickDesktopMainWindow");
    // Where the frame is kept, in screen space ("x y width height").
    static inline const QString frameKey =
        QStringLiteral("NSWindow Frame TarnwickDesktopMainWindow");

    TarnwickWorkWindow(QWidget *content, UserDefaults &defaults, QWidget *parent = nullptr);

    // The saved frame, when one was saved and reads.
    std::optional<QRect> savedFrame() const;

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyBackground();

    SavedWindowFrame frame_;
};

class TarnwickWindowController : public QObject {
    Q_OBJECT
public:
    // Made on first use and kept for the rest of the run.
    static TarnwickWindowController &shared();

    TarnwickWindowController(std::unique_ptr<TarnwickViewerStore> store,
                             std::unique_ptr<TarnwickAgentService> agents, WorkUI &ui,
                             UserDefaults &defaults, QObject *parent = nullptr);
    ~TarnwickWindowController() override;

    TarnwickViewerStore &store() const { return *store_; }
    TarnwickAgentService &agents() const { return *agents_; }
    WorkUI &ui() const { return ui_; }
    // Empty until the first showAndActivate().
    TarnwickWorkWindow *window() const { return window_; }

    // Builds the window when needed, fits it onto its screen, brings it to the front with the
    // keyboard.
    void showAndActivate();
    // The window on a route (none keeps the route) with a dialog, where allowed.
    void open(std::optional<WorkRoute> route, std::optional<WorkSheet> sheet);
    // A dialog the user is working in is never replaced; the settings, session-state and
    // app-use dialogs give way to the requested one.
    static std::optional<WorkSheet> decidedSheet(std::optional<WorkSheet> open,
                                                 std::optional<WorkSheet> requested);

    // The neighbours the window hands its dialogs and sample views to, and the settings tab.
    void setWindowServices(WorkWindowServices services) { services_ = std::move(services); }
    void setSettingsTab(std::function<void(const QString &)> setter) {
        setSettingsTab_ = std::move(setter);
    }
    // The application's main menu, placed in the Work window.
    void setMainMenu(QMenuBar *menu);

private:
    void build();

    std::unique_ptr<TarnwickViewerStore> store_;
    std::unique_ptr<TarnwickAgentService> agents_;
    WorkUI &ui_;
    UserDefaults &defaults_;
    QPointer<TarnwickWorkWindow> window_;
    WorkWindowServices services_;
    std::function<void(const QString &)> setSettingsTab_;
    QPointer<QMenuBar> mainMenu_;
};

} // namespace overbrow
