// Waiting on descriptors, with epoll and with poll alike: what is ready is reported under its
// key, a watch of no events still hears a hang-up, and a removed descriptor is never reported.

#include "Overbrow/Platform/EventPoller.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace overbrow;

namespace {

struct Pair {
    int a = -1, b = -1;
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        a = fds[0];
        b = fds[1];
    }
    ~Pair() {
        if (a >= 0)
            ::close(a);
        if (b >= 0)
            ::close(b);
    }
};

short eventsOf(const std::vector<EventPoller::Ready> &ready, std::uint64_t key) {
    short events = 0;
    for (const auto &r : ready)
        if (r.key == key)
            events |= r.events;
    return events;
}

class EventPollerTest : public testing::TestWithParam<bool> {
protected:
    std::unique_ptr<EventPoller> poller =
        GetParam() ? EventPoller::make() : EventPoller::makePollBased();
};

} // namespace

TEST_P(EventPollerTest, ReportsWhatIsReadyUnderItsKey) {
    Pair quiet, talking, hungUp;
    ASSERT_TRUE(poller->add(quiet.a, POLLIN, 1));
    ASSERT_TRUE(poller->add(talking.a, POLLIN, 2));
    // Events 0: only a hang-up or an error can be heard.
    ASSERT_TRUE(poller->add(hungUp.a, 0, 3));
    ASSERT_EQ(::write(talking.b, "x", 1), 1);
    ::close(std::exchange(hungUp.b, -1));

    std::vector<EventPoller::Ready> ready;
    ASSERT_TRUE(poller->wait(1000, ready));
    EXPECT_EQ(eventsOf(ready, 1), 0);
    EXPECT_TRUE(eventsOf(ready, 2) & POLLIN);
    EXPECT_TRUE(eventsOf(ready, 3) & POLLHUP);
    EXPECT_FALSE(eventsOf(ready, 3) & POLLIN);

    // Changed to wait for room to write, under a new key; the read side is no longer asked.
    ASSERT_TRUE(poller->modify(talking.a, POLLOUT, 4));
    poller->remove(hungUp.a);
    ASSERT_TRUE(poller->wait(1000, ready));
    EXPECT_EQ(eventsOf(ready, 2), 0);
    EXPECT_EQ(eventsOf(ready, 3), 0);
    EXPECT_EQ(eventsOf(ready, 4) & (POLLOUT | POLLIN), POLLOUT);

    // Nothing watched is ready: the wait ends at its time limit with nothing.
    poller->remove(talking.a);
    ASSERT_TRUE(poller->wait(10, ready));
    EXPECT_TRUE(ready.empty());
    // Adding twice changes the watch instead of failing; an unknown one cannot be changed.
    EXPECT_TRUE(poller->add(quiet.a, POLLOUT, 5));
    EXPECT_TRUE(poller->add(quiet.a, POLLOUT, 6));
    ASSERT_TRUE(poller->wait(1000, ready));
    EXPECT_EQ(eventsOf(ready, 5), 0);
    EXPECT_TRUE(eventsOf(ready, 6) & POLLOUT);
    EXPECT_FALSE(poller->modify(talking.b, POLLIN, 7));
}

INSTANTIATE_TEST_SUITE_P(Mechanisms, EventPollerTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "Best" : "Poll");
                         });

#ifdef __linux__
TEST(EventPoller, UsesEpollOnLinux) {
    EXPECT_STREQ(EventPoller::make()->mechanism(), "epoll");
}
#endif
