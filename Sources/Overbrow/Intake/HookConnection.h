#pragma once

// One accepted hook connection of the socket server: it reads newline-terminated lines,
// hands each to the server, and writes at most one reply line before it closes. Every
// operation runs on the server's loop thread; `close` and `writeReplyAndClose` may be called
// from any thread and are carried over to it.

#include "Overbrow/Intake/HookSinkRecords.h"
#include "Overbrow/Intake/IntakeLoop.h"

#include "TarnwickProtocol/Hooks/HookSocket.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace overbrow {

class HookConnection : public std::enable_shared_from_this<HookConnection> {
public:
    static constexpr std::size_t readChunkBytes = 65536;
    static constexpr std::size_t lineCapBytes = tarnwick::hookLineCapBytes;

    struct Callbacks {
        std::function<HookLineDisposition(std::string_view line)> onLine;
        std::function<HookEOFDisposition()> onEOF;
        // Once, when the connection closes, before its descriptor is closed.
        std::function<void(int fd, HookCloseReason reason)> onClose;
        std::function<void(const std::string &message)> onError;
    };

    // `idleLimit`: how long the connection may stay open without a complete line while
    // nothing waits on it, and how long a reply write may wait for the peer to take it.
    HookConnection(int fd, IntakeLoop &loop, Callbacks callbacks,
                   std::chrono::steady_clock::duration idleLimit);
    ~HookConnection();
    HookConnection(const HookConnection &) = delete;
    HookConnection &operator=(const HookConnection &) = delete;

    int fd() const { return fd_; }

    // Loop thread: starts reading and the idle timer.
    void begin();
    // Loop thread: closes at once (nothing when already closed).
    void closeNow(HookCloseReason reason);
    // Loop thread: forgets the callbacks, so that a closing server hears nothing more.
    void detach();

    // Any thread.
    void close(HookCloseReason reason);
    // Any thread: writes the line and a line feed, then closes with `replied`. `done` runs
    // exactly once on the loop thread, with true only when every byte was written; a
    // connection that closes first (or had closed) gives false.
    void writeReplyAndClose(std::string line, std::function<void(bool delivered)> done);

private:
    void onEvents(short revents);
    void readChunk();
    // (a line was handled, a line asked for the connection to stay open)
    std::pair<bool, bool> drainCompleteLines();
    void pauseReadSide();
    bool peerHasHungUp() const;
    void writeSome();
    void startIdleTimer();
    void cancelIdleTimer();
    void reportError(const std::string &message);

    int fd_;
    IntakeLoop &loop_;
    Callbacks callbacks_;
    std::chrono::steady_clock::duration idleLimit_;
    IntakeLoop::WatchID watch_ = 0;
    IntakeLoop::TimerID idleTimer_ = 0;

    std::string buffer_;
    std::size_t scanned_ = 0; // bytes of buffer_ already searched for a line feed
    bool finished_ = false;
    bool readPaused_ = false;
    bool awaited_ = false; // a line asked for the connection to stay open for its reply

    std::string writeBuffer_;
    std::size_t writeOffset_ = 0;
    std::function<void(bool)> writeDone_;
    bool writing_ = false;
};

} // namespace overbrow
