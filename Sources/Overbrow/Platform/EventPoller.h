#pragma once

// Waits on many descriptors at once. Where the system has epoll the cost of a wait grows
// with the descriptors that are ready, not with those that are watched, so thousands of
// connections that say nothing cost nothing; elsewhere poll does the same work by looking at
// every descriptor on each wait. Events are poll's bits (POLLIN, POLLOUT, POLLHUP, POLLERR,
// POLLNVAL) in both forms; a hang-up or an error is reported even for a watch of no events.
// Level-triggered: a descriptor stays ready until what made it so is dealt with. Not
// thread-safe: one thread adds, changes, removes and waits.

#include <cstdint>
#include <memory>
#include <vector>

namespace overbrow {

class EventPoller {
public:
    struct Ready {
        std::uint64_t key = 0; // as given when the descriptor was added
        short events = 0;
    };

    // epoll where it is available, else poll.
    static std::unique_ptr<EventPoller> make();
    // The poll form, wherever the system is.
    static std::unique_ptr<EventPoller> makePollBased();

    virtual ~EventPoller() = default;
    // The name of the mechanism ("epoll" or "poll").
    virtual const char *mechanism() const = 0;

    // A descriptor watched twice is changed instead. False (with errno set) when the system
    // refuses the descriptor.
    virtual bool add(int fd, short events, std::uint64_t key) = 0;
    virtual bool modify(int fd, short events, std::uint64_t key) = 0;
    // Before the descriptor is closed; an unknown descriptor is ignored.
    virtual void remove(int fd) = 0;
    // Waits at most `timeoutMs` milliseconds (-1: without a limit) and replaces `ready` with
    // what is ready, in no particular order. False (with errno set) when waiting failed;
    // an interrupted wait returns true with nothing ready.
    virtual bool wait(int timeoutMs, std::vector<Ready> &ready) = 0;
};

} // namespace overbrow
