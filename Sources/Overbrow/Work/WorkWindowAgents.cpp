/*
 * Connects the window to the agent service. The constructor delegates to the one without agents,
 * then installs a function that takes a fresh snapshot of the service whenever it is called, and
 * has three service signals trigger agentsChanged().
 */
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Work/WorkWindowView.h"

#include <QPointer>

namespace overbrow {

WorkAgentsInput WorkWindowView::agentsInput(const TarnwickAgentService &agents) {
    WorkAgentsInput input;
    input.installed = agents.installed();
    for (const auto &[harness, status] : agents.states()) {
        // A harness that is neither connected nor failed goes into neither set.
        if (status.isConnected())
            input.connected.insert(harness);
        else if (status.isFailed())
            input.failed.insert(harness);
    }
    for (const auto &session : agents.deviceSessions())
        input.sessions.append({session.id, session.harness, session.title,
                               session.kind == TarnwickObservedSession::Kind::working});
    return input;
}

WorkWindowView::WorkWindowView(TarnwickViewerStore &store, TarnwickAgentService &agents, WorkUI &ui,
                               std::function<void()> openSettings,
                               std::function<void()> openAgentSettings,
                               WorkMessagesClient messagesClient, WorkWindowServices services,
                               QWidget *parent)
    : WorkWindowView(store, ui, std::move(openSettings), std::move(openAgentSettings),
                     std::move(messagesClient), std::move(services), parent) {
    // The stored function may outlive the service. QPointer turns null when the service is
    // destroyed, and the function then returns an empty input.
    QPointer<TarnwickAgentService> source(&agents);
    setAgents([source] { return source ? agentsInput(*source) : WorkAgentsInput{}; });
    for (auto signal :
         {&TarnwickAgentService::installedChanged, &TarnwickAgentService::statesChanged,
          &TarnwickAgentService::deviceSessionsChanged})
        connect(&agents, signal, this, [this] { agentsChanged(); });
}

} // namespace overbrow
