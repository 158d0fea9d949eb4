#pragma once

// The application's main menu: the application menu "Tarnwick", "Edit" and "Window". On this
// system it sits in the Work window; the editing items go to the widget with the keyboard,
// and the "Window" menu lists the open windows.

#include <QMenuBar>
#include <QPointer>

#include <functional>

namespace overbrow {

class TarnwickMainMenu : public QMenuBar {
    Q_OBJECT
public:
    explicit TarnwickMainMenu(std::function<void()> openSettings, QWidget *parent = nullptr);

    QMenu *windowsMenu() const { return window_; }
    // Adds "Main Window" to the "Window" menu, which opens the desktop main window; once.
    void addMainWindowItem(std::function<void()> open);
    QAction *mainWindowItem() const { return mainWindow_; }
    // The windows the "Window" menu lists: the visible top-level windows with a title.
    static QList<QWidget *> listedWindows();

private:
    void hideApplication();
    void showAll();
    void refreshWindowList();

    QMenu *window_ = nullptr;
    QAction *windowsSeparator_ = nullptr;
    QAction *front_ = nullptr;
    QAction *mainWindow_ = nullptr;
    QList<QPointer<QWidget>> hidden_;
};

} // namespace overbrow
