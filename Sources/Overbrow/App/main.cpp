#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Platform/TerminationSignals.h"
#include "Overbrow/Shell/TarnwickAppDelegate.h"
#include "Overbrow/Shell/TarnwickWindowController.h"

#include <QApplication>
#include <QTimer>

using namespace overbrow;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // A request to end from outside (a session logout, `kill`, Ctrl-C) quits through the event
    // loop like the menu's Quit, so that the workspace service this application started is
    // stopped; it is in place before anything else starts.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [] { QApplication::quit(); });
    QApplication::setApplicationName(QStringLiteral("Overbrow"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QApplication::setOrganizationName(QStringLiteral("TarnwickVantrel"));
    // Closing the Work window leaves the companion running in the notch and the menu bar.
    QApplication::setQuitOnLastWindowClosed(false);

    TarnwickWindowController &window = TarnwickWindowController::shared();
    TarnwickAppDelegate delegate(window, UserDefaults::standard(), ShellNeighbours::landed(window));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return QApplication::exec();
}
