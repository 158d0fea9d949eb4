#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Platform/TerminationSignals.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QApplication>

using namespace overbrow;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Overbrow"));
    QApplication::setOrganizationName(QStringLiteral("TarnwickVantrel"));

    // A request to end from outside (a session logout, `kill`, Ctrl-C) quits through the event
    // loop, so that everything the application owns is stopped in order.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app,
                     [] { QApplication::quit(); });

    // The Work window over the workspace store and the agent connector. The shared Work state
    // carries this launch's sample flag (`--sample` or TARNWICK_SAMPLE=1); in sample mode the
    // window shows its built-in content and nothing calls the workspace service. The live
    // refresh waits for the connection consent, which this start-up does not ask for yet.
    auto &defaults = UserDefaults::standard();
    TarnwickViewerStore store(TarnwickViewerClient(), defaults);
    TarnwickAgentService agents(defaults, TarnwickAgentIO::standard());
    // No settings window exists yet, so the settings actions are left empty.
    WorkWindowServices services;
    services.quit = [] { QApplication::quit(); };
    // Sample mode's own views (conversation, composer, details, readings, dialogs).
    installWorkSample(services, WorkUI::shared());
    WorkWindowView window(store, agents, WorkUI::shared(), {}, {}, WorkMessagesClient(),
                          std::move(services));
    window.setWindowTitle(QStringLiteral("Tarnwick"));
    window.resize(1180, 780);
    window.show();

    return QApplication::exec();
}
