#pragma once

// The launcher's side of bringing a window forward for a later launch. A desktop's launcher
// starts a program with a startup id (DESKTOP_STARTUP_ID) that carries the time of the click,
// and shows busy feedback until a window of that launch appears. When the running application
// answers a later launch, its window ends that feedback and asks to be activated at the
// click's time, so that the window manager's focus-stealing prevention sees the user's own
// request rather than an application raising itself. X11 (and XWayland) only; elsewhere
// nothing is sent and false is answered.

#include <QString>

class QWindow;

namespace overbrow::LaunchActivation {

// The startup id this process was started with; read it before the application object is
// made, which takes it out of the environment. Empty when there is none or it is unusable.
QString startupIdOfThisLaunch();

// The click's time in a startup id ("…_TIME1234"); 0 when it names none.
quint32 launchTime(const QString &startupId);

// Ends the feedback of the launch with that id and asks the window manager to activate the
// window at the launch's time. False when the window system offers neither.
bool completeLaunch(QWindow &window, const QString &startupId);

} // namespace overbrow::LaunchActivation
