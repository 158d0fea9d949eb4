#pragma once

// The hook program's side of the hook socket: which socket to use, whether it may be used,
// sending the one frame, and waiting for the reply line.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace overbrowhook {

// Points the hook program at another socket than the application folder's (for tests).
inline constexpr std::string_view socketEnvKey = "OVERBROW_HOOK_SOCKET";

// OVERBROW_HOOK_SOCKET when it is set and not empty; else the application folder's
// "agents/hook.sock", found as the application finds it (HOME, XDG_DATA_HOME).
std::string socketPath();

enum class RelayOutcome {
    sent,     // the frame was written (and a reply read when one was awaited)
    noSocket, // nothing at the path, or nothing listens there
    refused,  // the path is not this user's socket, or the peer is another user
    failed,   // the socket could not be used (detail in the message)
};

struct RelayResult {
    RelayOutcome outcome = RelayOutcome::failed;
    // For `refused` and `failed`: what to tell the person on standard error.
    std::string message;
    // The reply line with its line feed, exactly as the application wrote it; empty when none
    // was awaited or none came before the connection closed or the wait ran out.
    std::string reply;
};

// Writes all of `bytes` to `fd`, going on after an interrupted write; false when the other
// end is gone or the write fails. The program ignores SIGPIPE, so a reader that went away is a
// failed write.
bool writeAll(int fd, std::string_view bytes);

// Writes `frame` to the socket at `path`. With `replyWait`, then waits that long at most for
// one complete reply line.
RelayResult relayFrame(const std::string &path, std::string_view frame,
                       std::optional<std::chrono::milliseconds> replyWait);

} // namespace overbrowhook
