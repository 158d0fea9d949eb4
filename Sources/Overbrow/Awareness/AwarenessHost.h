#pragma once

// Ties the awareness controller to the rest of the notch shell: it owns the one live
// controller over the ledger viewer and the notch store's hook feed; it turns the user's
// allow and deny taps into gated decisions of the approval centre and reports the gate's
// answer back to the model; it watches the approval centre's records so that second-approval
// marks and policy refusals raised anywhere reach the awareness surfaces; it remembers the
// main-window route the surfaces return to; and it builds the controller-bound activity view.
// It lives on the GUI thread and is always held by a shared pointer (its callbacks hold it
// weakly).

#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Awareness/AwarenessStoreLink.h"
#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace overbrow {

class AppStore;
class ApprovalCenter;
class AwarenessActivityView;

class AwarenessHost : public QObject, public std::enable_shared_from_this<AwarenessHost> {
    Q_OBJECT
public:
    using Route = MainRoute;
    using Decider = std::function<AwarenessDeciding &()>;
    using Opener = std::function<void(const MainRoute &)>;

    // The three actions that an awareness view needs.
    struct Callbacks {
        std::function<void(const MainRoute &)> onRoute;
        std::function<void(const QString &requestId, bool allow)> onDecide;
        std::function<void()> onOpenTarnwick;
    };

    // Does not start the records watch.
    AwarenessHost(std::unique_ptr<AwarenessController> controller, AwarenessSettings settings,
                  Decider decider, Opener openMainWindow);
    ~AwarenessHost() override;

    // The live host over the notch store: the controller reads the ledger viewer and follows
    // the store's hook feed; decisions go to the shared approval centre, whose records it
    // watches; the main window opens through the store.
    static std::shared_ptr<AwarenessHost> live(const AwarenessStoreLink &store);
    static std::shared_ptr<AwarenessHost> live(AppStore &store);

    AwarenessController &controller() const { return *controller_; }
    const AwarenessSettings &settings() const { return settings_; }
    const MainRoute &returnRoute() const { return returnRoute_; }
    void openMainWindow(const MainRoute &route) const;

    // None, and nothing asked, when the id is not a UUID text. Allow is "allow once", deny
    // carries no reason; the surfaces never offer the session-wide allow.
    std::optional<DecisionGate> decide(const QString &requestId, bool allow);
    void syncArmed(const QList<AwarenessRecordArm> &records);
    // Only a decision route with an id changes anything.
    void aimReturn(const MainRoute &route);
    void handleRoute(const MainRoute &route, const std::function<void()> &dismiss);
    void handleOpenTarnwick(const std::function<void()> &dismiss);
    Callbacks callbacks(std::function<void()> dismiss);
    // A new view (the caller owns it), with details hidden as the setting says right now.
    AwarenessActivityView *makeActivityView(std::function<void()> dismiss,
                                            std::function<void(double)> onMeasuredHeight);

    // The records watch: follows the centre's records from now on.
    void watchRecords(ApprovalCenter &center);
    // Its two steps. At the start the marks are aligned and the refusals already present are
    // taken as surfaced, so that they are never announced; each later list aligns the marks
    // and announces the refusals not surfaced before.
    void beginRecordsWatch(const std::vector<ApprovalRecord> &records);
    void recordsPublished(const std::vector<ApprovalRecord> &records);
    static QList<AwarenessRecordArm> arms(const std::vector<ApprovalRecord> &records);
    // A settled request on which the user tried a decision that the policy refused.
    static bool surfacesRefusal(const ApprovalRecord &record);
    const std::unordered_set<QUuid, QUuidHash> &surfacedRefusals() const {
        return surfacedRefusals_;
    }

private:
    std::unique_ptr<AwarenessController> controller_;
    AwarenessSettings settings_;
    Decider decider_;
    Opener openMainWindow_;
    MainRoute returnRoute_ = MainRoute::inbox();
    QMetaObject::Connection recordsSubscription_;
    bool watching_ = false;
    std::unordered_set<QUuid, QUuidHash> surfacedRefusals_;
};

} // namespace overbrow
