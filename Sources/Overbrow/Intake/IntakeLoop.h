#pragma once

// One thread that runs, in order, the work handed to it, its one-shot timers and the
// handlers of the descriptors it watches. It is the hook socket server's serial queue:
// everything the server does with sockets happens on this thread, one thing at a time. A turn
// of the loop costs what is ready and what is due, not what is merely open: descriptors wait
// in the platform's event poller, and timers in order of their deadlines.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

namespace overbrow {

class EventPoller;

class IntakeLoop {
public:
    using Task = std::function<void()>;
    using TimerID = std::uint64_t;
    using WatchID = std::uint64_t;
    // Called with the poll events that occurred (POLLIN, POLLOUT, POLLHUP, POLLERR …).
    using FDHandler = std::function<void(short revents)>;

    // Starts the thread.
    IntakeLoop();
    // Runs the work already handed over, then stops the thread; timers that have not fired
    // are dropped. Must not be called on the loop's own thread.
    ~IntakeLoop();
    IntakeLoop(const IntakeLoop &) = delete;
    IntakeLoop &operator=(const IntakeLoop &) = delete;

    // From any thread: runs the task later on the loop, after the tasks handed over before.
    void post(Task task);
    // From any thread but the loop's own: runs the task on the loop and returns after it ran.
    void sync(Task task);
    bool isLoopThread() const;

    // From any thread: a one-shot timer. A cancelled timer never fires; cancelling one that
    // fired or an unknown id does nothing.
    TimerID startTimer(std::chrono::steady_clock::duration delay, Task fire);
    void cancelTimer(TimerID id);

    // Loop thread only. A descriptor is watched under a fresh id, so that a handler never
    // receives events meant for an earlier descriptor with the same number. Events 0 still
    // report a hang-up or an error.
    WatchID watch(int fd, short events, FDHandler handler);
    void setEvents(WatchID id, short events);
    void unwatch(WatchID id);

private:
    void run();
    void wake();
    // Loop thread: runs the due timers and returns how long the next wait may last, in
    // milliseconds.
    int fireDueTimers();

    using Deadline = std::chrono::steady_clock::time_point;

    mutable std::mutex mutex_;
    std::condition_variable syncDone_;
    std::deque<Task> tasks_;
    std::map<std::pair<Deadline, TimerID>, Task> timers_;
    std::unordered_map<TimerID, Deadline> timerDeadlines_;
    TimerID nextTimer_ = 1;
    bool stopping_ = false;
    bool wakePending_ = false;
    int wakeFD_ = -1;

    // Loop thread only.
    struct Watch {
        int fd = -1;
        short events = 0;
        // Shared, so that a handler that removes its own watch keeps running.
        std::shared_ptr<FDHandler> handler;
    };
    std::unordered_map<WatchID, Watch> watches_;
    WatchID nextWatch_ = 1;
    std::unique_ptr<EventPoller> poller_;

    std::thread thread_;
    std::thread::id threadID_;
};

} // namespace overbrow
