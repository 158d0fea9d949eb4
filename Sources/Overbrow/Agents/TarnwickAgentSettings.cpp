/*
 * Derives one settings row's status text and its Connect or Disconnect offer from what the agent
 * service currently reports, without changing the service.
 */
#include "Overbrow/Agents/TarnwickAgentSettings.h"

#include "Overbrow/Agents/TarnwickAgentService.h"

namespace overbrow::TarnwickAgentSettings {

using Kind = TarnwickAgentService::HarnessStatus::Kind;

// The order of checks is the priority: a running disconnect or connect hides the recorded status,
// and a recorded status hides the startup and installation texts.
QString detail(TarnwickHarnessID harness, const TarnwickAgentService &agents) {
    if (agents.disconnecting().contains(harness))
        return QStringLiteral("Disconnecting…");
    if (agents.connecting().contains(harness))
        return QStringLiteral("Connecting…");
    if (auto status = agents.state(harness)) {
        switch (status->kind) {
        case Kind::notInstalled:
            return QStringLiteral("Not installed");
        case Kind::connected:
            return QStringLiteral("Connected");
        case Kind::failed:
            return status->message;
        }
    }
    if (agents.upInProgress())
        return QStringLiteral("Tarnwick is still starting.");
    if (agents.installed().contains(harness))
        return QStringLiteral("Not connected");
    return QStringLiteral("Not installed");
}

bool offersDisconnect(TarnwickHarnessID harness, const TarnwickAgentService &agents) {
    auto status = agents.state(harness);
    if (!status)
        return false;
    // A failed removal still offers Disconnect so that it can be tried again. It is recognised by
    // its wording, so a message without this phrase loses the offer.
    return status->kind == Kind::connected ||
           (status->kind == Kind::failed &&
            status->message.contains(QStringLiteral("could not be removed")));
}

bool offersConnect(TarnwickHarnessID harness, const TarnwickAgentService &agents) {
    if (!agents.installed().contains(harness))
        return false;
    auto status = agents.state(harness);
    // A connected harness passes this test as well, so the result alone does not mean that Connect
    // fits the row.
    return !status || status->kind != Kind::notInstalled;
}

} // namespace overbrow::TarnwickAgentSettings
