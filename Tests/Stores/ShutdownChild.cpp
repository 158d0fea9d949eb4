// A child process for the shutdown tests: a coordinator whose steps print their names, with
// its live triggers installed. Prints "ready" once it waits for signals.
//
//   shutdown_child run         the coordinator stays; a signal runs the sequence and exits
//   shutdown_child released    the coordinator is released, its triggers kept
//   shutdown_child quit-first  "quit" on stdin quits the event loop (the will-terminate
//                              trigger), then "sigint seen" for each SIGINT, "exit" ends
//   shutdown_child beside-quit / released-beside-quit
//                              as run / released, with the application's termination signals
//                              made first: each prints "quit N" and quits the event loop;
//                              "quit done" when the loop has ended, then exit with 0

#include "Overbrow/Platform/TerminationSignals.h"
#include "Overbrow/Stores/ShutdownCoordinator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <unistd.h>

using overbrow::ShutdownCoordinator;
using overbrow::SignalSource;

namespace {

void say(const char *line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

std::string readLine() {
    std::string line;
    char c;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "run";
    const bool besideQuit = mode.ends_with("beside-quit");
    std::optional<overbrow::TerminationSignals> termination;
    if (besideQuit) {
        termination.emplace();
        QObject::connect(&*termination, &overbrow::TerminationSignals::terminationRequested, &app,
                         [](int number) {
                             say(("quit " + std::to_string(number)).c_str());
                             QCoreApplication::quit();
                         });
    }
    auto coordinator = ShutdownCoordinator::make(
        [] {
            say("settle");
            return 2;
        },
        [] { say("flush"); }, [] { say("stop"); }, [](int status) { std::exit(status); });
    const auto triggers = coordinator->installLiveTriggers();
    if (mode.starts_with("released"))
        coordinator.reset();

    if (besideQuit) {
        say("ready");
        app.exec();
        say("quit done");
        return 0;
    }
    if (mode != "quit-first") {
        say("ready");
        return app.exec();
    }

    SignalSource seen(SIGINT, [] { say("sigint seen"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        const std::string line = readLine();
        if (line == "quit")
            QCoreApplication::quit();
        else if (line == "exit")
            std::exit(7);
    });
    say("ready");
    app.exec();
    say("quit done");
    QEventLoop afterwards;
    return afterwards.exec();
}
