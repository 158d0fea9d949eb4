#pragma once

// What the application shell wires in from its neighbours: the Work appearance, notifier,
// menu-bar item, settings route and notch glance, and the Work dialogs and sample views.
// Each may be empty; the shell then does without it.

#include "Overbrow/Shell/TarnwickNotchStages.h"
#include "Overbrow/Work/WorkWindowView.h"

#include <QObject>

#include <functional>

namespace overbrow {

class TarnwickWindowController;
class UserDefaults;

struct ShellNeighbours {
    // Sets the application's appearance from the stored choice.
    std::function<void(UserDefaults &defaults)> applyAppearance;
    // Starts the Work notifier, which takes the alerts of the Work window's alert watch.
    std::function<void()> startNotifier;
    // The Work menu-bar item over the window controller; the shell keeps it for the run.
    std::function<QObject *(TarnwickWindowController &window)> makeMenuBarItem;
    // The tab the settings dialog opens on: "general" or "agents".
    std::function<void(const QString &tab)> setSettingsTab;
    // The Work glance inside the open notch, and how it takes a new board.
    std::function<QWidget *(const WorkBoard &board, const NotchGlanceActions &actions)>
        makeNotchGlance;
    std::function<void(QWidget *glance, const WorkBoard &board)> updateNotchGlance;
    // The Work dialogs and the sample views of the Work window (its makers only).
    WorkWindowServices workWindow;

    // What the application wires in today, over its window controller.
    static ShellNeighbours landed(TarnwickWindowController &window);
};

} // namespace overbrow
