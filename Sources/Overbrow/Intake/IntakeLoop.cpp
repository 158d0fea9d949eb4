/*
 * Runs one thread on which posted tasks, timers and descriptor handlers are all called. Each turn
 * runs the queued tasks, fires due timers, polls until the next deadline and then calls the
 * handlers of ready descriptors. Other threads add tasks and timers under mutex_ and write to an
 * eventfd, watched under key 0, to cut the poll short. The watch table is used without that lock,
 * so once the loop runs, watches belong to its thread. On destruction queued tasks still run,
 * while timers not yet due are dropped.
 */
#include "Overbrow/Intake/IntakeLoop.h"

#include "Overbrow/Platform/EventPoller.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace overbrow {

IntakeLoop::IntakeLoop() {
    wakeFD_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFD_ < 0)
        throw std::runtime_error("eventfd failed");
    poller_ = EventPoller::make();
    if (!poller_->add(wakeFD_, POLLIN, 0))
        throw std::runtime_error("cannot watch the loop's wake-up descriptor");
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    // isLoopThread reads threadID_ without the lock, so the constructor returns only after the
    // thread has stored it.
    syncDone_.wait(lock, [this] { return threadID_ != std::thread::id(); });
}

// Must not run on the loop's own thread, which cannot join itself.
IntakeLoop::~IntakeLoop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    ::close(wakeFD_);
}

void IntakeLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake();
}

// The task may refer to the caller's locals, because this returns only after it has run. Called on
// the loop thread it would wait for itself forever.
void IntakeLoop::sync(Task task) {
    bool done = false;
    post([&] {
        task();
        std::lock_guard lock(mutex_);
        done = true;
        syncDone_.notify_all();
    });
    std::unique_lock lock(mutex_);
    syncDone_.wait(lock, [&] { return done; });
}

bool IntakeLoop::isLoopThread() const {
    return std::this_thread::get_id() == threadID_;
}

IntakeLoop::TimerID IntakeLoop::startTimer(std::chrono::steady_clock::duration delay, Task fire) {
    const Deadline deadline = std::chrono::steady_clock::now() + delay;
    TimerID id;
    {
        std::lock_guard lock(mutex_);
        id = nextTimer_++;
        // Keyed by deadline and id, so the first entry is the next due and equal deadlines fire in
        // the order they were started. The second map lets cancelTimer find the key from the id
        // alone.
        timers_.emplace(std::make_pair(deadline, id), std::move(fire));
        timerDeadlines_.emplace(id, deadline);
    }
    wake();
    return id;
}

// Does nothing for a timer that has fired or been cancelled. A task already taken out to run is
// not stopped, so timer tasks must check that their work is still wanted.
void IntakeLoop::cancelTimer(TimerID id) {
    std::lock_guard lock(mutex_);
    const auto it = timerDeadlines_.find(id);
    if (it == timerDeadlines_.end())
        return;
    timers_.erase({it->second, id});
    timerDeadlines_.erase(it);
}

IntakeLoop::WatchID IntakeLoop::watch(int fd, short events, FDHandler handler) {
    const WatchID id = nextWatch_++;
    watches_.emplace(id, Watch{fd, events, std::make_shared<FDHandler>(std::move(handler))});
    if (!poller_->add(fd, events, id)) {
        // A descriptor the poller refuses (closed already, or of a kind it cannot watch) is
        // reported to its handler as invalid on the next turn, as poll would report it.
        const int error = errno;
        post([this, id, error] {
            if (const auto it = watches_.find(id); it != watches_.end()) {
                const std::shared_ptr<FDHandler> handler = it->second.handler;
                (*handler)(error == EBADF ? POLLNVAL : POLLERR);
            }
        });
    }
    return id;
}

void IntakeLoop::setEvents(WatchID id, short events) {
    const auto it = watches_.find(id);
    if (it == watches_.end() || it->second.events == events)
        return;
    it->second.events = events;
    poller_->modify(it->second.fd, events, id);
}

void IntakeLoop::unwatch(WatchID id) {
    const auto it = watches_.find(id);
    if (it == watches_.end())
        return;
    poller_->remove(it->second.fd);
    watches_.erase(it);
}

void IntakeLoop::wake() {
    // The loop looks at its tasks and timers again before it polls, so work handed over by
    // its own thread needs no wake-up.
    if (isLoopThread())
        return;
    {
        std::lock_guard lock(mutex_);
        // Posts made before the loop drains the descriptor share a single write.
        if (wakePending_)
            return;
        wakePending_ = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFD_, &one, sizeof one);
}

int IntakeLoop::fireDueTimers() {
    for (;;) {
        Task fire;
        {
            std::lock_guard lock(mutex_);
            if (timers_.empty())
                return -1;
            const auto first = timers_.begin();
            const auto now = std::chrono::steady_clock::now();
            if (first->first.first > now) {
                const auto wait =
                    std::chrono::ceil<std::chrono::milliseconds>(first->first.first - now);
                return static_cast<int>(std::min<long long>(wait.count(), 60'000));
            }
            fire = std::move(first->second);
            timerDeadlines_.erase(first->first.second);
            timers_.erase(first);
        }
        // Runs after the timer is removed and the lock released, so the task can start or cancel
        // timers itself.
        fire();
    }
}

void IntakeLoop::run() {
    {
        std::lock_guard lock(mutex_);
        threadID_ = std::this_thread::get_id();
        syncDone_.notify_all();
    }
    std::vector<EventPoller::Ready> ready;
    // Swapped with the queue on each turn, so that neither is made afresh.
    std::deque<Task> batch;
    for (;;) {
        bool stopping;
        {
            std::lock_guard lock(mutex_);
            batch.swap(tasks_);
            stopping = stopping_;
        }
        for (auto &task : batch)
            task();
        batch.clear();
        if (stopping) {
            // Work handed over during the last batch still runs; nothing new is polled.
            std::lock_guard lock(mutex_);
            if (tasks_.empty())
                return;
            continue;
        }
        const int timeout = fireDueTimers();
        {
            std::lock_guard lock(mutex_);
            // A timer task may have posted work from this thread, for which wake() writes nothing,
            // so polling now could sleep on a filled queue.
            if (!tasks_.empty() || stopping_)
                continue;
        }
        if (!poller_->wait(timeout, ready))
            throw std::runtime_error("waiting for descriptors failed");
        if (ready.empty())
            continue;
        const auto woken = std::find_if(ready.begin(), ready.end(),
                                        [](const EventPoller::Ready &r) { return r.key == 0; });
        if (woken != ready.end()) {
            std::uint64_t value;
            while (::read(wakeFD_, &value, sizeof value) > 0) {
            }
            std::lock_guard lock(mutex_);
            // Cleared after the drain. A post in between writes nothing, but its task is already
            // queued and is picked up before the next poll.
            wakePending_ = false;
        }
        for (const auto &[id, revents] : ready) {
            // A handler may have removed this watch or another one in the meantime.
            if (id == 0)
                continue;
            const auto it = watches_.find(id);
            if (it == watches_.end())
                continue;
            // This copy keeps the handler alive if it removes its own watch while running.
            const std::shared_ptr<FDHandler> handler = it->second.handler;
            (*handler)(revents);
        }
    }
}

} // namespace overbrow
