// The awareness surfaces over the real notch store: the awareness stack in its states (a
// summary in hand, a failed read, a held request sent over the socket, privacy mode), the
// awareness stages in a real notch root view, and the legacy closed strip in the legacy
// panel's root view.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Awareness/AwarenessActivityView.h"
#include "Overbrow/Awareness/AwarenessContentView.h"
#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Awareness/AwarenessHost.h"
#include "Overbrow/Awareness/AwarenessParsing.h"
#include "Overbrow/Awareness/AwarenessSettings.h"
#include "Overbrow/Awareness/HookFeedHeldRequests.h"
#include "Overbrow/Awareness/OrbView.h"
#include "Overbrow/Awareness/RunLoopAwarenessScheduler.h"
#include "Overbrow/Awareness/WingTailView.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Shell/Legacy/ClosedStripView.h"
#include "Overbrow/Shell/NotchAwareness.h"
#include "Overbrow/Shell/NotchAwarenessViews.h"
#include "Overbrow/Shell/NotchRootView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/PanelController.h"
#include "Overbrow/Stores/AppStore.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QAbstractButton>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

const gallery::Sender agent{"claude-code", 5101, "ttys051"};
const gallery::Sender other{"codex", 5102, "ttys052"};

// The ledger viewer's summary as the companion tool sends it.
const char *const kSummary = R"({
    "cursor": "c-9", "generatedAt": "2026-01-06T12:00:00Z", "validUntil": "2099-01-06T12:10:00Z",
    "window": {"since": "2026-01-05T12:00:00Z", "hours": 24},
    "counts": {"needsYou": {"decisions": 1, "lessons": 0, "total": 1}, "active": 1,
               "blocked": 0, "open": 1, "resolvedRecent": 0, "resolvedRecentImportant": 0,
               "cleanRecent": 2},
    "needsYou": [{"kind": "decision", "id": "dec_7", "investigationId": "inv_7",
                  "investigationTitle": "Release", "summary": "Ship the hotfix today?",
                  "createdAt": "2026-01-06T11:40:00Z", "reviewFlagCount": 0}],
    "active": [{"investigationId": "inv_8", "title": "Slow login", "severity": "high",
                "status": "open", "statusRule": "task_running",
                "statusChangedAt": "2026-01-06T10:00:00Z", "updatedAt": "2026-01-06T11:00:00Z",
                "currentTask": {"id": "t_8", "title": "Profile the handshake", "status": "running"}}],
    "blocked": [], "resolvedRecent": [],
    "truncated": {"needsYou": false, "active": false, "blocked": false, "resolvedRecent": false},
    "operations": {"deliveries": {"received": 1, "failed": 0, "awaitingObject": 0,
                                  "lastAt": "2026-01-06T11:59:00Z"},
                   "autoPrepareFailedRecent": 0}
})";

// Answers every read with the summary above, as a running ledger viewer would.
class SummaryFetcher : public AwarenessFetching {
public:
    // Both arguments are ignored and nothing is awaited, so the task completes without suspending
    // and a stop request has no effect on it.
    QCoro::Task<AwarenessFetch> awarenessSummary(std::optional<QString>, std::stop_token) override {
        // The parsed value is dereferenced unchecked, so kSummary has to stay valid JSON.
        co_return AwarenessParsing::parse(*tarnwick::JSONValue::parse(kSummary));
    }
};

// A host whose controller reads that summary and follows the store's held requests.
std::shared_ptr<AwarenessHost> summaryHost(AppStore &store) {
    // Two sources meet here: the summary is the fixed text above, while held requests come from
    // the store's own hook feed, so a request sent over the socket reaches this controller by the
    // ordinary route.
    auto controller = std::make_unique<AwarenessController>(
        std::make_shared<SummaryFetcher>(),
        std::make_shared<HookFeedHeldRequests>(store.hookFeed()), AwarenessController::Clock(),
        std::make_shared<RunLoopAwarenessScheduler>(), UserDefaults::standard(),
        NotificationHub::shared());
    // The host takes the controller over, and callers reach it through host->controller() from
    // here on. Decisions made in its views go to the shared ApprovalCenter; requests to open a
    // route end in the empty callback.
    auto host = std::make_shared<AwarenessHost>(
        std::move(controller), AwarenessSettings(UserDefaults::standard()),
        []() -> AwarenessDeciding & { return ApprovalCenter::shared(); }, [](const MainRoute &) {});
    host->watchRecords(ApprovalCenter::shared());
    return host;
}

// The stack's body has finished easing in after a change of state.
bool settledStack(AwarenessActivityView *view) {
    // Null counts as not settled, so the result of findChild can be passed straight in and a wait
    // simply goes on until the view exists.
    return view != nullptr && !view->content()->isFading();
}

// Finds a button by its accessible name, not its text. Hidden buttons are skipped, the first match
// wins, and the result is null when there is none, so callers check it before clicking.
QAbstractButton *buttonNamed(QWidget *root, const QString &name) {
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->accessibleName() == name)
            return b;
    return nullptr;
}

} // namespace

// Runs through two hosts. The first has the fixed summary and one view; the second is the live
// host, whose two views share one held request. That request stays undecided through the failed
// and privacy pictures and is answered by the last click.
TEST_F(GalleryTest, AwarenessStackInItsStates) {
    // A summary in hand.
    auto host = summaryHost(store());
    // The raw pointer from makeActivityView is owned here. Being declared after the host, the view
    // is also destroyed before it.
    std::unique_ptr<AwarenessActivityView> loaded(host->makeActivityView({}, {}));
    ASSERT_TRUE(showWindow(loaded.get(), {380, 400}));
    // The model has the summary before the widgets are sure to show it, so the model is waited for
    // first and the row on screen second.
    ASSERT_TRUE(eventually([&] { return host->controller().model().current().has_value(); },
                           "the summary read"));
    EXPECT_TRUE(
        eventually([&] { return shownTexts(loaded.get()).contains("Ship the hotfix today?"); },
                   "the decision row"));
    EXPECT_TRUE(reads(loaded.get(), {"Needs you", "Expand", "Menu"}));
    // A picture taken while the body is still fading would differ from run to run.
    ASSERT_TRUE(eventually([&] { return settledStack(loaded.get()); }, "the stack settling"));
    saveShot(loaded.get(), "awareness-loaded");
    loaded.reset();

    // The live host: no ledger viewer runs here, so the read fails.
    auto live = AwarenessHost::live(store());
    std::unique_ptr<AwarenessActivityView> failed(live->makeActivityView({}, {}));
    ASSERT_TRUE(showWindow(failed.get(), {380, 300}));
    ASSERT_TRUE(eventually(
        [&] {
            // Not loading is not enough by itself: before the read starts the model is idle and
            // not loading either. Both conditions together mean the read has begun and ended.
            return !live->controller().model().isLoading() &&
                   !std::holds_alternative<AwarenessModel::Idle>(
                       live->controller().model().phase());
        },
        "the failed read"));
    // The expected wording is taken from the model and looked up among the view's accessible
    // names, so this checks that the view passes the headline on, whatever the failure is called.
    const AwarenessHeadline headline =
        live->controller().model().headline(QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(eventually([&] { return accessibleNames(failed.get()).contains(headline.text); },
                           "the failure's status"));
    ASSERT_TRUE(eventually([&] { return settledStack(failed.get()); }, "the stack settling"));
    EXPECT_TRUE(shows(failed.get(), {"Counts unavailable until it is back"}));
    saveShot(failed.get(), "awareness-failed");

    // A held request over the socket: its card, decided through the stack.
    auto held = hold(gallery::bashPermission("make test", "s-h"), agent);
    // The optional has to hold a request, because it is dereferenced for the reply at the end of
    // the test.
    ASSERT_TRUE(held);
    ASSERT_TRUE(eventually([&] { return shownTexts(failed.get()).contains("Allow once"); },
                           "the held request's card"));
    EXPECT_TRUE(shows(failed.get(), {"Bash", "Allow once", "Deny"}));
    EXPECT_TRUE(reads(failed.get(), {"Allow once", "Deny", "Needs you"}));
    ASSERT_TRUE(eventually([&] { return settledStack(failed.get()); }, "the stack settling"));
    saveShot(failed.get(), "awareness-held");

    // Privacy mode, as the next view built takes it.
    AwarenessSettings(UserDefaults::standard()).setHideDetails(true);
    // The request is still undecided, so this second view on the same host has the same card to
    // draw, now with its command replaced.
    std::unique_ptr<AwarenessActivityView> privacy(live->makeActivityView({}, {}));
    ASSERT_TRUE(showWindow(privacy.get(), {380, 300}));
    EXPECT_TRUE(eventually(
        [&] { return shownTexts(privacy.get()).contains("Command hidden (privacy mode)"); },
        "the hidden command"));
    // Comes after the wait for the hidden-command text on purpose: before the card is drawn, the
    // command would be absent anyway and the check would prove nothing.
    EXPECT_TRUE(showsNone(privacy.get(), {"make test"}));
    EXPECT_TRUE(reads(privacy.get(), {"Review in Tarnwick", "Allow once", "Deny"}));
    ASSERT_TRUE(eventually([&] { return settledStack(privacy.get()); }, "the stack settling"));
    saveShot(privacy.get(), "awareness-privacy");

    // The search starts at the privacy view because the earlier window is still alive on the same
    // host and showed a button of the same name.
    QAbstractButton *allow = buttonNamed(privacy.get(), "Allow once");
    ASSERT_NE(allow, nullptr);
    allow->click();
    // The reply that reaches the waiting sender is the allow decision's text plus a newline, which
    // shows that the click went all the way from the view to the socket.
    EXPECT_EQ(held->waitForReply(), std::optional(tarnwick::HookDecision::allow().reply() + "\n"));
}

// Takes one root view through closed, peek and open with two requests held throughout. They are
// decided only at the end, since the closed count, the peek's card and its "1 more" text depend on
// them.
TEST_F(GalleryTest, AwarenessStagesInTheNotchRootView) {
    OverbrowModel model;
    model.contentMode = NotchContentMode::awareness;
    // A made-up screen of 1440 by 900, with a visible part 25 shorter (900 - 875), keeps the
    // layout independent of the display the test runs on.
    NotchScreenSnapshot screen;
    screen.id = 1;
    screen.frame = {0, 0, 1440, 900};
    screen.visibleFrame = {0, 0, 1440, 875};
    model.setLayout(NotchLayout::compute(screen, NotchDimensions::awareness()));
    // The heights the stages measure size their stages, as the panel controller does it.
    const NotchLayout base = model.layout();
    // Starts from the base layout at each call, not from the model's current one, so earlier
    // heights do not pile up. Both heights are applied whichever measure changed; otherwise a new
    // peek height would throw away the open height. A measure that yields no height leaves the
    // base value in place.
    const auto resize = [&] {
        NotchLayout next = base;
        const double notch = base.notchRect.height;
        if (auto h = NotchAwarenessGeometry::peekHeight(model.peekMeasure(), notch))
            next = next.withPeekHeight(*h);
        if (auto h = NotchAwarenessGeometry::openHeight(model.openMeasure().pageIdealHeight, notch,
                                                        base.openHeightCap()))
            next = next.withOpenHeight(*h, NotchDimensions::awareness().openHeight);
        model.setLayout(next);
    };
    // Connected before the root view is built, so measures reported during its construction
    // already reach the layout.
    QObject::connect(&model, &OverbrowModel::peekMeasureChanged, resize);
    QObject::connect(&model, &OverbrowModel::openMeasureChanged, resize);
    auto host = summaryHost(store());
    NotchRootView root(model, AwarenessNotchLive::stages(model, host));
    root.setReduceMotion(true);
    ASSERT_TRUE(showWindow(&root, {560, 420}));

    auto first = hold(gallery::bashPermission("rm -rf dist", "s-1"), agent);
    auto second = hold(gallery::bashPermission("npm publish", "s-2"), other);
    ASSERT_TRUE(first && second);
    // Both requests have to be in before the stages are checked, or the count and the peek text
    // could be read with one still missing.
    ASSERT_TRUE(eventually([&] { return host->controller().model().held().size() == 2; },
                           "two held requests"));
    auto *strip = root.findChild<AwarenessNotchClosedStrip *>();
    ASSERT_NE(strip, nullptr);
    // The two held requests set the lower bound; a higher count passes as well.
    EXPECT_TRUE(eventually([&] { return strip->strip().badgeCount >= 2; }, "the closed count"));
    // The strip's own name is the expected value, so this checks that the root exposes it and not
    // how it is worded.
    EXPECT_TRUE(reads(&root, {strip->accessibleName()}));
    ASSERT_TRUE(eventually([&] { return !root.isAnimating(); }, "the closed stage settling"));
    saveShot(&root, "awareness-stages-closed");

    model.setSize(NotchSize::peek);
    QWidget *peek = root.findChild<AwarenessNotchPeekLive *>();
    ASSERT_NE(peek, nullptr);
    // Visibility alone is not enough, because the stage can be visible while it is still moving;
    // the same pair of conditions is used for the open stage.
    ASSERT_TRUE(eventually([&] { return !root.isAnimating() && peek->isVisible(); }, "the peek"));
    // One of the two requests is on the card, which leaves 2 - 1 = 1 for the waiting line.
    EXPECT_TRUE(shows(peek, {"Bash", "1 more request waiting", "Allow once", "Deny"}));
    EXPECT_TRUE(eventually([&] { return model.peekMeasure().has_value(); }, "the peek height"));
    saveShot(&root, "awareness-stages-peek");

    model.setSize(NotchSize::open);
    QWidget *open = root.findChild<AwarenessNotchOpenLive *>();
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(eventually([&] { return !root.isAnimating() && open->isVisible(); }, "the open"));
    EXPECT_TRUE(eventually(
        [&] {
            // Any one of the three texts is accepted: the decision's summary, the count of items,
            // or the tool of a held request.
            return shownTexts(open).contains("Ship the hotfix today?") ||
                   shownTexts(open).contains("2 items need you") ||
                   shownTexts(open).contains("Bash");
        },
        "the stack"));
    // This measure is what the resize handler above turns into the height of the open stage.
    EXPECT_TRUE(eventually([&] { return model.openMeasure().pageIdealHeight.has_value(); },
                           "the open height"));
    ASSERT_TRUE(eventually([&] { return settledStack(open->findChild<AwarenessActivityView *>()); },
                           "the stack settling"));
    saveShot(&root, "awareness-stages-open");

    // Decided directly at the centre and not through buttons. Both decisions come before the waits
    // below, which have no reply to receive until a request is decided.
    ASSERT_TRUE(approvals().decide(first->id(), HookApprovalDecision::deny()));
    ASSERT_TRUE(approvals().decide(second->id(), HookApprovalDecision::deny()));
    EXPECT_TRUE(first->waitForReply().has_value());
    EXPECT_TRUE(second->waitForReply().has_value());
}

// The strip is checked twice in the same root: with no sessions, then with one session working and
// another waiting on a held request.
TEST_F(GalleryTest, LegacyClosedStripInTheNotchRootView) {
    auto controller = legacyPanel();
    NotchRootView &root = controller->rootView();
    // The strip is taken from the closed layer, and the cast gives null if that layer holds
    // another kind of content.
    auto *strip = qobject_cast<ClosedStripView *>(root.layer(NotchSize::closed)->content());
    ASSERT_NE(strip, nullptr);
    controller->show();
    ASSERT_TRUE(
        eventually([&] { return strip->isVisible() && !root.isAnimating(); }, "the closed strip"));
    // Nothing going on: the tail (the clipboard when it changed, else the bridge chip).
    EXPECT_TRUE(strip->showsTail());
    EXPECT_TRUE(reads(&root, {"Tarnwick notch — connect your agents. Activate to open."}));
    saveShot(&root, "legacy-closed-root-tail");

    // This session and the held request's come from different senders, which gives the label its
    // figures: 2 sessions, 1 of them waiting.
    ASSERT_TRUE(send(gallery::hookEvent("UserPromptSubmit", "s-a"), other));
    auto held = hold(gallery::bashPermission("make deploy", "s-b"), agent);
    ASSERT_TRUE(held);
    ASSERT_TRUE(eventually([&] { return strip->wing()->id() == ClosedWingID::liveActivity; },
                           "the live wing"));
    // Checked without a wait of its own, so the orb has to be in its alert mood by the time the
    // wing has changed.
    EXPECT_EQ(strip->orb()->mood(), OrbMood::alert);
    EXPECT_TRUE(eventually(
        [&] {
            return strip->accessibleName() ==
                   "Tarnwick notch — 2 sessions, 1 waiting on you. Activate to open.";
        },
        "the strip's label"));
    EXPECT_TRUE(reads(&root, {"Tarnwick notch — 2 sessions, 1 waiting on you. Activate to open."}));
    saveShot(&root, "legacy-closed-root-live");

    // Answers the sender, so the test does not end with a request still held; here it matters only
    // that some reply arrives.
    ASSERT_TRUE(approvals().decide(held->id(), HookApprovalDecision::deny()));
    EXPECT_TRUE(held->waitForReply().has_value());
}
