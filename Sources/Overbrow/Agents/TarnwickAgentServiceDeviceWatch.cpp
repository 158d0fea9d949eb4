// The 15-second watch over this Mac's agent sessions and the list-sessions switch.

#include "Overbrow/Agents/AgentTasks.h"
#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"

#include "Overbrow/Foundation/DetachedTask.h"

#include <QDateTime>

namespace overbrow {

namespace {
// The reason passed to the process activity while local sessions are being watched.
const QString activityReason = QStringLiteral("Keeping This Mac agent sessions current");
} // namespace

// Ignored until consent is answered. The choice is written first, since startDeviceWatch asks
// consent_ for it. Switched on before preparation has started, it is only stored and published.
void TarnwickAgentService::setListsSessions(bool on) {
    if (!consent_.consentAnswered())
        return;
    defaults_->setBool(WorkConsentStore::listSessionsKey, on);
    setListsSessionsValue(on);
    if (on && prepareStarted_)
        startDeviceWatch();
    else if (!on)
        stopDeviceWatch();
}

// Repeated calls are harmless to the count of loops: an existing stop source means a watch is
// running, and no second one is started.
void TarnwickAgentService::startDeviceWatch() {
    if (!consent_.consentAnswered() || !consent_.listsSessions() || deviceWatch_)
        return;
    deviceWatch_.emplace();
    detach(deviceWatchLoop(deviceWatch_->get_token()));
}

// Also callable without a running watch. The stopped loop keeps its own token, so dropping the
// source here does not hide the request from it.
void TarnwickAgentService::stopDeviceWatch() {
    if (deviceWatch_) {
        deviceWatch_->request_stop();
        deviceWatch_.reset();
    }
    heartbeatActivity_.reset();
    setDeviceSessions({});
    setDeviceMirrorError(std::nullopt);
    deviceMirror_ = TarnwickDeviceMirror::State{};
}

QCoro::Task<> TarnwickAgentService::deviceWatchLoop(std::stop_token token) {
    Self self(this);
    const QString home = io_.home;
    const Environment environment = io_.environment;
    // Copied out of the service, because the work runs on another thread and must not reach into
    // an object that may be destroyed meanwhile.
    const auto read = io_.sessions;
    while (true) {
        if (!self || halted(token))
            co_return;
        // The agents' files are read off the GUI thread; only the result comes back here.
        std::function<TarnwickSessionReading()> work = [read, home, environment] {
            return read(home, environment);
        };
        const TarnwickSessionReading reading =
            co_await AgentTasks::offThread<TarnwickSessionReading>(std::move(work));
        if (!self || halted(token))
            co_return;
        setDeviceSessions(reading.sessions);
        // Remote or empty readings release the activity; otherwise the existing token is kept, so
        // it begins once and not on every pass.
        if (reading.remote || reading.sessions.isEmpty())
            heartbeatActivity_.reset();
        else if (!heartbeatActivity_)
            heartbeatActivity_ = activity_->begin(activityReason);
        // Awaited before the pause, so two passes of the same loop never overlap.
        co_await fileDeviceSessions(reading.sessions, reading.remote);
        if (!self || halted(token))
            co_return;
        co_await AgentTasks::sleepFor(timings_.watchInterval, token);
    }
}

QCoro::Task<> TarnwickAgentService::fileDeviceSessions(QList<TarnwickObservedSession> sessions,
                                                       bool remote) {
    if (!consent_.consentAnswered() || !consent_.listsSessions())
        co_return;
    Self self(this);
    // Only the watch that runs now may publish what this pass finds.
    const std::stop_token token = deviceWatch_ ? deviceWatch_->get_token() : std::stop_token();
    // Without a watch the token is a default one that never reports a stop, so a direct call can
    // still publish. The probe is skipped for remote sessions and after writes were stopped, and
    // ready stays false.
    bool ready = false;
    if (!remote && !deviceMirror_.writesStopped) {
        ready = co_await io_.viewerIsUp();
        if (!self)
            co_return;
    }
    if (halted(token))
        co_return;
    // After a reset the state has no id; the remembered one is filled in before the sync.
    if (!deviceMirror_.workspaceId)
        deviceMirror_.workspaceId = rememberedThisMacWorkspaceId(*defaults_);
    const TarnwickDeviceMirror::Outcome outcome = co_await TarnwickDeviceMirror::sync(
        deviceMirror_, sessions, QDateTime::currentDateTimeUtc(), ready, remote, io_.viewer, token);
    // A watch stopped during the sync has already cleared the published values, so its late
    // outcome is dropped instead of bringing them back.
    if (!self || token.stop_requested())
        co_return;
    deviceMirror_ = outcome.state;
    setDeviceWorkspaceId(deviceMirror_.workspaceId);
    setDeviceMirrorError(outcome.mirrorError);
    if (deviceMirror_.workspaceId)
        rememberThisMacWorkspaceId(*deviceMirror_.workspaceId, *defaults_);
    if (outcome.didEnsure)
        NotificationHub::shared().post(TarnwickDeviceMirror::deviceWorkspaceReadyNotification);
}

} // namespace overbrow
