/*
 * Exercises AwarenessHost with a fake decider and a controller rig, checking how decisions,
 * published approval records and route aims become model state and callbacks. The first four tests
 * build a HostRig, drive the host and read the outcome from the controller's model, the decider's
 * log or the list of opened routes. Order matters for the records watch: published records
 * announce nothing until beginRecordsWatch has been given a baseline. The last two tests do
 * without the rig and check the host that a store makes for itself, then the route values.
 */
#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Awareness/StoreAwarenessHost.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/AppStore.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;

namespace {

// The lambdas given to the host capture this, so a rig must stay where it was constructed. A
// copied or moved rig would leave its host calling into the old object.
struct HostRig {
    ControllerRig rig;
    FakeDecider decider;
    QList<MainRoute> opened;
    // Declared last so that it is destroyed first, before the decider and the route list its
    // lambdas refer to.
    std::shared_ptr<AwarenessHost> host;

    HostRig() {
        // Requests 1 and 2 are held in this order, which is why the tests look for request 2 at
        // held()[1].
        rig.approvals->now = {held(uuid(1)), held(uuid(2))};
        host = std::make_shared<AwarenessHost>(
            rig.make(), AwarenessSettings(rig.defaults),
            [this]() -> AwarenessDeciding & { return decider; },
            [this](const MainRoute &route) { opened.push_back(route); });
    }
    AwarenessController &controller() { return host->controller(); }
    std::optional<AwarenessBlockedNotice> notice() {
        return controller().model().notice(rig.clock);
    }
};

// Gives the record and its request the same id. The refusal reason and the refused attempt are set
// independently, so a settled refusal without a reason can be built too, as record 8 is below.
ApprovalRecord record(int n, bool pending, std::optional<std::string> refusalReason = {},
                      bool refusedAttempt = false) {
    ApprovalRecord r;
    r.id = QUuid::fromString(uuid(n));
    r.request.id = r.id;
    r.state = pending ? ApprovalState::pending() : ApprovalState::expired();
    if (refusedAttempt)
        r.refusedDecisionAttempt = HookApprovalDecision::allowOnce();
    // Without a reason the record has no policy verdict from here, which is how the fallback text
    // of the notice is reached.
    if (refusalReason) {
        tarnwick::PolicyVerdict verdict;
        verdict.reason = *refusalReason;
        r.request.policyVerdict = verdict;
    }
    return r;
}

} // namespace

TEST(AwarenessHost, DecisionsGoThroughTheGate) {
    HostRig h;
    // Neither id is accepted, the second because of one trailing character. Such ids yield no gate
    // at all and never reach the decider, which is different from a refused gate.
    EXPECT_EQ(h.host->decide("not-a-uuid", true), std::nullopt);
    EXPECT_EQ(h.host->decide(uuid(1).toLower() + "x", true), std::nullopt);
    EXPECT_TRUE(h.decider.asked.empty());
    EXPECT_EQ(h.rig.publications, 0);

    EXPECT_EQ(h.host->decide(uuid(1), true), DecisionGate::applied());
    // The lower-case form of a held id must still reach the decider.
    h.host->decide(uuid(2).toLower(), false);
    ASSERT_EQ(h.decider.asked.size(), 2u);
    EXPECT_EQ(h.decider.asked[0],
              std::make_pair(QUuid::fromString(uuid(1)), HookApprovalDecision::allowOnce()));
    EXPECT_EQ(h.decider.asked[1].second, HookApprovalDecision::deny(std::nullopt));
    EXPECT_EQ(h.rig.publications, 0) << "an applied gate changes nothing";

    // Of the refusal's two strings, the second becomes the reason shown in the notice.
    h.decider.answer =
        DecisionGate::refused({std::string("r1"), std::string("Secrets stay local")});
    h.host->decide(uuid(1), true);
    ASSERT_TRUE(h.notice());
    EXPECT_EQ(h.notice()->reason, "Secrets stay local");

    // An armed gate marks the request that was decided, here request 2, and not the first one in
    // the list.
    h.decider.answer =
        DecisionGate::armedSecondApprover(std::string(ApprovalCenter::secondApproverPrompt));
    h.host->decide(uuid(2), true);
    EXPECT_EQ(h.controller().model().held()[1].armed, AwarenessArmedState::secondApproval);
}

TEST(AwarenessHost, RecordsWatchAnnouncesOnlyNewRefusals) {
    HostRig h;
    // Record 5 is settled and has a refused attempt, just like the records announced later, so it
    // stays silent purely because the watch has not begun.
    h.host->recordsPublished({record(5, false, "before the watch", true)});
    EXPECT_EQ(h.notice(), std::nullopt) << "nothing before the watch begins";

    const ApprovalRecord old = record(3, false, "old refusal", true);
    h.host->beginRecordsWatch({old, record(1, true)});
    EXPECT_EQ(h.notice(), std::nullopt) << "refusals present at the start are never announced";
    // The old refusal is published again in this and later lists, so the baseline has to be
    // remembered and not just compared once.
    h.host->recordsPublished({record(4, true), old});
    EXPECT_EQ(h.notice(), std::nullopt);

    // Pending with a refused attempt: nothing until it is settled.
    h.host->recordsPublished({record(6, true, "later", true), old});
    EXPECT_EQ(h.notice(), std::nullopt);
    // Record 6 was already seen while pending, yet it counts as new now that it is settled. Both
    // refusals are marked as surfaced, while the notice takes its reason from the first one in the
    // list.
    h.host->recordsPublished(
        {record(6, false, "first in list", true), record(7, false, "second", true), old});
    EXPECT_TRUE(h.host->surfacedRefusals().contains(QUuid::fromString(uuid(6))));
    EXPECT_TRUE(h.host->surfacedRefusals().contains(QUuid::fromString(uuid(7))));
    ASSERT_TRUE(h.notice());
    EXPECT_EQ(h.notice()->reason, "first in list");

    h.host->recordsPublished({record(8, false, std::nullopt, true)});
    EXPECT_EQ(h.notice()->reason, AwarenessModel::blockedByPolicyFallback);

    // Marks follow the pending records' prompts.
    ApprovalRecord armed = record(2, true);
    // The mark is derived from the prompt text: the distinct reviewer prompt gives
    // waitingDistinctReviewer, where the second approver prompt of a gate gave secondApproval.
    armed.confirmationPrompt = std::string(ApprovalCenter::distinctReviewerPrompt);
    h.host->recordsPublished({armed});
    EXPECT_EQ(h.controller().model().held()[1].armed, AwarenessArmedState::waitingDistinctReviewer);
    EXPECT_EQ(
        AwarenessHost::arms({armed}),
        (QList<AwarenessRecordArm>{{uuid(2), true, QString("Waiting for a second reviewer…")}}));
}

TEST(AwarenessHost, ReturnRouteAndCallbacks) {
    HostRig h;
    int dismissed = 0;
    const AwarenessHost::Callbacks c = h.host->callbacks([&] { ++dismissed; });
    c.onOpenTarnwick();
    EXPECT_EQ(h.opened, QList<MainRoute>{MainRoute::inbox()});
    EXPECT_EQ(dismissed, 1);

    // None of these routes moves the aim, including a decision whose id is empty. The lead
    // decision must stay unset as well, because aimReturn sets both together.
    for (const MainRoute &ignored :
         {MainRoute::lesson("les_1"), MainRoute::decision(""), MainRoute::inbox(),
          MainRoute::heldRequest(uuid(1).toStdString())})
        h.host->aimReturn(ignored);
    EXPECT_EQ(h.host->returnRoute(), MainRoute::inbox());
    EXPECT_EQ(h.controller().leadDecisionId(), std::nullopt);
    h.host->aimReturn(MainRoute::decision("dec_7"));
    EXPECT_EQ(h.host->returnRoute(), MainRoute::decision("dec_7"));
    EXPECT_EQ(h.controller().leadDecisionId(), QString("dec_7"));

    // Following a route opens it without changing the aim, so the next onOpenTarnwick still goes
    // to dec_7.
    c.onRoute(MainRoute::investigation("inv_1"));
    c.onOpenTarnwick();
    c.onDecide(uuid(1), false);
    EXPECT_EQ(h.opened, (QList<MainRoute>{MainRoute::inbox(), MainRoute::investigation("inv_1"),
                                          MainRoute::decision("dec_7")}));
    EXPECT_EQ(dismissed, 3) << "a decision does not dismiss";
    EXPECT_EQ(h.decider.asked.size(), 1u);

    // The callbacks must not keep the host alive. Once it is gone they turn into no-ops, and even
    // the dismiss call is skipped.
    h.host.reset();
    c.onRoute(MainRoute::inbox());
    c.onOpenTarnwick();
    c.onDecide(uuid(1), true);
    EXPECT_EQ(dismissed, 3) << "callbacks outliving the host do nothing";
    EXPECT_EQ(h.decider.asked.size(), 1u);
}

TEST(AwarenessHost, ActivityViewTakesThePrivacySettingWhenBuilt) {
    HostRig h;
    // This is a separate settings object over the same defaults, so the existing host picks up the
    // value when it builds its next view.
    AwarenessSettings(h.rig.defaults).setHideDetails(true);
    std::unique_ptr<AwarenessActivityView> hidden(h.host->makeActivityView({}, {}));
    EXPECT_TRUE(hidden->hideDetails());
    AwarenessSettings(h.rig.defaults).setHideDetails(false);
    EXPECT_TRUE(hidden->hideDetails()) << "read once, when built";
    std::unique_ptr<AwarenessActivityView> shown(h.host->makeActivityView({}, {}));
    EXPECT_FALSE(shown->hideDetails());
}

TEST(AwarenessHost, TheNotchStoreMakesTheLiveHostOnFirstUse) {
    testsupport::TempDir dir;
    AppStore store{AppStore::Parts{std::make_shared<HookSink>((dir / "hook.sock").string()),
                                   dir.path().string(), nullptr, nullptr, nullptr, nullptr}};
    installAwarenessSeams();
    std::shared_ptr<AwarenessHost> host = StoreAwarenessHost::of(store);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(StoreAwarenessHost::of(store), host) << "kept for the store's life";

    // An aim noted on the store must arrive at the host, as both the return route and the lead
    // decision.
    store.noteNotchReturn(NotchReturnAim{MainRoute::decision("dec_3")});
    EXPECT_EQ(host->returnRoute(), MainRoute::decision("dec_3"));
    EXPECT_EQ(host->controller().leadDecisionId(), QString("dec_3"));

    // The dismiss callback is empty here, so onRoute has to cope with having nothing to call.
    host->callbacks({}).onRoute(MainRoute::lesson("les_2"));
    EXPECT_EQ(store.pendingMainRoute(), MainRoute::lesson("les_2"));
    EXPECT_EQ(store.mainRouteChannel().pending, MainRoute::lesson("les_2"));
}

TEST(MainRoute, DestinationsAndTheReturnAim) {
    EXPECT_EQ(MainRoute::investigation("inv_1").destinationID(), "Investigations");
    for (const MainRoute &r : {MainRoute::decision("d"), MainRoute::lesson("l"),
                               MainRoute::heldRequest("h"), MainRoute::inbox()})
        EXPECT_EQ(r.destinationID(), "Inbox");
    NotchReturnAim aim;
    EXPECT_EQ(aim.openRoute(), MainRoute::inbox());
    aim.noteDecisionExpanded("dec_1");
    // An empty decision id is ignored, so the aim stays on dec_1.
    aim.noteDecisionExpanded("");
    EXPECT_EQ(aim.route, MainRoute::decision("dec_1"));
    EXPECT_EQ(AwarenessDestination::lesson("les_1").route(), MainRoute::lesson("les_1"));
}
