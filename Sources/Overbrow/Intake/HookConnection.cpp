/*
 * Carries one accepted hook socket from its first read to its close, passing lines to the owner
 * through callbacks and writing at most one reply line. begin() reads at once; afterwards the
 * loop's events reach onEvents(), which picks writing, waiting for a hang-up or reading by the
 * connection's state. close() and writeReplyAndClose() hand their work to the loop. Apart from the
 * destructor, endings go through closeNow(), which finished_ limits to one run. The object must be
 * owned by a shared_ptr before begin() is called, since watches, timers and posted tasks take
 * their pointers from it.
 */
#include "Overbrow/Intake/HookConnection.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace overbrow {

namespace {
constexpr const char *lateReplyMessage =
    "reply could not be written \u2014 the hook connection already closed";
}

HookConnection::HookConnection(int fd, IntakeLoop &loop, Callbacks callbacks,
                               std::chrono::steady_clock::duration idleLimit)
    : fd_(fd), loop_(loop), callbacks_(std::move(callbacks)), idleLimit_(idleLimit) {}

HookConnection::~HookConnection() {
    // After closeNow() the number may already belong to another descriptor, so closing it again
    // here could cut an unrelated connection.
    if (!finished_ && fd_ >= 0)
        ::close(fd_);
}

void HookConnection::begin() {
    // A hook script writes its line as soon as it has connected, so the line is usually
    // waiting by the time the connection is accepted: read it at once, and watch the
    // descriptor only when the connection stays open.
    readChunk();
    // The first read may have closed the descriptor, which must then not be watched.
    if (finished_)
        return;
    // The watch and the timer hold weak pointers, so the loop does not keep a connection alive
    // that its owners have dropped.
    std::weak_ptr<HookConnection> weak = weak_from_this();
    watch_ = loop_.watch(fd_, readPaused_ ? 0 : POLLIN, [weak](short revents) {
        if (auto self = weak.lock())
            self->onEvents(revents);
    });
    // A line that asked to be held has set awaited_; that connection waits for its reply without
    // an idle limit.
    if (!awaited_)
        startIdleTimer();
}

void HookConnection::detach() {
    // Without callbacks, drainCompleteLines() and readChunk() fall back to close, so a detached
    // connection ends at its next line or end of file.
    callbacks_ = {};
}

void HookConnection::close(HookCloseReason reason) {
    loop_.post([self = shared_from_this(), reason] { self->closeNow(reason); });
}

void HookConnection::writeReplyAndClose(std::string line,
                                        std::function<void(bool delivered)> done) {
    loop_.post(
        [self = shared_from_this(), line = std::move(line), done = std::move(done)]() mutable {
            // A second reply, or one that comes after the close, gets its own done(false) and
            // leaves the reply already under way untouched.
            if (self->finished_ || self->writing_) {
                self->reportError(lateReplyMessage);
                if (done)
                    done(false);
                return;
            }
            self->writeBuffer_ = std::move(line);
            self->writeBuffer_.push_back('\n');
            self->writeOffset_ = 0;
            self->writeDone_ = std::move(done);
            self->writing_ = true;
            self->writeSome();
        });
}

void HookConnection::closeNow(HookCloseReason reason) {
    if (finished_)
        return;
    const auto self = shared_from_this(); // the close may drop the last owner elsewhere
    finished_ = true;
    cancelIdleTimer();
    loop_.unwatch(watch_);
    // Emptying the member before the call keeps done from running twice. A reply still unfinished
    // at this point is reported as undelivered.
    if (auto done = std::exchange(writeDone_, nullptr))
        done(false);
    // The local copy keeps the function alive should the callee clear the callbacks through
    // detach(). It runs before the descriptor is closed, so the number cannot yet have been
    // reused.
    if (auto onClose = callbacks_.onClose)
        onClose(fd_, reason);
    ::close(fd_);
}

void HookConnection::onEvents(short revents) {
    if (finished_)
        return;
    // Once a reply has begun, every event goes to the send, a hang-up included; the result of
    // send() decides how the connection ends.
    if (writing_) {
        writeSome();
        return;
    }
    if (readPaused_) {
        // A paused connection only waits to learn that its peer has gone.
        if (revents & (POLLHUP | POLLERR | POLLNVAL))
            closeNow(HookCloseReason::peerEOF);
        return;
    }
    readChunk();
}

void HookConnection::readChunk() {
    // Shared by the connections on this thread, so the bytes are copied into buffer_ before a
    // callback runs.
    static thread_local char chunk[readChunkBytes];
    const ssize_t count = ::read(fd_, chunk, sizeof chunk);
    if (count > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(count));
        const auto [processed, holdRequested] = drainCompleteLines();
        if (finished_)
            return;
        // Lines were handled and none asked to wait, so the connection ends here, and a partial
        // line behind them is dropped.
        if (processed && !holdRequested) {
            closeNow(HookCloseReason::peerEOF);
        } else if (buffer_.size() > lineCapBytes) {
            // A line that outgrows the cap is handed over once, whole, and the connection
            // is cut; its disposition no longer matters.
            std::string line = std::move(buffer_);
            buffer_.clear();
            scanned_ = 0;
            if (callbacks_.onLine)
                callbacks_.onLine(line);
            closeNow(HookCloseReason::readError);
        }
        return;
    }
    if (count == 0) {
        // The owner may ask to stay open for a reply, but a peer that has hung up overrides that,
        // as nobody is left to read it.
        const HookEOFDisposition disposition =
            callbacks_.onEOF ? callbacks_.onEOF() : HookEOFDisposition::close;
        if (disposition == HookEOFDisposition::close || peerHasHungUp())
            closeNow(HookCloseReason::peerEOF);
        else
            pauseReadSide();
        return;
    }
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
        return;
    closeNow(HookCloseReason::readError);
}

// Returns whether a line was handled and whether one asked to be held. With "ab\ncd" buffered, the
// newline is found at 2, "ab" is handed over and consumed becomes 3; "cd" remains and scanned_
// becomes 2, so the next search skips bytes known to hold no newline.
std::pair<bool, bool> HookConnection::drainCompleteLines() {
    bool processed = false;
    bool holdRequested = false;
    std::size_t consumed = 0;
    while (!finished_) {
        const std::size_t feed = buffer_.find('\n', std::max(scanned_, consumed));
        if (feed == std::string::npos)
            break;
        // The view points into buffer_ and is valid only during the callback; the erase therefore
        // waits until after the loop.
        const std::string_view line(buffer_.data() + consumed, feed - consumed);
        consumed = feed + 1;
        const HookLineDisposition disposition =
            callbacks_.onLine ? callbacks_.onLine(line) : HookLineDisposition::close;
        processed = true;
        if (disposition != HookLineDisposition::close) {
            holdRequested = true;
            awaited_ = true;
            cancelIdleTimer(); // something waits on this connection now
        }
    }
    if (finished_)
        return {processed, holdRequested};
    buffer_.erase(0, consumed);
    scanned_ = buffer_.size();
    return {processed, holdRequested};
}

bool HookConnection::peerHasHungUp() const {
    // A peer that only shut down its sending side still waits for the reply; one that
    // closed its socket shows a hang-up.
    pollfd probe{fd_, 0, 0};
    // A failed probe counts as still connected, which leaves the decision to later events.
    if (::poll(&probe, 1, 0) < 0)
        return false;
    return (probe.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void HookConnection::pauseReadSide() {
    if (readPaused_ || finished_)
        return;
    // A socket at end of file stays readable, so watching for input would wake the loop endlessly.
    // When begin()'s own read leads here there is no watch yet, which is why begin() checks this
    // flag.
    readPaused_ = true;
    buffer_.clear();
    scanned_ = 0;
    loop_.setEvents(watch_, 0);
}

void HookConnection::writeSome() {
    // writeOffset_ carries progress from one event to the next: if 60 of 100 bytes are taken, the
    // next call sends the remaining 40.
    while (writeOffset_ < writeBuffer_.size()) {
        // MSG_NOSIGNAL turns a write to a vanished peer into an error instead of a SIGPIPE, which
        // by default ends the process.
        const ssize_t count = ::send(fd_, writeBuffer_.data() + writeOffset_,
                                     writeBuffer_.size() - writeOffset_, MSG_NOSIGNAL);
        if (count > 0) {
            writeOffset_ += static_cast<std::size_t>(count);
            continue;
        }
        if (count == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // The peer is slow to take the line: wait until it can, but not for ever.
            loop_.setEvents(watch_, POLLOUT);
            // Restarted at each stall, so the limit applies to one wait and not to the whole
            // reply.
            startIdleTimer();
            return;
        }
        // Saved first, because building the message may overwrite errno.
        const int error = errno;
        reportError("reply write failed: errno " + std::to_string(error) + " (" + errnoText(error) +
                    ")");
        break;
    }
    // Delivered means that the kernel took every byte, not that the peer has read them.
    const bool delivered = writeOffset_ == writeBuffer_.size();
    writing_ = false;
    if (auto done = std::exchange(writeDone_, nullptr))
        done(delivered);
    closeNow(HookCloseReason::replied);
}

void HookConnection::startIdleTimer() {
    cancelIdleTimer();
    std::weak_ptr<HookConnection> weak = weak_from_this();
    idleTimer_ = loop_.startTimer(idleLimit_, [weak] {
        if (auto self = weak.lock()) {
            // The timer has already fired; clearing its id keeps closeNow() from cancelling it
            // again.
            self->idleTimer_ = 0;
            self->closeNow(HookCloseReason::timedOut);
        }
    });
}

void HookConnection::cancelIdleTimer() {
    if (idleTimer_ != 0) {
        loop_.cancelTimer(idleTimer_);
        idleTimer_ = 0;
    }
}

void HookConnection::reportError(const std::string &message) {
    if (callbacks_.onError)
        callbacks_.onError(message);
}

} // namespace overbrow
