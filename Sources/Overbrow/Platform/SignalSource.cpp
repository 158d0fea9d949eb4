/*
 * Turns POSIX signals into ordinary calls on the event loop. A caught signal's number travels as
 * one byte through a non-blocking pipe; a notifier on the read end drains the pipe and runs the
 * handlers listed for that number. Constructing a source lists it and, when it is the first for
 * its number, installs the signal handler; destroying the last one puts the saved disposition
 * back. The lists and saved dispositions are process-wide and unlocked, so they must be used from
 * one thread.
 */
#include "Overbrow/Platform/SignalSource.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace overbrow {

namespace {

// The self-pipe: a handler may only do async-signal-safe work, so it writes the signal's
// number as one byte and the main thread's event loop does the rest.
int g_pipe[2] = {-1, -1};

extern "C" void onCaughtSignal(int number) {
    // The signal may land between a failed call and the interrupted code's look at errno, so the
    // value that write() may change is put back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

// The process-wide reader of the pipe and the list of sources per signal.
class SignalDispatcher : public QObject {
public:
    static SignalDispatcher &instance() {
        // Never deleted, so a source destroyed as late as static destruction still finds it.
        static SignalDispatcher *dispatcher = new SignalDispatcher;
        return *dispatcher;
    }

    bool add(SignalSource *source) {
        // The pipe must exist before the handler is installed, because the handler writes to it.
        if (!ready())
            return false;
        const int number = source->signalNumber();
        auto &list = sources_[number];
        // Only the first source of a number calls sigaction(); a second call would save
        // onCaughtSignal itself as the disposition to restore.
        if (list.empty()) {
            struct sigaction action {};
            action.sa_handler = onCaughtSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            struct sigaction previous {};
            if (::sigaction(number, &action, &previous) != 0) {
                // The lookup above created an empty entry; erasing it keeps the rule that a listed
                // number has at least one source and an installed handler.
                sources_.erase(number);
                return false;
            }
            previous_[number] = previous;
        }
        list.push_back(source);
        return true;
    }

    std::size_t count(int number) const {
        // find() rather than [], so that asking about a signal does not create an empty entry for
        // it.
        const auto found = sources_.find(number);
        return found == sources_.end() ? 0 : found->second.size();
    }

    void remove(SignalSource *source) {
        const int number = source->signalNumber();
        const auto found = sources_.find(number);
        if (found == sources_.end())
            return;
        std::erase(found->second, source);
        if (!found->second.empty())
            return;
        sources_.erase(found);
        if (const auto previous = previous_.find(number); previous != previous_.end()) {
            ::sigaction(number, &previous->second, nullptr);
            previous_.erase(previous);
        }
    }

private:
    SignalDispatcher() = default;

    bool ready() {
        if (notifier_)
            return true;
        // Non-blocking at both ends: a full pipe cannot hang the signal handler, and drain() stops
        // when the pipe is empty.
        if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            g_pipe[0] = g_pipe[1] = -1;
            return false;
        }
        notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
        return true;
    }

    void drain() {
        unsigned char bytes[64];
        // With 70 bytes waiting, the reads return 64, then 6, then -1, which ends the loop.
        while (true) {
            const auto n = ::read(g_pipe[0], bytes, sizeof bytes);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i)
                deliver(bytes[i]);
        }
    }

    void deliver(int number) {
        const auto found = sources_.find(number);
        if (found == sources_.end())
            return;
        // A handler may make or remove sources; run over a copy and skip the removed ones.
        const std::vector<SignalSource *> list = found->second;
        for (SignalSource *source : list) {
            const auto now = sources_.find(number);
            if (now == sources_.end() ||
                std::find(now->second.begin(), now->second.end(), source) == now->second.end())
                continue;
            // A source without a handler still keeps the signal from its default action; calling
            // the empty function would throw.
            if (source->handler_)
                source->handler_();
        }
    }

    QSocketNotifier *notifier_ = nullptr;
    std::map<int, std::vector<SignalSource *>> sources_;
    std::map<int, struct sigaction> previous_;
};

SignalSource::SignalSource(int signalNumber, std::function<void()> handler, QObject *parent)
    : QObject(parent), signalNumber_(signalNumber), handler_(std::move(handler)) {
    active_ = SignalDispatcher::instance().add(this);
}

SignalSource::~SignalSource() {
    if (active_)
        SignalDispatcher::instance().remove(this);
}

std::size_t SignalSource::sourcesOf(int signalNumber) {
    return SignalDispatcher::instance().count(signalNumber);
}

// Bypasses the dispatcher: its lists and saved dispositions stay as they are. The mask changed
// here is the calling thread's, which is also the thread raise() signals.
void SignalSource::raiseWithDefaultAction(int signalNumber) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
    // Unblock it in case it arrived while blocked, then deliver it to ourselves.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signalNumber);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signalNumber);
}

} // namespace overbrow
