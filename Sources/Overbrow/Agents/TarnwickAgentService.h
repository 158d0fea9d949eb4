/*
 * Declares a GUI-thread object whose coroutines share one set of published fields and report
 * mostly through those fields and their change signals. Connect, disconnect and the device watch
 * do nothing until consent has been answered. A start-up that takes too long is reported as
 * stillStarting, and a separate late watch then polls the service and connects the harnesses. The
 * connecting and disconnecting sets and the upInProgress flag keep overlapping work apart, while
 * stop sources end the long loops. Because the object may be destroyed during a co_await, the
 * flows test a QPointer before they use its members again.
 */
#pragma once

#include "Overbrow/Agents/TarnwickAgentIO.h"
#include "Overbrow/Agents/TarnwickAgents.h"
#include "Overbrow/Agents/WorkConsent.h"
#include "Overbrow/Platform/ProcessActivity.h"
#include "Overbrow/Workspace/TarnwickDeviceMirror.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

namespace overbrow {

class UserDefaults;

// The waits of the agent connector. The defaults are the application's; tests shorten them.
struct TarnwickAgentTimings {
    double commandTimeout = 45; // seconds for a connect, a disconnect and `up`
    double listTimeout = 20;    // seconds for an `mcp list` check
    // How long startUp polls a running process before it settles for stillStarting. With the
    // default poll of 100 ms that is at most about 600 looks at the output.
    std::chrono::milliseconds startupDeadline{60000};
    std::chrono::milliseconds startupPoll{100};
    // Longest wait for the pipe readers once the process has ended, so that its last output is
    // available for the verdict.
    std::chrono::milliseconds drainGrace{1000};
    // Limits the late watch only while the owned process keeps running without answering. At 2000
    // ms a round, the default allows roughly 90 probes.
    std::chrono::milliseconds lateConnectDeadline{180000};
    std::chrono::milliseconds lateConnectInterval{2000};
    // The pause after a finished pass, not a fixed period: a pass of 3 s puts 18 s between two
    // starts.
    std::chrono::milliseconds watchInterval{15000};
};

// The agent connector: after the user's consent it finds the product's tool, makes sure the
// workspace service answers (starting and owning one when none does), connects and
// disconnects the agent harnesses, and keeps this Mac's sessions current. Lives on the GUI
// thread; every published property has a getter and a change signal.
class TarnwickAgentService : public QObject {
    Q_OBJECT
public:
    // A harness that is neither connected, missing nor failed has no kind here; it simply has no
    // entry in states_, which is what clearState leaves after a successful disconnect.
    struct HarnessStatus {
        enum class Kind { failed, notInstalled, connected };
        Kind kind = Kind::notInstalled;
        QString message; // failed only

        static HarnessStatus failed(QString text) { return {Kind::failed, std::move(text)}; }
        static HarnessStatus notInstalled() { return {Kind::notInstalled, {}}; }
        static HarnessStatus connected() { return {Kind::connected, {}}; }
        bool isConnected() const { return kind == Kind::connected; }
        bool isFailed() const { return kind == Kind::failed; }
        bool operator==(const HarnessStatus &) const = default;
    };

    // stillStarting is also the answer when the wait was stopped or the service object was
    // destroyed meanwhile, so it does not prove that a process is running.
    enum class ViewerStart { ready, failed, stillStarting };

    using HarnessSet = std::set<TarnwickHarnessID>;
    using HarnessStates = std::map<TarnwickHarnessID, HarnessStatus>;

    TarnwickAgentService(UserDefaults &defaults, TarnwickAgentIO io,
                         TarnwickAgentTimings timings = {},
                         std::shared_ptr<ProcessActivity> activity = ProcessActivity::system(),
                         QObject *parent = nullptr);
    ~TarnwickAgentService() override;

    // Posted by the late watch once the workspace service answers and the connection pass is
    // through, even if a single harness failed in that pass.
    static inline const QString agentsDidConnect =
        QStringLiteral("tarnwick.desktop.agentsDidConnect");
    // Remembers the workspace across launches and across a reset of the mirror state, so a later
    // pass starts from the same id.
    static inline const QString thisMacWorkspaceIdKey =
        QStringLiteral("tarnwick.desktop.thisMacWorkspaceId");

    // Published state.
    bool needsConsent() const { return needsConsent_; }
    bool listsSessions() const { return listsSessions_; }
    bool prepareFinished() const { return prepareFinished_; }
    const std::optional<QString> &startupFailure() const { return startupFailure_; }
    const HarnessSet &installed() const { return installed_; }
    const HarnessStates &states() const { return states_; }
    std::optional<HarnessStatus> state(TarnwickHarnessID harness) const;
    const HarnessSet &connecting() const { return connecting_; }
    const HarnessSet &disconnecting() const { return disconnecting_; }
    bool upInProgress() const { return upInProgress_; }
    const QList<TarnwickObservedSession> &deviceSessions() const { return deviceSessions_; }
    const std::optional<QString> &deviceWorkspaceId() const { return deviceWorkspaceId_; }
    const std::optional<QString> &deviceMirrorError() const { return deviceMirrorError_; }

    const WorkConsentStore &consent() const { return consent_; }
    const TarnwickAgentIO &io() const { return io_; }

    // Consent: stores the dialog's answer and releases waitForConsent().
    void answerConsent(const HarnessSet &offered, const HarnessSet &allowed, bool listsSessions);

    // Preparation, detection and the stop on quit.
    QCoro::Task<bool> waitForConsent();
    QCoro::Task<> prepare();
    QCoro::Task<> detect();
    void stopOwnedUp();

    // The user's connect and disconnect of one harness.
    QCoro::Task<> connect(TarnwickHarnessID harness);
    QCoro::Task<> disconnect(TarnwickHarnessID harness);

    // The list-sessions switch and the device watch.
    void setListsSessions(bool on);
    void startDeviceWatch();
    void stopDeviceWatch();
    // Turns false as soon as stopDeviceWatch drops the stop source, although the stopped loop may
    // still be finishing its current wait.
    bool deviceWatchRuns() const { return deviceWatch_.has_value(); }
    bool holdsProcessActivity() const { return heartbeatActivity_ != nullptr; }
    QCoro::Task<> fileDeviceSessions(QList<TarnwickObservedSession> sessions, bool remote);

    // The workspace service start-up.
    QCoro::Task<ViewerStart> startUp(QString executable, Environment environment);
    void watchUntilViewerIsReady(std::vector<TarnwickHarnessID> found, QString tarnwick,
                                 Environment environment);
    bool ownsRunningService() const;

    // Lookups shared by the flows.
    QCoro::Task<std::optional<QString>> resolvedTarnwick();
    std::vector<TarnwickHarnessID> installedAgents(const Environment &environment) const;
    std::optional<QString> launchPath(const QString &name, const QString &tarnwick,
                                      const QString &path) const;
    static std::optional<QString> executable(const QString &name, const QString &path);

    // The health probe of the workspace service, and the same against another address.
    static QCoro::Task<bool> viewerAnswers();
    static QCoro::Task<bool> healthAnswers(QUrl url, std::chrono::milliseconds timeout);
    static TarnwickCommandResult blockingRun(const QString &executable,
                                             const QStringList &arguments,
                                             const Environment &environment, double timeout);
    static QCoro::Task<TarnwickCommandResult> runToExit(QString executable, QStringList arguments,
                                                        Environment environment, double timeout);

    static std::optional<QString> rememberedThisMacWorkspaceId(const UserDefaults &defaults);
    static void rememberThisMacWorkspaceId(const QString &id, UserDefaults &defaults);

    // Checks and repairs of the agents' settings.
    QCoro::Task<bool> alreadyConfigured(TarnwickHarnessID harness, Environment environment);
    // disconnect treats nothingToRemove like removed: in both cases the harness's state is
    // cleared, and only failed is shown to the user.
    enum class OpenCodeRemovalKind { removed, nothingToRemove, failed };
    struct OpenCodeRemoval {
        OpenCodeRemovalKind kind = OpenCodeRemovalKind::nothingToRemove;
        QString message;
        bool operator==(const OpenCodeRemoval &) const = default;
    };
    static bool openCodeConfigIsUnsafe(const QString &home);
    static void repairCodexMarkers(const QString &home);
    static OpenCodeRemoval removeOpenCodeTarnwick(const QString &home);
    static QString openCodeConfigPath(const QString &home);
    std::vector<TarnwickHarnessID> upConnects(const Environment &environment) const;
    bool mayConnectAll(const std::vector<TarnwickHarnessID> &harnesses) const;

signals:
    void needsConsentChanged();
    void listsSessionsChanged();
    void prepareFinishedChanged();
    void startupFailureChanged();
    void installedChanged();
    void statesChanged();
    void connectingChanged();
    void disconnectingChanged();
    void upInProgressChanged();
    void deviceSessionsChanged();
    void deviceWorkspaceIdChanged();
    void deviceMirrorErrorChanged();
    // After the preparation task has ended.
    void preparationEnded();

private:
    using Self = QPointer<TarnwickAgentService>;

    void setNeedsConsent(bool value);
    void setListsSessionsValue(bool value);
    void setPrepareFinished(bool value);
    void setStartupFailure(std::optional<QString> value);
    void setInstalled(HarnessSet value);
    void setState(TarnwickHarnessID harness, HarnessStatus status);
    void clearState(TarnwickHarnessID harness);
    void replaceStates(HarnessStates value);
    void insertConnecting(TarnwickHarnessID harness);
    void removeConnecting(TarnwickHarnessID harness);
    void insertDisconnecting(TarnwickHarnessID harness);
    void removeDisconnecting(TarnwickHarnessID harness);
    void setUpInProgress(bool value);
    void setDeviceSessions(QList<TarnwickObservedSession> value);
    void setDeviceWorkspaceId(std::optional<QString> value);
    void setDeviceMirrorError(std::optional<QString> value);

    QCoro::Task<> runPreparation(std::stop_token token);
    QCoro::Task<> connectInstalled(std::vector<TarnwickHarnessID> harnesses, QString tarnwick,
                                   Environment environment, std::stop_token token);
    QCoro::Task<> connectThroughUp(QString tarnwick, Environment environment);
    // userRequested permits the clean-up of a stale OpenCode entry; the automatic pass sends false
    // and leaves that entry alone.
    QCoro::Task<> connectOne(TarnwickHarnessID harness, QString tarnwick, Environment environment,
                             bool userRequested);
    QCoro::Task<> runConnect(TarnwickHarnessID harness, QString tarnwick, Environment environment,
                             bool enroll);
    QCoro::Task<> lateConnect(std::vector<TarnwickHarnessID> found, QString tarnwick,
                              Environment environment, std::stop_token token);
    QCoro::Task<> deviceWatchLoop(std::stop_token token);
    QCoro::Task<ViewerStart> startUp(QString executable, Environment environment,
                                     std::stop_token token);
    Environment commandEnvironment(const std::optional<QString> &tool) const;
    // Combines the service-wide stop with the stop of one flow. It reads a member, so callers must
    // test their Self first, as in `!self || halted(token)`.
    bool halted(const std::stop_token &token) const {
        return stopRequested_ || token.stop_requested();
    }

    // Published.
    bool needsConsent_;
    bool listsSessions_;
    bool prepareFinished_ = false;
    std::optional<QString> startupFailure_;
    HarnessSet installed_;
    // Also carries results between coroutines: runConnect leaves its outcome here and connectOne
    // reads it back to decide about another attempt.
    HarnessStates states_;
    // Every path that ends a connect must take its harness out again; an entry left behind makes
    // connect() and disconnect() return early for that harness.
    HarnessSet connecting_;
    HarnessSet disconnecting_;
    // Set by startUp and deliberately left set when the deadline passes with the process still
    // running; the late watch clears it when it settles. Until then connect() only stores the
    // permission.
    bool upInProgress_ = false;
    QList<TarnwickObservedSession> deviceSessions_;
    std::optional<QString> deviceWorkspaceId_;
    std::optional<QString> deviceMirrorError_;

    // Private.
    bool prepareStarted_ = false;
    bool prepareEnded_ = false;
    std::stop_source prepareStop_;
    // Holds a value exactly while a watch counts as running. Each start creates a new stop source,
    // so a loop stopped earlier cannot be revived by the next start.
    std::optional<std::stop_source> deviceWatch_;
    // Carried from one pass to the next and replaced only by a pass whose token has not been
    // stopped.
    TarnwickDeviceMirror::State deviceMirror_;
    // Non-null only while the latest reading found local sessions; resetting it ends the activity.
    std::unique_ptr<ProcessActivity::Token> heartbeatActivity_;
    // Stop source of the newest late watch. Starting another one stops the previous watch first.
    std::optional<std::stop_source> lateConnectTask_;
    // The process launched by startUp. It stays here after a successful start, because the
    // workspace service keeps running in it.
    std::unique_ptr<ChildProcess> ownedUp_;
    bool stopRequested_ = false;
    // Not owned. The object passed to the constructor must outlive this service, since the device
    // watch reads and writes it on later passes.
    UserDefaults *defaults_;
    WorkConsentStore consent_;
    TarnwickAgentIO io_;
    TarnwickAgentTimings timings_;
    std::shared_ptr<ProcessActivity> activity_;
};

} // namespace overbrow
