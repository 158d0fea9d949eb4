/*
 * Builds the application, Edit and Window menus and carries out their actions on Qt's own widgets.
 * Editing actions look up the focus widget, and Minimize, Zoom and Close the active window, at the
 * moment they are triggered, so the menu has no focus changes to track. The tail of the Window
 * menu is rebuilt from the listed windows each time it is about to show. Hiding the application
 * records the windows it hides, and Show All uses that record.
 */
#include "Overbrow/Shell/TarnwickMainMenu.h"

#include <QApplication>
#include <QMenu>
#include <QMetaObject>

namespace overbrow {

namespace {

// Runs an editing action on the widget with the keyboard, when it has one of that name.
void toFocus(const char *slot) {
    QWidget *focus = QApplication::focusWidget();
    if (focus == nullptr)
        return;
    const QMetaObject *meta = focus->metaObject();
    // The lookup needs a full signature, so "undo" is sought as "undo()", while invokeMethod takes
    // the bare name. Without this test Qt would print a warning for a focus widget that has no
    // such method.
    if (meta->indexOfMethod(
            QMetaObject::normalizedSignature((QByteArray(slot) + "()").constData())) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

QWidget *activeWindow() {
    return QApplication::activeWindow();
}

// Windows of the application that a user sees as windows (the notch panel and menus are not).
bool isListed(const QWidget *w) {
    // The bypass hint is tested apart from the type, because windowType() masks the hints out and
    // such a panel could still count as Qt::Window. Popups and tool windows fail the type test,
    // and a window without a title is left out.
    return w->isWindow() && w->isVisible() && !w->windowTitle().isEmpty() &&
           !(w->windowFlags() & Qt::X11BypassWindowManagerHint) &&
           (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}

} // namespace

TarnwickMainMenu::TarnwickMainMenu(std::function<void()> openSettings, QWidget *parent)
    : QMenuBar(parent) {
    setAccessibleName(QStringLiteral("Main menu"));
    // Extra modifiers are added to Control: Key_Z with ShiftModifier gives Ctrl+Shift+Z.
    const auto ctrl = [](int key, Qt::KeyboardModifiers more = {}) {
        return QKeySequence(QKeyCombination(Qt::ControlModifier | more, Qt::Key(key)));
    };

    QMenu *app = addMenu(QStringLiteral("Tarnwick"));
    QAction *settings = app->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(ctrl(Qt::Key_Comma));
    connect(settings, &QAction::triggered, this, [openSettings] {
        if (openSettings)
            openSettings();
    });
    app->addSeparator();
    QAction *hide = app->addAction(QStringLiteral("Hide Tarnwick"));
    hide->setShortcut(ctrl(Qt::Key_H));
    connect(hide, &QAction::triggered, this, &TarnwickMainMenu::hideApplication);
    // This system has no request to hide other applications' windows.
    QAction *others = app->addAction(QStringLiteral("Hide Others"));
    others->setShortcut(ctrl(Qt::Key_H, Qt::AltModifier));
    others->setEnabled(false);
    QAction *all = app->addAction(QStringLiteral("Show All"));
    connect(all, &QAction::triggered, this, &TarnwickMainMenu::showAll);
    app->addSeparator();
    QAction *quit = app->addAction(QStringLiteral("Quit Tarnwick"));
    quit->setShortcut(ctrl(Qt::Key_Q));
    connect(quit, &QAction::triggered, this, [] { QApplication::quit(); });

    QMenu *edit = addMenu(QStringLiteral("Edit"));
    const struct {
        const char *title;
        const char *slot;
        QKeySequence key;
    } editing[] = {{"Undo", "undo", ctrl(Qt::Key_Z)},
                   {"Redo", "redo", ctrl(Qt::Key_Z, Qt::ShiftModifier)},
                   {nullptr, nullptr, {}},
                   {"Cut", "cut", ctrl(Qt::Key_X)},
                   {"Copy", "copy", ctrl(Qt::Key_C)},
                   {"Paste", "paste", ctrl(Qt::Key_V)},
                   {"Select All", "selectAll", ctrl(Qt::Key_A)}};
    for (const auto &item : editing) {
        // The row with a null title stands for the separator between Redo and Cut.
        if (item.title == nullptr) {
            edit->addSeparator();
            continue;
        }
        QAction *action = edit->addAction(QString::fromUtf8(item.title));
        action->setShortcut(item.key);
        // The lambda copies the pointer because the table ends with the constructor; the string
        // literal it points to lasts for the whole run.
        const char *slot = item.slot;
        connect(action, &QAction::triggered, this, [slot] { toFocus(slot); });
    }

    window_ = addMenu(QStringLiteral("Window"));
    QAction *minimize = window_->addAction(QStringLiteral("Minimize"));
    minimize->setShortcut(ctrl(Qt::Key_M));
    connect(minimize, &QAction::triggered, this, [] {
        // Null when no window of this application is active; the action then does nothing.
        if (QWidget *w = activeWindow())
            w->showMinimized();
    });
    QAction *zoom = window_->addAction(QStringLiteral("Zoom"));
    connect(zoom, &QAction::triggered, this, [] {
        if (QWidget *w = activeWindow())
            w->isMaximized() ? w->showNormal() : w->showMaximized();
    });
    QAction *close = window_->addAction(QStringLiteral("Close"));
    close->setShortcut(ctrl(Qt::Key_W));
    connect(close, &QAction::triggered, this, [] {
        if (QWidget *w = activeWindow())
            w->close();
    });
    window_->addSeparator();
    QAction *front = window_->addAction(QStringLiteral("Bring All to Front"));
    // Kept as the anchor before which addMainWindowItem inserts its entry.
    front_ = front;
    connect(front, &QAction::triggered, this, [] {
        for (QWidget *w : listedWindows())
            w->raise();
    });
    // What follows this separator belongs to refreshWindowList, so a fixed item has to be added
    // above it or it is removed at the next opening.
    windowsSeparator_ = window_->addSeparator();
    connect(window_, &QMenu::aboutToShow, this, &TarnwickMainMenu::refreshWindowList);
}

void TarnwickMainMenu::addMainWindowItem(std::function<void()> open) {
    // A second call changes nothing: the first item and its callback stay.
    if (mainWindow_)
        return;
    // The menu is made the parent because insertAction does not take ownership.
    mainWindow_ = new QAction(QStringLiteral("Main Window"), window_);
    window_->insertAction(front_, mainWindow_);
    connect(mainWindow_, &QAction::triggered, this, [open = std::move(open)] {
        if (open)
            open();
    });
}

QList<QWidget *> TarnwickMainMenu::listedWindows() {
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (isListed(w))
            windows.append(w);
    }
    return windows;
}

void TarnwickMainMenu::refreshWindowList() {
    // This is a copy of the list, so removing actions does not shift the indexes. Without the Main
    // Window item the separator is at index 5 and the entries start at 6; with it they start at 7.
    const QList<QAction *> actions = window_->actions();
    const auto start = actions.indexOf(windowsSeparator_);
    for (auto i = start + 1; i < actions.size(); ++i) {
        window_->removeAction(actions[i]);
        // removeAction only takes the entry out of the menu, which remains its parent, so without
        // this the old entries would pile up for as long as the menu lives.
        actions[i]->deleteLater();
    }
    for (QWidget *w : listedWindows()) {
        QAction *entry = window_->addAction(w->windowTitle());
        entry->setCheckable(true);
        entry->setChecked(w == QApplication::activeWindow());
        // The window can be destroyed between the opening of the menu and the click; the guarded
        // pointer then reads null.
        QPointer<QWidget> target(w);
        connect(entry, &QAction::triggered, this, [target] {
            if (!target)
                return;
            // Restores a minimized window first, since raising alone would not bring it back.
            target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
}

void TarnwickMainMenu::hideApplication() {
    hidden_.clear();
    // Only visible windows are listed, so one that was already hidden is not recorded and Show All
    // does not bring it up. The list is a copy, which hiding does not disturb.
    for (QWidget *w : listedWindows()) {
        hidden_.append(w);
        w->hide();
    }
}

void TarnwickMainMenu::showAll() {
    for (const QPointer<QWidget> &w : hidden_) {
        // A window destroyed while hidden reads null here and is skipped.
        if (w)
            w->show();
    }
    hidden_.clear();
}

} // namespace overbrow
