/*
 * Finds the installed agents, connects them to the Tarnwick tool and publishes the progress
 * through setters that signal only real changes. Once consent is answered, `prepare` starts a
 * detached run that looks up the tool, detects agents, probes the viewer, starts it if it is
 * silent and then connects. `detect` only reports which agents are already configured, and gives
 * way once a preparation has started. The coroutines hold a `Self` that becomes null with the
 * service, and test it after a suspension before using members. Stop tokens end the work early,
 * and the functions at the end supply the application's real operations.
 */
#include "Overbrow/Agents/TarnwickAgentService.h"

#include "Overbrow/Agents/AgentTasks.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Workspace/TarnwickActions.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

namespace overbrow {

// Keeps a pointer to `defaults`, which therefore has to outlive the service.
TarnwickAgentService::TarnwickAgentService(UserDefaults &defaults, TarnwickAgentIO io,
                                           TarnwickAgentTimings timings,
                                           std::shared_ptr<ProcessActivity> activity,
                                           QObject *parent)
    : QObject(parent), defaults_(&defaults), consent_(defaults), io_(std::move(io)),
      timings_(timings), activity_(std::move(activity)) {
    // Assigned directly rather than through the setters: nothing can be connected to the signals
    // yet.
    needsConsent_ = !consent_.consentAnswered();
    listsSessions_ = consent_.listsSessions();
    deviceWorkspaceId_ = rememberedThisMacWorkspaceId(defaults);
}

TarnwickAgentService::~TarnwickAgentService() {
    // Coroutines that are still suspended see the stop and the missing object and end
    // without touching it; the owned service process is left running, as on release.
    prepareStop_.request_stop();
    if (deviceWatch_)
        deviceWatch_->request_stop();
    if (lateConnectTask_)
        lateConnectTask_->request_stop();
}

// MARK: published state

void TarnwickAgentService::setNeedsConsent(bool value) {
    if (needsConsent_ == value)
        return;
    needsConsent_ = value;
    emit needsConsentChanged();
}

// Changes the published value only; `answerConsent` stores the choice through `consent_`.
void TarnwickAgentService::setListsSessionsValue(bool value) {
    if (listsSessions_ == value)
        return;
    listsSessions_ = value;
    emit listsSessionsChanged();
}

void TarnwickAgentService::setPrepareFinished(bool value) {
    if (prepareFinished_ == value)
        return;
    prepareFinished_ = value;
    emit prepareFinishedChanged();
}

void TarnwickAgentService::setStartupFailure(std::optional<QString> value) {
    if (startupFailure_ == value)
        return;
    startupFailure_ = std::move(value);
    emit startupFailureChanged();
}

void TarnwickAgentService::setInstalled(HarnessSet value) {
    if (installed_ == value)
        return;
    installed_ = std::move(value);
    emit installedChanged();
}

// Nothing means that no status is known, which differs from a stored `notInstalled`.
std::optional<TarnwickAgentService::HarnessStatus>
TarnwickAgentService::state(TarnwickHarnessID harness) const {
    auto found = states_.find(harness);
    if (found == states_.end())
        return std::nullopt;
    return found->second;
}

// The first status for a harness always counts as a change, because a missing entry equals no
// status.
void TarnwickAgentService::setState(TarnwickHarnessID harness, HarnessStatus status) {
    auto found = states_.find(harness);
    if (found != states_.end() && found->second == status)
        return;
    states_[harness] = std::move(status);
    emit statesChanged();
}

void TarnwickAgentService::clearState(TarnwickHarnessID harness) {
    if (states_.erase(harness))
        emit statesChanged();
}

// Swaps the whole map with at most one signal, where a series of `setState` calls could send one
// for each harness.
void TarnwickAgentService::replaceStates(HarnessStates value) {
    if (states_ == value)
        return;
    states_ = std::move(value);
    emit statesChanged();
}

// A set, not a counter: a second insert is silent, and one remove ends the mark however often it
// was inserted.
void TarnwickAgentService::insertConnecting(TarnwickHarnessID harness) {
    if (connecting_.insert(harness).second)
        emit connectingChanged();
}

void TarnwickAgentService::removeConnecting(TarnwickHarnessID harness) {
    if (connecting_.erase(harness))
        emit connectingChanged();
}

void TarnwickAgentService::insertDisconnecting(TarnwickHarnessID harness) {
    if (disconnecting_.insert(harness).second)
        emit disconnectingChanged();
}

void TarnwickAgentService::removeDisconnecting(TarnwickHarnessID harness) {
    if (disconnecting_.erase(harness))
        emit disconnectingChanged();
}

void TarnwickAgentService::setUpInProgress(bool value) {
    if (upInProgress_ == value)
        return;
    upInProgress_ = value;
    emit upInProgressChanged();
}

void TarnwickAgentService::setDeviceSessions(QList<TarnwickObservedSession> value) {
    if (deviceSessions_ == value)
        return;
    deviceSessions_ = std::move(value);
    emit deviceSessionsChanged();
}

void TarnwickAgentService::setDeviceWorkspaceId(std::optional<QString> value) {
    if (deviceWorkspaceId_ == value)
        return;
    deviceWorkspaceId_ = std::move(value);
    emit deviceWorkspaceIdChanged();
}

void TarnwickAgentService::setDeviceMirrorError(std::optional<QString> value) {
    if (deviceMirrorError_ == value)
        return;
    deviceMirrorError_ = std::move(value);
    emit deviceMirrorErrorChanged();
}

// MARK: consent

void TarnwickAgentService::answerConsent(const HarnessSet &offered, const HarnessSet &allowed,
                                         bool listsSessions) {
    // The answer is stored first and `needsConsent` is cleared last, because that signal wakes
    // `waitForConsent`, whose caller may go straight on to `prepare`, which reads the stored
    // answer.
    consent_.record(offered, allowed, listsSessions);
    setListsSessionsValue(listsSessions);
    setPrepareFinished(false);
    setNeedsConsent(false);
}

// Returns true at once when no answer is needed, and false if the service was destroyed while
// waiting. The loop tests the value again because the signal reports a change in either direction.
QCoro::Task<bool> TarnwickAgentService::waitForConsent() {
    Self self(this);
    while (self && self->needsConsent_)
        co_await qCoro(self.data(), &TarnwickAgentService::needsConsentChanged);
    // The stream of values ends when the service goes away.
    co_return bool(self);
}

// MARK: lookups

QCoro::Task<std::optional<QString>> TarnwickAgentService::resolvedTarnwick() {
    // Named rather than a temporary of the awaited call: GCC 12 destroys such temporaries of
    // a co_await expression twice.
    std::function<std::optional<QString>()> work = [lookup = io_.tarnwick] {
        // The lookup was copied into the lambda, so the pool thread does not touch the service. An
        // unset lookup counts as no tool.
        return lookup ? lookup() : std::nullopt;
    };
    co_return co_await AgentTasks::offThread<std::optional<QString>>(std::move(work));
}

std::vector<TarnwickHarnessID>
TarnwickAgentService::installedAgents(const Environment &environment) const {
    // Programs are searched along the PATH of the given environment, not that of this process, so
    // detection agrees with the commands run in that environment.
    const QString path = environment.value(QStringLiteral("PATH"));
    auto facts = TarnwickAgents::installed(
        io_.home, [](const QString &p) { return QFileInfo::exists(p); },
        [&](const QString &name) { return io_.executable(name, path).has_value(); });
    std::vector<TarnwickHarnessID> found;
    for (const TarnwickHarnessFact &fact : facts) {
        if (fact.installed)
            found.push_back(fact.harness);
    }
    return found;
}

// Turns a command name into the path to launch. The tool's own name gives the copy already
// resolved, so the search path cannot pick another one. With the tool at /opt/bin/tarnwick-x, both
// "tarnwick" and "tarnwick-x" give that path, "/usr/bin/env" is returned as it is without a check
// that it exists, and "node" is searched for.
std::optional<QString> TarnwickAgentService::launchPath(const QString &name,
                                                        const QString &tarnwick,
                                                        const QString &path) const {
    if (name == QLatin1String("tarnwick"))
        return tarnwick;
    if (QFileInfo(tarnwick).fileName() == name)
        return tarnwick;
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return io_.executable(name, path);
}

std::optional<QString> TarnwickAgentService::executable(const QString &name, const QString &path) {
    return CommandRunner::executableNamed(name, path);
}

Environment TarnwickAgentService::commandEnvironment(const std::optional<QString> &tool) const {
    // Without a tool, a path under the home folder takes its place, so that agents can still be
    // detected in a usable environment. The file need not exist.
    const QString executable = tool.value_or(io_.home + QStringLiteral("/.local/bin/tarnwick"));
    return TarnwickActions::commandEnvironment(io_.environment, executable, io_.home);
}

// MARK: runner and health probe

TarnwickCommandResult TarnwickAgentService::blockingRun(const QString &executable,
                                                        const QStringList &arguments,
                                                        const Environment &environment,
                                                        double timeout) {
    return CommandRunner::blockingRun(executable, arguments, environment, timeout);
}

// The arguments are taken by value, so the coroutine owns them while it is suspended and the
// caller's copies may go away.
QCoro::Task<TarnwickCommandResult> TarnwickAgentService::runToExit(QString executable,
                                                                   QStringList arguments,
                                                                   Environment environment,
                                                                   double timeout) {
    co_return co_await CommandRunner::runToExit(std::move(executable), std::move(arguments),
                                                std::move(environment), timeout);
}

QCoro::Task<bool> TarnwickAgentService::viewerAnswers() {
    co_return co_await healthAnswers(QUrl(QStringLiteral("http://127.0.0.1:9415/health")),
                                     std::chrono::seconds(2));
}

QCoro::Task<bool> TarnwickAgentService::healthAnswers(QUrl url, std::chrono::milliseconds timeout) {
    if (!url.isValid())
        co_return false;
    // A manager of its own per probe, so that probes share no connection, cookie or cache.
    auto manager = std::make_unique<QNetworkAccessManager>();
    // The probe has to reach this machine directly; a configured proxy could answer in place of
    // the viewer.
    manager->setProxy(QNetworkProxy::NoProxy);
    manager->setCookieJar(nullptr);
    QNetworkRequest request(url);
    // A redirect is not followed. It comes back with its own 3xx status and fails the test for 200
    // below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Without this, a server that accepts the connection and stays silent would hold the
    // coroutine. The abort shows up as a reply error. Zero would turn the limit off.
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Declared after the manager and so destroyed before it, which matters because the manager is
    // the reply's parent and would otherwise delete it too.
    std::unique_ptr<QNetworkReply> reply(manager->get(request));
    co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a plain 200 counts: a 204 is no answer here, and a refused connection has no status at
    // all.
    const bool answered =
        reply->error() == QNetworkReply::NoError && status.isValid() && status.toInt() == 200;
    co_return answered;
}

// MARK: device workspace id

std::optional<QString>
TarnwickAgentService::rememberedThisMacWorkspaceId(const UserDefaults &defaults) {
    // A stored value of only spaces reads as nothing, so callers never get an empty id.
    auto stored = defaults.stringValue(thisMacWorkspaceIdKey);
    if (!stored)
        return std::nullopt;
    const QString trimmed = stored->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Trims as the reader does, so " abc " is stored as "abc". A blank id is ignored and does not
// erase the one already stored.
void TarnwickAgentService::rememberThisMacWorkspaceId(const QString &id, UserDefaults &defaults) {
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return;
    if (defaults.stringValue(thisMacWorkspaceIdKey) == trimmed)
        return;
    defaults.setString(thisMacWorkspaceIdKey, trimmed);
}

// MARK: preparation

QCoro::Task<> TarnwickAgentService::prepare() {
    // Returns at once without consent instead of waiting for it; a caller that wants to wait uses
    // `waitForConsent` first.
    if (!consent_.consentAnswered())
        co_return;
    Self self(this);
    if (!prepareStarted_) {
        // Set before the detached task is created, because that task runs at once up to its first
        // suspension, and a listener it signals may call `prepare` again. Such a call then only
        // waits.
        prepareStarted_ = true;
        // Runs on its own: a caller that goes away does not end the preparation.
        detach([](Self service, std::stop_token token) -> QCoro::Task<> {
            // The service and token are parameters rather than captures: parameters are copied
            // into the coroutine's frame, while captures would die with the temporary lambda.
            service->setPrepareFinished(false);
            co_await service->runPreparation(token);
            if (!service)
                co_return;
            // Set before either signal, so that a waiter woken by `preparationEnded` finds its
            // loop condition met.
            service->prepareEnded_ = true;
            service->setPrepareFinished(true);
            emit service->preparationEnded();
        }(self, prepareStop_.get_token()));
    }
    // The flag is tested before waiting, because the preparation may already have ended inside
    // `detach`, and a signal sent earlier would be missed.
    while (self && !self->prepareEnded_)
        co_await qCoro(self.data(), &TarnwickAgentService::preparationEnded);
}

// The steps of one preparation. The device watch starts first and so does not depend on the tool
// being found. After a wait, `self` is tested before any member is used, since the service may be
// gone by then.
QCoro::Task<> TarnwickAgentService::runPreparation(std::stop_token token) {
    Self self(this);
    startDeviceWatch();
    if (halted(token))
        co_return;
    const std::optional<QString> tool = co_await resolvedTarnwick();
    if (!self || halted(token))
        co_return;
    const Environment environment = commandEnvironment(tool);
    const std::vector<TarnwickHarnessID> found = installedAgents(environment);
    setInstalled(HarnessSet(found.begin(), found.end()));
    // Starts empty, so installed agents lose any earlier status until they are connected or fail;
    // only the missing ones get an entry here.
    HarnessStates fresh;
    for (TarnwickHarnessID h : TarnwickHarnessID::allCases()) {
        if (!installed_.contains(h))
            fresh[h] = HarnessStatus::notInstalled();
    }
    replaceStates(fresh);
    if (!tool) {
        const QString missing =
            QStringLiteral("Tarnwick CLI was not found. Install Tarnwick and try again.");
        setStartupFailure(missing);
        // Only installed agents are marked as failed; the others keep `notInstalled` from the map
        // above.
        for (TarnwickHarnessID h : found)
            setState(h, HarnessStatus::failed(missing));
        co_return;
    }
    const bool up = co_await io_.viewerIsUp();
    if (!self)
        co_return;
    // A viewer that already answers is used as it is: an earlier startup failure is cleared and no
    // process is started.
    if (up) {
        setStartupFailure(std::nullopt);
        if (halted(token))
            co_return;
        co_await connectInstalled(found, *tool, environment, token);
        co_return;
    }
    const ViewerStart start = co_await startUp(*tool, environment, token);
    if (!self || halted(token))
        co_return;
    // A slow start does not hold up the preparation: a watcher gets the agents, tool and
    // environment to connect later, and this run ends. Any other result goes on to connecting now.
    if (start == ViewerStart::stillStarting) {
        watchUntilViewerIsReady(found, *tool, environment);
        co_return;
    }
    co_await connectInstalled(found, *tool, environment, token);
}

QCoro::Task<> TarnwickAgentService::detect() {
    // Does nothing once a result has been published or a preparation has started. `answerConsent`
    // clears `prepareFinished_`, but a started preparation still blocks detection.
    if (prepareFinished_ || prepareStarted_)
        co_return;
    Self self(this);
    const std::optional<QString> tool = co_await resolvedTarnwick();
    // `prepare` may have started during the wait. From then on it owns the published states, and
    // writing here would overwrite its results.
    if (!self || self->prepareStarted_)
        co_return;
    const Environment environment = commandEnvironment(tool);
    const std::vector<TarnwickHarnessID> found = installedAgents(environment);
    if (prepareStarted_)
        co_return;
    setInstalled(HarnessSet(found.begin(), found.end()));
    for (TarnwickHarnessID h : TarnwickHarnessID::allCases()) {
        // The setters' signals can run listeners inside the call, and one of them may start a
        // preparation between two agents.
        if (prepareStarted_)
            co_return;
        if (installed_.contains(h)) {
            const bool configured = co_await alreadyConfigured(h, environment);
            if (!self || self->prepareStarted_)
                co_return;
            // An installed agent that is not configured ends up with no status, so `state` returns
            // nothing for it rather than a failure.
            if (configured)
                setState(h, HarnessStatus::connected());
            else
                clearState(h);
        } else {
            setState(h, HarnessStatus::notInstalled());
        }
    }
    // Reached only when no preparation took over; an interrupted detection leaves the flag to
    // `prepare`.
    setPrepareFinished(true);
}

// Stops the pending work before the process is terminated, so that suspended coroutines find the
// stop when they resume. Unlike the destructor, which leaves the process running, this ends it.
void TarnwickAgentService::stopOwnedUp() {
    stopRequested_ = true;
    // A stop cannot be taken back: tokens taken later from this same source are stopped from the
    // beginning.
    prepareStop_.request_stop();
    stopDeviceWatch();
    if (lateConnectTask_) {
        lateConnectTask_->request_stop();
        lateConnectTask_.reset();
    }
    setUpInProgress(false);
    // Only the process held in `ownedUp_` is ended; a viewer that was up without it is left
    // running.
    if (ownedUp_ && ownedUp_->isRunning())
        ownedUp_->terminate();
}

// False both when there is no owned process and when it has already exited.
bool TarnwickAgentService::ownsRunningService() const {
    return ownedUp_ && ownedUp_->isRunning();
}

// MARK: the application's operations

TarnwickAgentIO TarnwickAgentIO::standard() {
    // Home, working directory and environment are read once here, so later changes to them in this
    // process do not reach the service.
    TarnwickAgentIO io;
    io.home = QDir::homePath();
    io.workingDirectory = QDir::currentPath();
    io.environment = TarnwickActions::processEnvironment();
    io.tarnwick = [] { return TarnwickActions::resolveExecutable(); };
    // The functions capture nothing, so the struct can be moved or copied freely and does not
    // depend on any service object.
    io.executable = [](const QString &name, const QString &path) {
        return TarnwickAgentService::executable(name, path);
    };
    io.run = [](QString executable, QStringList arguments, Environment environment,
                double timeout) {
        return TarnwickAgentService::runToExit(std::move(executable), std::move(arguments),
                                               std::move(environment), timeout);
    };
    io.launch = [](const LaunchRequest &request) { return ChildProcess::launch(request); };
    io.viewerIsUp = [] { return TarnwickAgentService::viewerAnswers(); };
    // Works only from its arguments and a local result, as it is called off the GUI thread.
    io.sessions = [](const QString &home, const Environment &environment) {
        TarnwickSessionReading reading;
        reading.sessions = TarnwickDeviceSessions::load(home, QDateTime::currentDateTimeUtc());
        reading.remote = TarnwickActiveProfile::isRemote(home, environment);
        return reading;
    };
    io.viewer = TarnwickViewerClient();
    return io;
}

} // namespace overbrow
