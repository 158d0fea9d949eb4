/*
 * Checks how the messages model moves between loading, loaded, empty and failed when replies come
 * late, out of order or after a stop. HeldReplies takes the place of the network: each request
 * waits in a coroutine until the test answers it by its index. Loads are started detached, so the
 * tests call spin to let the event loop carry requests and answers through before they look at the
 * state.
 */
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Work/WorkMessagesModel.h"

#include <QCoroTask>
#include <QThread>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <memory>

using namespace overbrow;

namespace {

// ---- the model

using State = WorkMessagesModel::State;

// A client whose replies the test hands out one by one, in any order.
struct HeldReplies {
    struct Pending {
        // Shared by the test and the waiting coroutine. The vector may move its elements as it
        // grows, but the optional behind the pointer stays where it is.
        std::shared_ptr<std::optional<TarnwickHTTPReply>> reply;
    };
    std::vector<Pending> pending;

    // The transport captures this, so the HeldReplies object must outlive the model that uses the
    // client; the tests declare it first.
    WorkMessagesClient client() {
        return WorkMessagesClient(
            [this](QNetworkRequest, QByteArray)
                -> QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>> {
                auto slot = std::make_shared<std::optional<TarnwickHTTPReply>>();
                pending.push_back({slot});
                // Control goes back to the event loop between looks, so several requests can wait
                // at the same time.
                while (!slot->has_value())
                    co_await QCoro::sleepFor(std::chrono::milliseconds(2));
                // A status of -1 is this fake's own sign for a cancelled transfer: it becomes a
                // transport error instead of a reply.
                if ((*slot)->status == -1)
                    co_return std::unexpected(
                        TarnwickTransportError{5, QStringLiteral("Operation canceled")});
                co_return **slot;
            });
    }
    // The index follows the order in which requests arrived and is not checked, so spin has to run
    // after load and before the answer.
    void answer(std::size_t i, const QByteArray &body, int status = 200) {
        *pending[i].reply = TarnwickHTTPReply{status, body};
    }
};

// Builds an accepted reply with messages m0, m1 and so on, and a total equal to their number; 0
// gives an empty list.
QByteArray pageOf(const char *ws, int items) {
    QByteArray list;
    for (int i = 0; i < items; ++i) {
        if (i)
            list += ',';
        list += QByteArray(R"({"id":"m)") + QByteArray::number(i) + R"(","workspaceId":")" + ws +
                R"(","createdAt":"t","author":{"actorId":"a","actorType":"human"},"text":"x"})";
    }
    return QByteArray(R"({"ok":true,"result":{"workspaceId":")") + ws + R"(","items":[)" + list +
           R"(],"total":)" + QByteArray::number(items) + R"(,"olderExist":false}})";
}

// Runs the event loop for at least 40 ms, 20 rounds of 2 ms, which leaves room for several polls
// by a waiting request.
void spin() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

TEST(WorkMessagesModel, LatestCallWins) {
    HeldReplies held;
    WorkMessagesModel model(held.client());
    EXPECT_EQ(model.state(), State::loading());
    // Both loads start before either is answered, so request 0 belongs to A and request 1 to B.
    detach(model.load(QStringLiteral("A")));
    detach(model.load(QStringLiteral("B")));
    spin();
    ASSERT_EQ(held.pending.size(), 2u);
    held.answer(0, pageOf("A", 2));
    spin();
    EXPECT_EQ(model.state(), State::loading()) << "A's reply was overtaken";
    EXPECT_EQ(model.workspaceID(), QStringLiteral("B"));
    held.answer(1, pageOf("B", 1));
    spin();
    ASSERT_EQ(model.state().kind, State::Kind::loaded);
    EXPECT_EQ(model.state().page.items.size(), 1);

    // A reload keeps the page until its reply; an empty page switches to empty.
    detach(model.load(QStringLiteral("B")));
    spin();
    EXPECT_EQ(model.state().kind, State::Kind::loaded);
    held.answer(2, pageOf("B", 0));
    spin();
    EXPECT_EQ(model.state(), State::empty());

    // Failures show the user's words; a reload after a failure shows loading at once.
    detach(model.load(QStringLiteral("B")));
    spin();
    held.answer(3, R"({"ok":false,"message":"cloud alpha writes are temporarily paused"})", 403);
    spin();
    EXPECT_EQ(model.state(), State::failed(QStringLiteral("Writing is paused for now.")));
    detach(model.load(QStringLiteral("B")));
    // There is no spin before this check: load has to set the state before it first waits.
    EXPECT_EQ(model.state(), State::loading());
    spin();
    // The body is valid, but it answers the load of B with a page of A.
    held.answer(4, pageOf("A", 1));
    spin();
    EXPECT_EQ(model.state(),
              State::failed(QStringLiteral("The Viewer returned a different workspace.")));
}

TEST(WorkMessagesModel, CancelledFailuresChangeNothing) {
    HeldReplies held;
    WorkMessagesModel model(held.client());
    std::stop_source stop;
    detach(model.load(QStringLiteral("A"), stop.get_token()));
    spin();
    // The stop comes before the answer, so the failure reaches a load that has already been
    // cancelled.
    stop.request_stop();
    held.answer(0, QByteArray(), -1);
    spin();
    EXPECT_EQ(model.state(), State::loading());
}

} // namespace
