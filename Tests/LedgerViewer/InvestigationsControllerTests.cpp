// The investigations controller against the stand-in viewer: list pages, details whose
// answers arrive out of order, Back before an answer, Refresh by what is open, and reads that
// outlive the view that started them.

#include "LedgerTestSupport.h"

#include "Overbrow/LedgerViewer/InvestigationsController.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace overbrow;
using ledgertest::HeldAnswers;
using ledgertest::StandIn;
using ledgertest::viewerClient;
using ledgertest::waitUntil;
using Model = InvestigationsModel;

// A list_investigations result of n investigations, inv_0 … inv_<n-1>.
QByteArray listOf(int n) {
    QByteArray items;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            items += ',';
        items += QStringLiteral(R"({"id":"inv_%1","title":"Case %1","status":"open",)"
                                R"("summary":"","createdAt":"2026-01-05T09:00:00Z",)"
                                R"("updatedAt":"2026-01-06T10:30:00Z"})")
                     .arg(i)
                     .toUtf8();
    }
    return R"({"list_investigations":{"investigations":[)" + items + "]}}";
}

bool settled(const InvestigationsController &c) {
    return !c.model().isLoading();
}

const Model::DetailLoaded *loadedDetail(const InvestigationsController &c) {
    return std::get_if<Model::DetailLoaded>(&c.model().detail);
}

TEST(InvestigationsController, ListsAPageAndSaysWhenItMayHoldMore) {
    const struct {
        int count;
        bool mayHaveMore;
    } cases[] = {{3, false}, {49, false}, {50, true}};
    for (const auto &c : cases) {
        StandIn viewer(QStringLiteral("viewer"), {}, listOf(c.count));
        ASSERT_TRUE(viewer.started());
        auto controller = InvestigationsController::make(viewerClient(viewer));
        EXPECT_EQ(controller->base(), viewer.base());
        controller->loadList();
        EXPECT_EQ(controller->model().list, Model::ListPhase(Model::ListLoading{1}));
        ASSERT_TRUE(waitUntil([&] { return settled(*controller); }));
        const auto *loaded = std::get_if<Model::ListLoaded>(&controller->model().list);
        ASSERT_NE(loaded, nullptr) << c.count;
        EXPECT_EQ(loaded->items.size(), c.count);
        EXPECT_EQ(loaded->mayHaveMore, c.mayHaveMore) << c.count;
        const auto log = viewer.log();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(*log[0]["body"]->stringValue(),
                  R"({"method":"list_investigations","params":{"limit":50}})");
    }
}

TEST(InvestigationsController, OnlyTheNewestDetailLandsWhateverTheOrderOfAnswers) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    HeldAnswers held;
    auto controller = InvestigationsController::make(viewerClient(viewer, held.transport()));
    int changes = 0;
    QObject::connect(controller.get(), &InvestigationsController::modelChanged, [&] { ++changes; });
    // Each read holds the controller until it ends: only the test's hold is left then.
    const auto readsEnded = [&] { return controller.use_count() == 1; };
    // Requests are numbered as they reach the transport, which calls started together may do
    // in either order.
    const auto sent = [&](int n) { return waitUntil([&] { return held.asked() == n; }); };

    // A, then B before A answers; B answers first, A last.
    controller->open(QStringLiteral("inv_a"));
    ASSERT_TRUE(sent(1));
    controller->open(QStringLiteral("inv_b"));
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 2; }));
    held.release(1);
    ASSERT_TRUE(waitUntil([&] { return settled(*controller); }));
    held.release(0);
    ASSERT_TRUE(waitUntil(readsEnded));
    ASSERT_NE(loadedDetail(*controller), nullptr);
    EXPECT_EQ(loadedDetail(*controller)->id, QStringLiteral("inv_b"));
    EXPECT_EQ(loadedDetail(*controller)->read, 2);
    EXPECT_EQ(changes, 3); // open A, open B, B lands

    // The same investigation twice: only the second read's answer applies.
    controller->open(QStringLiteral("inv_a"));
    ASSERT_TRUE(sent(3));
    controller->open(QStringLiteral("inv_a"));
    ASSERT_TRUE(sent(4));
    held.release(3);
    ASSERT_TRUE(waitUntil([&] { return settled(*controller); }));
    held.release(2);
    ASSERT_TRUE(waitUntil(readsEnded));
    EXPECT_EQ(loadedDetail(*controller)->read, 4);
    EXPECT_EQ(changes, 6);
}

TEST(InvestigationsController, BackBeforeTheAnswerKeepsTheDetailClosed) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    HeldAnswers held;
    auto controller = InvestigationsController::make(viewerClient(viewer, held.transport()));
    const auto readsEnded = [&] { return controller.use_count() == 1; };
    controller->open(QStringLiteral("inv_1"));
    controller->closeDetail();
    EXPECT_FALSE(controller->model().isLoading());
    held.release(0);
    ASSERT_TRUE(waitUntil(readsEnded));
    EXPECT_EQ(controller->model().detail, Model::DetailPhase(Model::DetailClosed{}));

    // A detail read and a list read in flight together both apply.
    controller->open(QStringLiteral("inv_1"));
    controller->loadList();
    held.release(2);
    held.release(1);
    ASSERT_TRUE(waitUntil(readsEnded));
    EXPECT_TRUE(std::holds_alternative<Model::ListLoaded>(controller->model().list));
    ASSERT_NE(loadedDetail(*controller), nullptr);
    EXPECT_EQ(loadedDetail(*controller)->read, 2);
}

TEST(InvestigationsController, RefreshReadsWhatIsOpen) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    auto controller = InvestigationsController::make(viewerClient(viewer));
    const auto methods = [&] {
        QStringList out;
        for (const auto &entry : viewer.log())
            out << QString::fromStdString(*entry["method"]->stringValue());
        return out;
    };
    controller->refresh(); // closed: the list
    ASSERT_TRUE(waitUntil([&] { return settled(*controller); }));
    controller->open(QStringLiteral("inv_1"));
    ASSERT_TRUE(waitUntil([&] { return settled(*controller); }));
    controller->toggleFinding(QStringLiteral("f1"));
    EXPECT_EQ(loadedDetail(*controller)->expanded, QStringList{QStringLiteral("f1")});

    // Loaded, loading and failed details are each read again, alone; expansions go.
    controller->refresh();
    EXPECT_EQ(controller->model().detail,
              Model::DetailPhase(Model::DetailLoading{QStringLiteral("inv_1"), 3}));
    controller->refresh();
    ASSERT_TRUE(waitUntil([&] { return settled(*controller); }));
    EXPECT_EQ(loadedDetail(*controller)->expanded, QStringList());
    EXPECT_EQ(loadedDetail(*controller)->read, 4);
    EXPECT_TRUE(std::holds_alternative<Model::ListLoaded>(controller->model().list));
    ASSERT_TRUE(waitUntil([&] { return viewer.log().size() == 4; }));
    EXPECT_EQ(methods(), (QStringList{"list_investigations", "get_investigation",
                                      "get_investigation", "get_investigation"}));
}

TEST(InvestigationsController, FailuresStayInTheirOwnPhase) {
    StandIn viewer(QStringLiteral("viewer"),
                   {QStringLiteral("--mode"), QStringLiteral("get_investigation=http:404")});
    ASSERT_TRUE(viewer.started());
    auto controller = InvestigationsController::make(viewerClient(viewer));
    controller->loadList();
    controller->open(QStringLiteral("inv_gone"));
    ASSERT_TRUE(waitUntil([&] { return settled(*controller); }));
    EXPECT_TRUE(std::holds_alternative<Model::ListLoaded>(controller->model().list));
    EXPECT_EQ(controller->model().detail,
              Model::DetailPhase(
                  Model::DetailFailed{QStringLiteral("inv_gone"), 2, LedgerViewerError::notFound}));

    // A failure that is not the viewer's own reads as an unreachable viewer.
    auto throwing = InvestigationsController::make(LedgerViewerClient(
        viewer.base(),
        [](LedgerViewerRequest) -> QCoro::Task<LedgerTransportResult> {
            throw std::runtime_error("boom");
            co_return LedgerTransportResult();
        },
        [] { return std::optional(StandIn::token()); }));
    throwing->loadList();
    ASSERT_TRUE(waitUntil([&] { return settled(*throwing); }));
    EXPECT_EQ(throwing->model().list,
              Model::ListPhase(Model::ListFailed{1, LedgerViewerError::unreachable}));
}

// The view that made a controller may go while a read runs: the read still finishes into the
// controller, which then goes too.
TEST(InvestigationsController, AReadOutlivesItsOwnerAndThenLetsGo) {
    StandIn viewer(QStringLiteral("viewer"));
    ASSERT_TRUE(viewer.started());
    HeldAnswers held;
    auto controller = InvestigationsController::make(viewerClient(viewer, held.transport()));
    std::weak_ptr<InvestigationsController> watch = controller;
    bool landed = false;
    QObject::connect(controller.get(), &InvestigationsController::modelChanged, [&] {
        if (auto c = watch.lock())
            landed = std::holds_alternative<Model::ListLoaded>(c->model().list);
    });
    controller->loadList();
    controller.reset();
    EXPECT_FALSE(watch.expired());
    held.release(0);
    ASSERT_TRUE(waitUntil([&] { return watch.expired(); }));
    EXPECT_TRUE(landed);
}

} // namespace
