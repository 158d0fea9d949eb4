#pragma once

// Links agent sessions that the hook feed has seen to investigations of the companion tool's
// ledger, on the user's request only, and from then on reports each linked session's new
// activity as coalesced observations. It owns the links (kept in the map file), the queues,
// the retries and the one state it publishes. Lives on the main thread.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/LedgerViewer/BridgeInvestigationStore.h"
#include "Overbrow/LedgerViewer/DesktopBridge.h"
#include "Overbrow/LedgerViewer/DesktopBridgeClient.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

namespace overbrow {

// How the wiring retries, coalesces and waits; the clock and the timers are injected.
struct DesktopBridgeOptions {
    int attachAttempts = 3; // below 1 counts as 1
    // The pause after failed attempt k is element k - 1, else the last; 1 s when empty.
    QList<double> retryBackoff{1.0, 4.0};
    double coalesceInterval = 5.0; // from a session's first queued observation to its flush
    int maxPendingPerSession = 50;
    // Runs `work` once after that many seconds; by default a timer on the main thread.
    std::function<void(double seconds, std::function<void()> work)> scheduler;
    // Pauses the calling task; by default a main-thread timer that the wiring's end cuts
    // short.
    std::function<QCoro::Task<>(double seconds)> sleeper;
    std::function<IntakeTime()> now;
};

class DesktopBridgeWiring : public QObject {
public:
    using Options = DesktopBridgeOptions;

    // `mapDirectory` is the folder of the map file; without one, the bridge folder of the
    // user's application folder. Loads the links; publishes nothing yet.
    DesktopBridgeWiring(DesktopBridgeClient client, std::optional<QString> mapDirectory = {},
                        Options options = {}, QObject *parent = nullptr);
    ~DesktopBridgeWiring() override;

    const BridgeState &state() const { return state_; }
    // Called with the state at every publication, changed or not.
    std::function<void(const BridgeState &)> onStateChange;

    // Takes in the hook feed's current sessions and rows (oldest first): notes the sessions
    // seen and their newest events, and queues observations of linked sessions.
    void sync(const std::vector<RegistrySession> &sessions,
              const std::vector<HookFeedEntry> &events);
    // Attaches the session to the investigation; true once the bridge confirmed it.
    QCoro::Task<bool> link(RegistrySession session, QString investigationId);
    std::optional<QString> linkedInvestigation(const RegistrySession &session) const;
    // Sends the session's queued observations (normally run by the scheduled flush).
    void flush(const QString &externalId);

    static QString coalescedSummary(const QList<PendingObservation> &queue, int droppedEarlier);

    const std::map<QString, QString> &investigations() const { return investigations_; }
    const BridgeInvestigationStore &store() const { return store_; }

private:
    void observe(const HookFeedEntry &event, const QString &externalId);
    void scheduleFlush(const QString &externalId);
    void publishState();
    double backoff(int attempt) const;
    void sent(const QString &externalId);
    void sendFailed(const QString &externalId, const QString &text,
                    const DesktopBridgeError &error);

    static QCoro::Task<bool> linkOn(QPointer<DesktopBridgeWiring> self, RegistrySession session,
                                    QString investigationId);
    static QCoro::Task<> sendOn(QPointer<DesktopBridgeWiring> self, QString externalId,
                                QString investigationId, QString text, QString requestId);

    BridgeState state_;
    DesktopBridgeClient client_;
    BridgeInvestigationStore store_;
    Options options_;
    std::map<QString, QString> investigations_;
    QSet<QString> seenKeys_;
    QHash<QString, IntakeTime> latestSeen_;
    QHash<QString, IntakeTime> lastObserved_;
    QSet<QString> inFlight_;
    QHash<QString, QList<PendingObservation>> pending_;
    QHash<QString, int> droppedEarlier_;
    QSet<QString> flushScheduled_;
    QSet<QString> sending_; // one send per session at a time, so they land in order
    std::optional<QString> lastFailure_;
    std::stop_source stop_; // ends pauses and aborts exchanges when the wiring goes
};

} // namespace overbrow
