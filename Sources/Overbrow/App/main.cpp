#include "Overbrow/App/LaunchOptions.h"
#include "Overbrow/Platform/TerminationSignals.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Overbrow"));
    QApplication::setOrganizationName(QStringLiteral("TarnwickVantrel"));

    // A request to end from outside (a session logout, `kill`, Ctrl-C) quits through the event
    // loop, so that everything the application owns is stopped in order.
    overbrow::TerminationSignals termination;
    QObject::connect(&termination, &overbrow::TerminationSignals::terminationRequested, &app,
                     [] { QApplication::quit(); });

    const auto options = overbrow::LaunchOptions::fromProcess(QApplication::arguments());
    Q_UNUSED(options);
    return QApplication::exec();
}
