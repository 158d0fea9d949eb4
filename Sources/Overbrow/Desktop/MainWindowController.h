#pragma once

// The desktop main window and its one controller. The notch store holds the controller and is
// the only one to call it: the first request builds the window with the store, every request
// fits it onto its screen, brings it to the front and gives it the keyboard. Closing the window
// only hides it; its frame is kept in the user defaults.

#include "Overbrow/Design/SavedWindowFrame.h"
#include "Overbrow/Desktop/MainPageColumn.h"
#include "Overbrow/Stores/AppStore.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>

namespace overbrow {

class MainWindowView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Tarnwick");
    static inline const QString autosaveName = QStringLiteral("VantrelMainWindow");
    // The window's own background behind its content.
    static QColor background();

    MainWindow(AppStore &store, UserDefaults &defaults, MainPageColumn::MakePage makePage = {},
               QWidget *parent = nullptr);

    MainWindowView *view() const { return view_; }
    std::optional<QRect> savedFrame() const { return frame_.read(); }

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    SavedWindowFrame frame_;
    MainWindowView *view_;
};

class MainWindowController : public MainWindowPresenter {
public:
    MainWindowController() = default;
    // Over the given defaults and pages (tests); the standard defaults and the column's own
    // pages otherwise.
    MainWindowController(UserDefaults &defaults, MainPageColumn::MakePage makePage);
    ~MainWindowController() override;

    // None until the first showAndActivate.
    MainWindow *window() const { return window_; }
    // Builds the window on first use with this store; later calls reuse it, whatever store
    // they pass.
    void showAndActivate(AppStore &store) override;

private:
    UserDefaults *defaults_ = nullptr;
    MainPageColumn::MakePage makePage_;
    QPointer<MainWindow> window_;
};

// Lets the notch store make its main window controller, unless a factory is in place already.
// Running it again changes nothing.
void installMainWindowSeams();

} // namespace overbrow
