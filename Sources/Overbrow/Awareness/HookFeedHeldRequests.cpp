/*
 * Turns the hook feed's pending approvals into the list that the awareness side takes. The direct
 * read and the subscription share one conversion, and a handler gets the whole list afresh on each
 * change.
 */
#include "Overbrow/Awareness/HookFeedHeldRequests.h"

#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/IntakeTypes.h"

#include <chrono>

namespace overbrow {

QList<AwarenessHeldRequest>
HookFeedHeldRequests::held(const std::vector<HookPendingRequest> &pending) {
    QList<AwarenessHeldRequest> out;
    out.reserve(qsizetype(pending.size()));
    for (const HookPendingRequest &r : pending) {
        // Cut to whole milliseconds, the finest step that QDateTime keeps.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(r.expiresAt.time_since_epoch());
        out.push_back({QString::fromStdString(uuidText(r.id)),
                       QString::fromStdString(r.toolName.value_or(r.agent)),
                       QString::fromStdString(r.summary),
                       QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::UTC), std::nullopt});
    }
    return out;
}

QList<AwarenessHeldRequest> HookFeedHeldRequests::heldRequestsNow() const {
    return held(feed_.pendingApprovals());
}

QMetaObject::Connection
HookFeedHeldRequests::subscribe(QObject *context,
                                std::function<void(const QList<AwarenessHeldRequest> &)> handler) {
    // The lambda holds this adapter by pointer, while the connection ends with the context or the
    // feed; the adapter must outlive it. Nothing is delivered on subscribing, so a caller reads
    // the first list itself.
    return QObject::connect(&feed_, &HookFeed::pendingApprovalsChanged, context,
                            [this, handler = std::move(handler)] { handler(heldRequestsNow()); });
}

} // namespace overbrow
