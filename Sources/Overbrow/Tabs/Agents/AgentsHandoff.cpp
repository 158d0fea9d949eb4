/*
 * Picks the session to hand over and passes its gathered request to the compose store. The
 * header's route asks candidate() for a session, while a limit card brings its own; both meet in
 * handOver(), which either records an error in the draft store or stores the request, asks for the
 * tab and clears the error.
 */
#include "Overbrow/Tabs/Agents/AgentsHandoff.h"

#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HandoffCompose.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Tabs/Agents/AgentsLimitModel.h"

namespace overbrow::AgentsHandoff {

std::optional<RegistrySession> candidate(const std::vector<RegistrySession> &sessions,
                                         const std::vector<HookFeedEntry> &events) {
    // Both tests run on one session before the next is looked at, so a limit-hit session listed
    // ahead of a finished one wins.
    for (const RegistrySession &session : sessions) {
        if (session.state == RegistrySession::State::finished)
            return session;
        std::vector<std::string> summaries;
        for (const HookFeedEntry &entry : events)
            if (AgentsLimitModel::belongs(entry, session.key))
                summaries.push_back(entry.summary);
        if (HandoffCompose::limitReason(summaries))
            return session;
    }
    return std::nullopt;
}

namespace {

bool handOver(const Stores &stores, const RegistrySession &session) {
    auto request = HandoffComposeRequest::gather(session, stores.store.hookFeed().events());
    if (!request) {
        stores.drafts.setLastError(QStringLiteral("No events recorded for that session yet"));
        return false;
    }
    // The request is stored before the tab is asked for, so a tab that reacts at once finds it
    // pending. It is moved from here and must not be read below.
    stores.compose.setPendingRequest(std::move(request));
    stores.store.requestNotchTab(NotchTab::handoff);
    // A hand-off that went through leaves no earlier failure standing in the header.
    stores.drafts.setLastError(std::nullopt);
    return true;
}

} // namespace

bool requestCompose(const Stores &stores) {
    const HookFeed &feed = stores.store.hookFeed();
    const auto session = candidate(feed.registrySessionsNow(), feed.events());
    if (!session) {
        stores.drafts.setLastError(
            QStringLiteral("No finished or limit-hit session to hand off yet"));
        return false;
    }
    return handOver(stores, *session);
}

bool openHandoffTab(const Stores &stores, const RegistrySession &session) {
    if (!handOver(stores, session))
        return false;
    stores.store.requestOpenNotch();
    return true;
}

} // namespace overbrow::AgentsHandoff
