/*
 * Carries decisions, record changes and routes between the approval centre, the controller and the
 * main window. A tap goes through decide to the gate, and the gate's answer comes back into the
 * controller as a mark or a refusal notice. Record lists take a second path: beginRecordsWatch
 * sets the baseline, and recordsPublished then reports what is new against it, so the first has to
 * run before the second has any effect. The live functions build the whole chain on the shared
 * approval centre and the standard defaults.
 */
#include "Overbrow/Awareness/AwarenessHost.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/HookFeedHeldRequests.h"
#include "Overbrow/Awareness/LedgerAwarenessFetcher.h"
#include "Overbrow/Awareness/NotchAwarenessWiring.h"
#include "Overbrow/Awareness/RunLoopAwarenessScheduler.h"
#include "Overbrow/Awareness/StoreAwarenessHost.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"

namespace overbrow {

namespace {

// The notch store makes its host through a seam that the host's side fills. The library is an
// archive, and a program keeps only the files it names; nothing names the file of the store's
// side, so the seam is filled from here, which every program that has the host keeps.
const bool storeSeamAtStart = (installAwarenessSeams(), true);

std::optional<QString> optionalText(const std::optional<std::string> &text) {
    if (!text)
        return std::nullopt;
    return QString::fromStdString(*text);
}

} // namespace

AwarenessHost::AwarenessHost(std::unique_ptr<AwarenessController> controller,
                             AwarenessSettings settings, Decider decider, Opener openMainWindow)
    : controller_(std::move(controller)), settings_(settings), decider_(std::move(decider)),
      openMainWindow_(std::move(openMainWindow)) {}

AwarenessHost::~AwarenessHost() {
    // Ends delivery before the members are destroyed, since the connected lambda uses the
    // controller and the set of surfaced refusals. If no watch was started, the connection is
    // empty and this does nothing.
    disconnect(recordsSubscription_);
}

std::shared_ptr<AwarenessHost> AwarenessHost::live(const AwarenessStoreLink &store) {
    auto controller = std::make_unique<AwarenessController>(
        std::make_shared<LedgerAwarenessFetcher>(LedgerViewerClient::live()),
        std::make_shared<HookFeedHeldRequests>(store.hookFeed()), AwarenessController::Clock(),
        std::make_shared<RunLoopAwarenessScheduler>(), UserDefaults::standard(),
        NotificationHub::shared());
    auto host = std::make_shared<AwarenessHost>(
        std::move(controller), AwarenessSettings(UserDefaults::standard()),
        []() -> AwarenessDeciding & { return ApprovalCenter::shared(); },
        store.requestOpenMainWindow);
    // The constructor leaves the watch off, so it is started here, on the finished host.
    host->watchRecords(ApprovalCenter::shared());
    return host;
}

std::shared_ptr<AwarenessHost> AwarenessHost::live(AppStore &store) {
    return live(AwarenessStoreLink::of(store));
}

void AwarenessHost::openMainWindow(const MainRoute &route) const {
    if (openMainWindow_)
        openMainWindow_(route);
}

std::optional<DecisionGate> AwarenessHost::decide(const QString &requestId, bool allow) {
    const std::optional<QUuid> id = parseUUIDText(requestId.toStdString());
    if (!id)
        return std::nullopt;
    const HookApprovalDecision decision =
        allow ? HookApprovalDecision::allowOnce() : HookApprovalDecision::deny();
    // The decider is called for each decision, so the approval centre is looked up at that moment
    // and not kept.
    const DecisionGate gate = decider_().decideGated(*id, decision);
    // A refusal raises the policy notice and also goes to noteGate below; the other answers go to
    // noteGate alone.
    if (gate.kind == DecisionGate::Kind::refused)
        controller_->noteBlockedByPolicy(optionalText(gate.refusal.reason));
    controller_->noteGate(requestId, gate);
    return gate;
}

void AwarenessHost::syncArmed(const QList<AwarenessRecordArm> &records) {
    controller_->syncArmed(records);
}

void AwarenessHost::aimReturn(const MainRoute &route) {
    // Any other route leaves the last accepted target in place, so handleOpenTarnwick still opens
    // that one. Before the first accepted route it opens the inbox.
    if (route.kind != MainRoute::Kind::decision || route.id.empty())
        return;
    returnRoute_ = route;
    controller_->setLeadDecision(QString::fromStdString(route.id));
}

void AwarenessHost::handleRoute(const MainRoute &route, const std::function<void()> &dismiss) {
    openMainWindow(route);
    if (dismiss)
        dismiss();
}

void AwarenessHost::handleOpenTarnwick(const std::function<void()> &dismiss) {
    openMainWindow(returnRoute_);
    if (dismiss)
        dismiss();
}

AwarenessHost::Callbacks AwarenessHost::callbacks(std::function<void()> dismiss) {
    // The wiring gets a weak pointer, which is empty unless a shared_ptr already owns this host,
    // so callbacks must not be requested from a host built in any other way.
    return NotchAwarenessWiring::callbacks<AwarenessHost>(weak_from_this(), std::move(dismiss));
}

AwarenessActivityView *
AwarenessHost::makeActivityView(std::function<void()> dismiss,
                                std::function<void(double)> onMeasuredHeight) {
    Callbacks c = callbacks(std::move(dismiss));
    return new AwarenessActivityView(*controller_, settings_, std::move(c.onRoute),
                                     std::move(c.onDecide), std::move(c.onOpenTarnwick),
                                     std::move(onMeasuredHeight));
}

QList<AwarenessRecordArm> AwarenessHost::arms(const std::vector<ApprovalRecord> &records) {
    QList<AwarenessRecordArm> out;
    out.reserve(qsizetype(records.size()));
    // Settled records are passed on too, marked as not pending, and the order of the list is kept.
    for (const ApprovalRecord &record : records)
        out.push_back({QString::fromStdString(uuidText(record.id)), record.isPending(),
                       optionalText(record.confirmationPrompt)});
    return out;
}

bool AwarenessHost::surfacesRefusal(const ApprovalRecord &record) {
    return !record.isPending() && record.refusedDecisionAttempt.has_value();
}

void AwarenessHost::watchRecords(ApprovalCenter &center) {
    // recordsPublished drops every list until the baseline has been taken, so this step comes
    // before the connection.
    beginRecordsWatch(center.records());
    recordsSubscription_ = connect(&center, &ApprovalCenter::recordsChanged, this,
                                   [this, &center] { recordsPublished(center.records()); });
}

void AwarenessHost::beginRecordsWatch(const std::vector<ApprovalRecord> &records) {
    controller_->syncArmed(arms(records));
    for (const ApprovalRecord &record : records) {
        if (surfacesRefusal(record))
            surfacedRefusals_.insert(record.id);
    }
    watching_ = true;
}

void AwarenessHost::recordsPublished(const std::vector<ApprovalRecord> &records) {
    if (!watching_)
        return;
    controller_->syncArmed(arms(records));
    // From the last record to the first: each notice replaces the one before, so the one
    // that stays is that of the record nearest the start of the list.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (!surfacesRefusal(*it) || surfacedRefusals_.contains(it->id))
            continue;
        // Ids are not removed again here, so a record that stays in later lists is announced only
        // once.
        surfacedRefusals_.insert(it->id);
        const auto &verdict = it->request.policyVerdict;
        // A record without a verdict passes no reason, for which
        // AwarenessModel::noteBlockedByPolicy shows its fallback text.
        controller_->noteBlockedByPolicy(verdict ? optionalText(verdict->reason) : std::nullopt);
    }
}

} // namespace overbrow
