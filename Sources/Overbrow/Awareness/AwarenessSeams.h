#pragma once

// The small interfaces through which the awareness controller reaches the outside: where
// summaries come from, where held requests come from, and the timers it runs. Each has one
// conformer in the application; tests stand fakes in for them. The deciding interface lives
// with the approval centre (Intake/ApprovalRecord.h).

#include "Overbrow/Awareness/AwarenessHeldRequest.h"
#include "Overbrow/Awareness/AwarenessSummary.h"
#include "Overbrow/LedgerViewer/LedgerViewerError.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QObject;

namespace overbrow {

// The summary, the viewer's failure, or nothing when `stop` ended the read first.
using AwarenessFetch = std::optional<LedgerResult<AwarenessResult>>;

class AwarenessFetching {
public:
    virtual ~AwarenessFetching() = default;
    virtual QCoro::Task<AwarenessFetch> awarenessSummary(std::optional<QString> ifCursor,
                                                         std::stop_token stop) = 0;
};

class AwarenessApprovalSource {
public:
    virtual ~AwarenessApprovalSource() = default;
    virtual QList<AwarenessHeldRequest> heldRequestsNow() const = 0;
    // Calls `handler` with every later held list (not the current one), on the thread that
    // changes the list, until `context` is destroyed.
    virtual QMetaObject::Connection
    subscribe(QObject *context,
              std::function<void(const QList<AwarenessHeldRequest> &)> handler) = 0;
};

// Stops one timer: its action never runs again.
class AwarenessCancellable {
public:
    virtual ~AwarenessCancellable() = default;
    virtual void cancel() = 0;
};

class AwarenessScheduling {
public:
    virtual ~AwarenessScheduling() = default;
    // A one-shot timer after `seconds`.
    virtual std::unique_ptr<AwarenessCancellable> after(double seconds,
                                                        std::function<void()> action) = 0;
    // A repeating timer; its first firing comes one interval after the call.
    virtual std::unique_ptr<AwarenessCancellable> every(double seconds,
                                                        std::function<void()> action) = 0;
};

// One approval record as the controller needs it.
struct AwarenessRecordArm {
    QString id; // the record's identifier in UUID text form
    bool isPending = false;
    std::optional<QString> confirmationPrompt;
    bool operator==(const AwarenessRecordArm &) const = default;
};

} // namespace overbrow
