#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/LedgerAwarenessFetcher.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;
using ledgertest::StandIn;

// The controller over the stand-in viewer: the first read asks for a full summary, the next
// one sends its cursor back and takes the short answer that nothing changed.
TEST(AwarenessViewer, CursorRoundTripThroughTheController) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    ControllerRig rig;
    rig.fetcher.reset();
    auto fetcher = std::make_shared<LedgerAwarenessFetcher>(
        LedgerViewerClient(viewer.base(), URLSessionLedgerTransport{},
                           [] { return std::optional(StandIn::token()); }));
    // The clock lambda captures the rig by reference, so moving rig.clock later changes the time
    // the controller sees.
    AwarenessController controller(
        fetcher, nullptr, [&] { return rig.clock; }, rig.scheduler, rig.defaults, rig.hub);
    const auto loaded = [&] {
        return std::holds_alternative<AwarenessModel::Loaded>(controller.model().phase());
    };
    controller.refresh();
    ASSERT_TRUE(ledgertest::waitUntil(loaded));
    const AwarenessSummary first = controller.model().current()->summary;
    EXPECT_EQ(first.cursor, "c-1");
    EXPECT_EQ(first.counts.cleanRecent, 3);
    EXPECT_EQ(controller.badgeCount(), 2);

    // The extra minute lets the test tell a confirmed summary from an untouched one: the content
    // must stay equal to the first while readAt moves to the new time.
    rig.clock = rig.clock.addSecs(60);
    controller.refresh();
    ASSERT_TRUE(ledgertest::waitUntil(loaded));
    EXPECT_EQ(controller.model().current()->summary, first);
    EXPECT_EQ(controller.model().current()->readAt, rig.clock) << "confirmed, not re-read";

    const auto log = viewer.log();
    ASSERT_EQ(log.size(), 2);
    // The logged body is itself a string of JSON, so it is parsed again before params is taken
    // out. The canonical form allows a plain text comparison.
    const auto params = [&](int i) {
        return ledgertest::json(*log[i]["body"]->stringValue())["params"]->canonical();
    };
    EXPECT_EQ(*log[0]["method"]->stringValue(), "awareness_summary");
    EXPECT_EQ(params(0), R"({"sinceHours":24,"top":5})");
    EXPECT_EQ(params(1), R"({"ifCursor":"c-1","sinceHours":24,"top":5})");
}

TEST(AwarenessViewer, FailuresOfTheCallPassThrough) {
    StandIn viewer(
        QStringLiteral("viewer"),
        {QStringLiteral("--mode"), QStringLiteral("awareness_summary=ok-false:unknown_method:no")});
    ASSERT_TRUE(viewer.started());
    const LedgerViewerClient client(viewer.base(), URLSessionLedgerTransport{},
                                    [] { return std::optional(StandIn::token()); });
    const AwarenessFetch answer =
        ledgertest::await(LedgerAwarenessFetcher::awarenessSummary(client, 5, 24, std::nullopt));
    // The answer has two layers: the outer one must hold a value even though the call failed, and
    // the inner one carries the error.
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::unexpected(LedgerViewerError::unsupported));
}
