// One connection on the server's loop, below the server: a line that is already waiting when
// the connection begins.

#include "Overbrow/Intake/HookConnection.h"
#include "Overbrow/Intake/IntakeLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace overbrow;
using namespace std::chrono_literals;

namespace {

// Runs a timer on the loop and returns once it has fired: every timer due before it has
// fired as well, since the loop fires its timers in the order of their deadlines.
void waitPast(IntakeLoop &loop, std::chrono::milliseconds delay) {
    std::mutex mutex;
    std::condition_variable fired;
    bool done = false;
    loop.startTimer(delay, [&] {
        std::lock_guard lock(mutex);
        done = true;
        fired.notify_all();
    });
    std::unique_lock lock(mutex);
    fired.wait(lock, [&] { return done; });
}

std::string readToEnd(int fd) {
    std::string text;
    char buffer[256];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(count));
    return text;
}

} // namespace

TEST(HookConnectionReading, ALineWaitingWhenTheConnectionBeginsIsHandledAtOnce) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds), 0);
        const int agent = fds[1];
        const std::string frame = R"({"event":"x"})";
        ASSERT_EQ(::write(agent, (frame + "\n").data(), frame.size() + 1),
                  ssize_t(frame.size() + 1));

        IntakeLoop loop;
        std::vector<std::string> lines;
        std::optional<HookCloseReason> closed;
        HookConnection::Callbacks callbacks;
        callbacks.onLine = [&](std::string_view line) {
            lines.emplace_back(line);
            return held ? HookLineDisposition::hold : HookLineDisposition::close;
        };
        callbacks.onEOF = [] { return HookEOFDisposition::close; };
        callbacks.onClose = [&](int, HookCloseReason reason) { closed = reason; };
        // An idle limit far shorter than the wait below: only a held connection outlives it.
        auto connection = std::make_shared<HookConnection>(fds[0], loop, callbacks, 1ms);
        loop.sync([&] { connection->begin(); });
        loop.sync([&] {
            EXPECT_EQ(lines, std::vector<std::string>{frame});
            EXPECT_EQ(closed, held ? std::nullopt : std::optional(HookCloseReason::peerEOF));
        });
        if (held) {
            waitPast(loop, 50ms);
            loop.sync([&] { EXPECT_EQ(closed, std::nullopt); });
            ::fcntl(agent, F_SETFL, 0);
            connection->writeReplyAndClose("ok", nullptr);
            EXPECT_EQ(readToEnd(agent), "ok\n");
            loop.sync([&] { EXPECT_EQ(closed, std::optional(HookCloseReason::replied)); });
        }
        ::close(agent);
        loop.sync([&] { connection->detach(); });
    }
}
