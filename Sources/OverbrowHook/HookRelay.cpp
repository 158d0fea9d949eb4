#include "OverbrowHook/HookRelay.h"

#include "TarnwickProtocol/Hooks/HookSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace overbrowhook {

namespace {

// How long connecting and writing the frame may take: a listener whose queue is full, or
// one that has stopped reading, is not waited on longer than this.
constexpr int sendTimeoutSeconds = 5;

std::optional<std::string_view> environment(const char *name) {
    const char *value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string_view(value);
}

class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

RelayResult withOutcome(RelayOutcome outcome, std::string message = {}) {
    RelayResult result;
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
}

std::string errnoText(int error) {
    return std::string(std::strerror(error));
}

// The first line the peer sends, with its line feed; empty when the peer closes first or the
// wait runs out.
std::string readReplyLine(int fd, std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + wait;
    std::string received;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return {};
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(
            &ready, 1, static_cast<int>(std::min<long long>(left.count(), 24LL * 3600 * 1000)));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return {};
        char buffer[65536];
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return {};
        received.append(buffer, static_cast<std::size_t>(count));
        if (const auto feed = received.find('\n'); feed != std::string::npos)
            return received.substr(0, feed + 1);
        if (received.size() > tarnwick::hookLineCapBytes)
            return {};
    }
}

} // namespace

std::string socketPath() {
    if (const auto chosen = environment(std::string(socketEnvKey).c_str());
        chosen && !chosen->empty())
        return std::string(*chosen);
    // The application takes the home folder from HOME as well, and the root folder without it.
    const auto home = environment("HOME");
    return tarnwick::hookSocketPath(home && !home->empty() ? *home : "/",
                                    environment("XDG_DATA_HOME"))
        .string();
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

RelayResult relayFrame(const std::string &path, std::string_view frame,
                       std::optional<std::chrono::milliseconds> replyWait) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return withOutcome(RelayOutcome::noSocket);
        return withOutcome(RelayOutcome::failed,
                           "cannot look at the hook socket " + path + ": " + errnoText(errno));
    }
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return withOutcome(RelayOutcome::refused,
                           "not using " + path + ": it is not a socket of this user");
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return withOutcome(RelayOutcome::failed, "the hook socket path is too long: " + path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());

    Socket socket;
    if (socket.fd() < 0)
        return withOutcome(RelayOutcome::failed, "cannot make a socket: " + errnoText(errno));
    const timeval sendTimeout{sendTimeoutSeconds, 0};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // A socket file that nothing listens on is what a quit or crashed application leaves.
        if (errno == ECONNREFUSED || errno == ENOENT || errno == EAGAIN || errno == EINPROGRESS)
            return withOutcome(RelayOutcome::noSocket);
        return withOutcome(RelayOutcome::failed,
                           "cannot connect to " + path + ": " + errnoText(errno));
    }
    // The file's owner says who made it; the peer's credentials say who listens on it now.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != ::getuid())
        return withOutcome(RelayOutcome::refused,
                           "not using " + path + ": another user listens on it");
    // A write cut short means the application went away meanwhile: as if it had not been
    // there.
    if (!writeAll(socket.fd(), frame))
        return withOutcome(RelayOutcome::noSocket);
    RelayResult result = withOutcome(RelayOutcome::sent);
    if (replyWait)
        result.reply = readReplyLine(socket.fd(), *replyWait);
    return result;
}

} // namespace overbrowhook
