#include "Overbrow/Design/LookStyle.h"
#include "Overbrow/Foundation/ChildProcess.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Platform/LaunchActivation.h"
#include "Overbrow/Platform/SingleInstance.h"
#include "Overbrow/Platform/TerminationSignals.h"
#include "Overbrow/Shell/ApplicationNames.h"
#include "Overbrow/Shell/CommandLine.h"
#include "Overbrow/Shell/NotchShell.h"
#include "Overbrow/Shell/SecondLaunch.h"
#include "Overbrow/Shell/TarnwickAppDelegate.h"
#include "Overbrow/Shell/TarnwickWindowController.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace overbrow;

namespace {

// The delegate until it has stopped. When the connection to the display breaks (the display
// goes away at the end of an X session), the window system ends the program with exit() from
// inside the event loop, without the quit; the stop then runs on the way out, so that the
// workspace service this application started does not outlive it.
TarnwickAppDelegate *g_unstopped = nullptr;

void stopOnce() {
    if (TarnwickAppDelegate *delegate = std::exchange(g_unstopped, nullptr))
        delegate->applicationWillTerminate();
}

// Prints what the options that run on their own left; a write that fails (a full disk behind
// a redirection) fails the program.
int finish(const CommandLineOutcome &outcome) {
    const QByteArray out = outcome.out.toUtf8();
    const QByteArray err = outcome.err.toUtf8();
    const bool written =
        std::fwrite(out.data(), 1, size_t(out.size()), stdout) == size_t(out.size()) &&
        std::fflush(stdout) == 0;
    std::fwrite(err.data(), 1, size_t(err.size()), stderr);
    return outcome.exitCode == 0 && !written ? 1 : outcome.exitCode;
}

} // namespace

int main(int argc, char **argv) {
    // Read before the application object opens the display: the options that print and exit
    // need none, and a mistyped option never starts the application.
    const CommandLineReading reading = CommandLine::read(argc, argv);
    if (reading.error || reading.runsAlone()) {
        // A core application needs no display and gives them Qt's files, paths and names.
        QCoreApplication core(argc, argv);
        ApplicationNames::applyNames();
        return finish(CommandLine::runAlone(reading));
    }

    // The launcher's startup id, which the application object takes out of the environment: a
    // running application that answers this launch ends the launcher's feedback with it.
    const QString startupId = LaunchActivation::startupIdOfThisLaunch();
    QApplication app(argc, argv);
    // A request to end from outside (a session logout, `kill`, Ctrl-C) quits through the event
    // loop like the menu's Quit, so that the workspace service this application started is
    // stopped; it is in place before anything else starts.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [] { QApplication::quit(); });
    ApplicationNames::apply();

    // One application per user: a later launch brings this one's window forward and ends
    // before it builds anything of its own (tray icon, notch panel, hook socket).
    SingleInstance instance(SingleInstance::forThisUser());
    const SecondLaunch::Settled settled =
        SecondLaunch::claim(instance, SecondLaunch::launch(startupId));
    if (settled.exitCode)
        return finish({{}, settled.err, *settled.exitCode});
    if (!settled.err.isEmpty())
        finish({{}, settled.err, 0});

    // Before the first widget: every widget is polished by the style it is made with.
    QApplication::setStyle(new LookStyle(QApplication::style()->name()));
    // Closing the Work window leaves the companion running in the notch and the menu bar.
    QApplication::setQuitOnLastWindowClosed(false);

    TarnwickWindowController &window = TarnwickWindowController::shared();
    TarnwickAppDelegate delegate(window, UserDefaults::standard(), ShellNeighbours::landed(window));
    delegate.setNotchShell(NotchShell::isOn(reading.has(NotchShell::commandLineOption),
                                            currentEnvironment(), UserDefaults::standard()));
    g_unstopped = &delegate;
    std::atexit(stopOnce);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [] { stopOnce(); });
    instance.setAnswerer(
        [&delegate](const QVariantMap &later) { return SecondLaunch::reopen(delegate, later); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int code = QApplication::exec();
    instance.setAnswerer({});
    g_unstopped = nullptr;
    return code;
}
