/*
 * Watches a set of descriptors behind one interface in two ways: the poll form keeps the whole set
 * in its own arrays, the epoll form leaves it to the kernel. The caller's key travels with each
 * descriptor from add or modify to the entries that wait fills in, and it is all that identifies a
 * descriptor there. Both forms speak poll's event bits, so the epoll form translates them on the
 * way in and out. make() picks the form once, and the caller owns the result.
 */
#include "Overbrow/Platform/EventPoller.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <unordered_map>

#if __has_include(<sys/epoll.h>)
#include <sys/epoll.h>
#define OVERBROW_HAS_EPOLL 1
#endif

namespace overbrow {

namespace {

class PollPoller final : public EventPoller {
public:
    const char *mechanism() const override { return "poll"; }

    bool add(int fd, short events, std::uint64_t key) override {
        if (fd < 0) {
            // poll skips negative descriptors without a word, so one would sit in the set and
            // never be reported. Other numbers are not checked here: a closed one shows up as
            // POLLNVAL in a later wait.
            errno = EBADF;
            return false;
        }
        if (const auto it = index_.find(fd); it != index_.end()) {
            set_[it->second].events = events;
            keys_[it->second] = key;
            return true;
        }
        // The size before the push is the position the new entry is about to take in both arrays.
        index_.emplace(fd, set_.size());
        set_.push_back(pollfd{fd, events, 0});
        keys_.push_back(key);
        return true;
    }

    bool modify(int fd, short events, std::uint64_t key) override {
        if (!index_.contains(fd)) {
            errno = ENOENT;
            return false;
        }
        // The descriptor is known to be present, so add takes its update branch and the set does
        // not grow.
        return add(fd, events, key);
    }

    void remove(int fd) override {
        const auto it = index_.find(fd);
        if (it == index_.end())
            return;
        // The last entry takes the place of the removed one.
        const std::size_t at = it->second;
        index_.erase(it);
        // Filling the gap keeps the arrays dense without shifting. With descriptors 5, 7, 9 at 0,
        // 1, 2, removing 5 moves 9 to position 0 and sets its index to 0. When the removed entry
        // is itself the last, this step must be skipped, or the index line would bring back the
        // entry just erased.
        if (at + 1 != set_.size()) {
            set_[at] = set_.back();
            keys_[at] = keys_.back();
            index_[set_[at].fd] = at;
        }
        set_.pop_back();
        keys_.pop_back();
    }

    bool wait(int timeoutMs, std::vector<Ready> &ready) override {
        ready.clear();
        const int count = ::poll(set_.data(), set_.size(), timeoutMs);
        if (count < 0)
            return errno == EINTR;
        // poll returns how many entries have events, so the scan stops once that many are
        // collected. With 100 watched and one ready at position 3, it ends after four entries; a
        // timeout gives 0 and looks at none.
        for (std::size_t i = 0; i < set_.size() && ready.size() < std::size_t(count); ++i) {
            if (set_[i].revents != 0)
                ready.push_back({keys_[i], set_[i].revents});
        }
        return true;
    }

private:
    // Position i here and in keys_ belongs to the same descriptor, and index_ maps the descriptor
    // to i; every change must touch all three. The keys stand apart because poll needs a plain
    // array of pollfd.
    std::vector<pollfd> set_;
    std::vector<std::uint64_t> keys_;
    std::unordered_map<int, std::size_t> index_;
};

#ifdef OVERBROW_HAS_EPOLL
class EpollPoller final : public EventPoller {
public:
    // Takes ownership of the epoll descriptor, which the destructor closes.
    explicit EpollPoller(int epollFD) : epollFD_(epollFD) {}
    ~EpollPoller() override { ::close(epollFD_); }

    const char *mechanism() const override { return "epoll"; }

    bool add(int fd, short events, std::uint64_t key) override {
        epoll_event event = eventOf(events, key);
        if (::epoll_ctl(epollFD_, EPOLL_CTL_ADD, fd, &event) == 0)
            return true;
        // Watched already (or still, under a number that was closed and reused).
        return errno == EEXIST && ::epoll_ctl(epollFD_, EPOLL_CTL_MOD, fd, &event) == 0;
    }

    bool modify(int fd, short events, std::uint64_t key) override {
        epoll_event event = eventOf(events, key);
        return ::epoll_ctl(epollFD_, EPOLL_CTL_MOD, fd, &event) == 0;
    }

    void remove(int fd) override {
        // A closed descriptor has left the set by itself; the error is of no interest.
        epoll_event unused{};
        ::epoll_ctl(epollFD_, EPOLL_CTL_DEL, fd, &unused);
    }

    bool wait(int timeoutMs, std::vector<Ready> &ready) override {
        ready.clear();
        const int count = ::epoll_wait(epollFD_, events_.data(), int(events_.size()), timeoutMs);
        // A signal that cuts the wait short counts as success; ready was cleared above, so the
        // caller sees an empty round.
        if (count < 0)
            return errno == EINTR;
        for (int i = 0; i < count; ++i)
            ready.push_back(
                {events_[std::size_t(i)].data.u64, pollEvents(events_[std::size_t(i)])});
        // A full batch hints at more: the next wait takes a larger one.
        if (std::size_t(count) == events_.size() && events_.size() < maxBatch)
            events_.resize(events_.size() * 2);
        return true;
    }

private:
    // Doubling from 64 reaches this exactly after six full batches (64, 128, up to 4096).
    // Descriptors that did not fit a batch are not lost, since they stay ready for the next wait.
    static constexpr std::size_t maxBatch = 4096;

    // Only these three bits can be asked for; any other is dropped. Hang-ups and errors need no
    // request, as epoll reports them regardless. EPOLLET is never set, which keeps the watch
    // level-triggered.
    static epoll_event eventOf(short events, std::uint64_t key) {
        epoll_event event{};
        if (events & POLLIN)
            event.events |= EPOLLIN;
        if (events & POLLPRI)
            event.events |= EPOLLPRI;
        if (events & POLLOUT)
            event.events |= EPOLLOUT;
        event.data.u64 = key;
        return event;
    }

    static short pollEvents(const epoll_event &event) {
        short events = 0;
        if (event.events & EPOLLIN)
            events |= POLLIN;
        if (event.events & EPOLLPRI)
            events |= POLLPRI;
        if (event.events & EPOLLOUT)
            events |= POLLOUT;
        if (event.events & EPOLLHUP)
            events |= POLLHUP;
        if (event.events & EPOLLERR)
            events |= POLLERR;
        return events;
    }

    int epollFD_;
    std::vector<epoll_event> events_ = std::vector<epoll_event>(64);
};
#endif

} // namespace

std::unique_ptr<EventPoller> EventPoller::make() {
#ifdef OVERBROW_HAS_EPOLL
    // A kernel built without epoll answers ENOSYS: poll serves instead.
    if (const int fd = ::epoll_create1(EPOLL_CLOEXEC); fd >= 0)
        return std::make_unique<EpollPoller>(fd);
#endif
    // Reached also when epoll_create1 fails for another reason, such as a lack of free
    // descriptors, so the caller gets a working poller either way.
    return makePollBased();
}

std::unique_ptr<EventPoller> EventPoller::makePollBased() {
    return std::make_unique<PollPoller>();
}

} // namespace overbrow
