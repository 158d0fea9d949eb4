#pragma once

// The hook feed's held permission requests as the awareness controller's approval source.

#include "Overbrow/Awareness/AwarenessSeams.h"

#include <vector>

namespace overbrow {

class HookFeed;
struct HookPendingRequest;

class HookFeedHeldRequests : public AwarenessApprovalSource {
public:
    explicit HookFeedHeldRequests(HookFeed &feed) : feed_(feed) {}

    // In order: the request's UUID in upper-case text, its tool name (or its agent when it has
    // none), its one-line summary as the command, its expiry, and no mark.
    static QList<AwarenessHeldRequest> held(const std::vector<HookPendingRequest> &pending);

    QList<AwarenessHeldRequest> heldRequestsNow() const override;
    QMetaObject::Connection
    subscribe(QObject *context,
              std::function<void(const QList<AwarenessHeldRequest> &)> handler) override;

private:
    HookFeed &feed_;
};

} // namespace overbrow
