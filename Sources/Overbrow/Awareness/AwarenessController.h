#pragma once

// The one observable object behind every awareness surface. It owns the awareness model and
// keeps it current: it reads the summary when asked, on the user's check interval and
// whenever an operator write settles; it follows the held requests, their second-approval
// marks and policy refusals; and it announces a change shortly after a time-limited part of
// the model (the recently-resolved window, the refusal notice) runs out, so that the views
// drop it without a new read. It lives on the GUI thread.

#include "Overbrow/Awareness/AwarenessCheckSetting.h"
#include "Overbrow/Awareness/AwarenessModel.h"
#include "Overbrow/Awareness/AwarenessSeams.h"
#include "Overbrow/Intake/ApprovalRecord.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace overbrow {

class NotificationHub;
class UserDefaults;

class AwarenessController : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Posted (no payload) whenever an operator write of the desktop needs-you section settles.
    static inline const QString operatorWriteSettled =
        QStringLiteral("app.vantrel.operatorWriteSettled");

    // Starts following the held requests and settled writes and arms the check timer; reads
    // nothing until the first refresh.
    AwarenessController(std::shared_ptr<AwarenessFetching> fetcher,
                        std::shared_ptr<AwarenessApprovalSource> approvals, Clock now,
                        std::shared_ptr<AwarenessScheduling> scheduler, UserDefaults &defaults,
                        NotificationHub &center, QObject *parent = nullptr);
    ~AwarenessController() override;

    const AwarenessModel &model() const { return model_; }
    const std::optional<QString> &leadDecisionId() const { return leadDecisionId_; }
    const AwarenessCheckSetting &check() const { return check_; }

    // Starts a new read; the read in flight is cancelled and its reply aborted.
    void refresh();
    void viewOpened() { refresh(); }
    // Whether the summary in hand may be shown as current at `now`.
    bool isFresh(const QDateTime &now) const;
    // Re-reads the check interval and re-arms the periodic check; the first periodic read
    // comes one full interval later.
    void applyCheckSetting();
    void finish(std::int64_t read, const LedgerResult<AwarenessResult> &result);
    // Marks a second-approval state from what the decision gate answered.
    void noteGate(const QString &requestId, const std::optional<DecisionGate> &gate);
    void noteBlockedByPolicy(const std::optional<QString> &reason);
    // Aligns the held requests' marks with the approval centre's pending records.
    void syncArmed(const QList<AwarenessRecordArm> &records);
    // An empty id is ignored.
    void setLeadDecision(const QString &id);

    // Held requests, plus the needs-you total of the summary in hand.
    std::int64_t badgeCount() const;
    std::optional<QDateTime> asOf() const;

signals:
    // Every publication of the model, even of an equal one, and the announcements at the end
    // of a time window (the model unchanged) so that every observer reads it again.
    void modelChanged();
    void leadDecisionIdChanged();

private:
    void publish(AwarenessModel model);
    void scheduleResolvedRerender();
    void scheduleBlockedRerender();
    static QCoro::Task<void> read(QPointer<AwarenessController> self,
                                  std::shared_ptr<AwarenessFetching> fetcher,
                                  std::optional<QString> cursor, std::int64_t number,
                                  std::stop_token stop);

    AwarenessModel model_;
    std::optional<QString> leadDecisionId_;
    std::shared_ptr<AwarenessFetching> fetcher_;
    std::shared_ptr<AwarenessApprovalSource> approvals_;
    Clock now_;
    std::shared_ptr<AwarenessScheduling> scheduler_;
    AwarenessCheckSetting check_;
    std::unique_ptr<AwarenessCancellable> periodic_;
    std::unique_ptr<AwarenessCancellable> resolvedTimer_;
    std::unique_ptr<AwarenessCancellable> blockedTimer_;
    std::optional<std::stop_source> readTask_;
};

} // namespace overbrow
