#include "Overbrow/Intake/HookSink.h"

#include "Overbrow/Intake/HookConnection.h"
#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/Intake/IntakeSeams.h"

#include "TarnwickProtocol/Hooks/HookSocket.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace overbrow {

namespace {

std::string errnoPart(int error) {
    return "errno " + std::to_string(error) + " (" + errnoText(error) + ")";
}

std::string doubleBindMessage(const std::string &path) {
    return "another sink is listening on this path \u2014 refusing to double-bind: " + path;
}

// A zero-filled address with the path bytes in its path field; the zero fill ends paths
// shorter than the field.
sockaddr_un socketAddress(std::string_view pathBytes) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, pathBytes.data(),
                std::min(pathBytes.size(), HookSink::maxPathBytes));
    return address;
}

enum class Probe { live, stale, failed };

// Whether something answers on an existing socket file. A listener whose backlog is full
// answers "try again", which also means it lives.
Probe probeConnect(std::string_view pathBytes, int &error) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return Probe::failed;
    }
    const sockaddr_un address = socketAddress(pathBytes);
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    const int connectError = errno;
    ::close(fd);
    if (rc == 0 || connectError == EAGAIN || connectError == EINPROGRESS)
        return Probe::live;
    if (connectError == ECONNREFUSED || connectError == ENOENT)
        return Probe::stale;
    error = connectError;
    return Probe::failed;
}

std::string expandTilde(const std::string &path) {
    if (path == "~")
        return IntakePaths::homeFolder();
    if (path.starts_with("~/"))
        return (std::filesystem::path(IntakePaths::homeFolder()) / path.substr(2)).string();
    return path;
}

std::string parentOf(const std::string &path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string &path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates every missing folder of the path with mode 0700; false with errno set on failure.
bool makeFolders(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        errno = ENOTDIR;
        return false;
    }
    if (errno != ENOENT)
        return false;
    const std::string parent = parentOf(path);
    if (parent != path && parent != "." && parent != "/" && !makeFolders(parent))
        return false;
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    return false;
}

bool isSafeSocketFolder(const std::string &folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

} // namespace

std::string HookSink::defaultSocketPath(const std::optional<std::string> &home) {
    return (IntakePaths::agentsFolder(home) / "hook.sock").string();
}

double HookSink::resolveWaitTimeout(std::optional<double> explicitWait) {
    return tarnwick::resolveHookSinkWait(explicitWait);
}

void HookSink::postToMainThread(std::function<void()> block) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

HookSink::HookSink(std::optional<std::string> socketPath, std::optional<double> waitTimeout,
                   Tuning tuning)
    : socketPath_(expandTilde(socketPath ? *socketPath : defaultSocketPath())),
      waitTimeout_(resolveWaitTimeout(waitTimeout)), tuning_(std::move(tuning)),
      mainQueue_(tuning_.mainQueue ? tuning_.mainQueue : MainQueue(&HookSink::postToMainThread)),
      owner_(::geteuid()), loop_(std::make_unique<IntakeLoop>()) {
    // The provider is the sink's own and is called only by it, on its loop thread.
    policyProviderValue_ = [this]() -> std::optional<HeldPolicy> {
        const auto &loader = IntakeSeams::localPolicy();
        if (!loader)
            return tarnwick::PolicyDocument::starter();
        LocalPolicyInForce policy = loader();
        // A policy file that is there but not in force is never passed over in silence: the
        // user's own rules do not judge this request, and the request says so too.
        if (policy.fileProblem)
            recordRuntimeError("held requests are judged by the starter policy (" +
                               *policy.fileProblem + ")");
        return HeldPolicy(std::move(policy.document), std::move(policy.fileProblem));
    };
}

HookSink::~HookSink() {
    alive_.reset();
    std::vector<std::shared_ptr<HookConnection>> open;
    int listenFD;
    {
        std::lock_guard lock(lock_);
        for (auto &[fd, connection] : connections_)
            open.push_back(connection);
        for (auto &[id, entry] : pendingByID_)
            open.push_back(entry.connection);
        connections_.clear();
        pendingByID_.clear();
        pendingByFD_.clear();
        listenFD = std::exchange(listenFD_, -1);
    }
    loop_->sync([&] {
        endListening(listenFD);
        for (const auto &connection : open) {
            connection->detach();
            connection->closeNow(HookCloseReason::serverStop);
        }
    });
    loop_.reset();
}

HookSinkState HookSink::state() const {
    std::lock_guard lock(lock_);
    return stateValue_;
}

HookSinkStats HookSink::stats() const {
    std::lock_guard lock(lock_);
    return statsValue_;
}

HookSink::StopReplySentHandler HookSink::stopReplySentHandler() const {
    std::lock_guard lock(lock_);
    return stopReplySentHandlerValue_;
}

void HookSink::setStopReplySentHandler(StopReplySentHandler handler) {
    std::lock_guard lock(lock_);
    stopReplySentHandlerValue_ = std::move(handler);
}

HookSink::StopReplyUnsentHandler HookSink::stopReplyUnsentHandler() const {
    std::lock_guard lock(lock_);
    return stopReplyUnsentHandlerValue_;
}

void HookSink::setStopReplyUnsentHandler(StopReplyUnsentHandler handler) {
    std::lock_guard lock(lock_);
    stopReplyUnsentHandlerValue_ = std::move(handler);
}

HookSink::StopReplyProvider HookSink::stopReplyProvider() const {
    std::lock_guard lock(lock_);
    return stopReplyProviderValue_;
}

void HookSink::setStopReplyProvider(StopReplyProvider provider) {
    std::lock_guard lock(lock_);
    stopReplyProviderValue_ = std::move(provider);
}

bool HookSink::isHeldElsewhere(const HookSinkState &state) const {
    return state.kind == HookSinkState::Kind::failed &&
           state.text == doubleBindMessage(socketPath_);
}

HookSink::PolicyProvider HookSink::policyProvider() const {
    std::lock_guard lock(lock_);
    return policyProviderValue_;
}

void HookSink::setPolicyProvider(PolicyProvider provider) {
    std::lock_guard lock(lock_);
    policyProviderValue_ = std::move(provider);
}

HookSinkState HookSink::start() {
    HookSinkState result;
    int fd = -1;
    {
        std::lock_guard lock(lock_);
        if (stateValue_.isListening())
            return stateValue_;
        result = openListenerLocked(fd);
        stateValue_ = result;
        if (result.isListening() && fd >= 0)
            listenFD_ = fd;
    }
    if (result.isListening() && fd >= 0)
        loop_->post([this, fd] { beginListening(fd); });
    emitState(result);
    return result;
}

HookSinkState HookSink::openListenerLocked(int &socketFD) {
    socketFD = -1;
    const std::string &path = socketPath_;
    if (path.empty() || path.size() > maxPathBytes)
        return HookSinkState::failed("socket path too long for a UNIX socket (" +
                                     std::to_string(path.size()) + " bytes): " + path);

    const std::string parent = parentOf(path);
    struct stat st {};
    const bool parentExisted = ::lstat(parent.c_str(), &st) == 0;
    if (!makeFolders(parent)) {
        const int error = errno;
        return HookSinkState::failed("cannot create socket directory " + parent + ": " +
                                     errnoText(error));
    }
    if (!parentExisted) {
        ::chmod(parent.c_str(), 0700);
    } else if (lastComponent(parent) == "agents" && ::stat(parent.c_str(), &st) == 0 &&
               S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
        ::chmod(parent.c_str(), 0700);
    }
    // Another user who can write to the folder could swap the socket under us.
    if (!isSafeSocketFolder(parent))
        return HookSinkState::failed(
            "socket directory is not owned by this user or is writable by others \u2014 "
            "refusing to listen: " +
            parent);

    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return HookSinkState::failed(
                "socket path exists and is not a socket file \u2014 not touching it: " + path);
        int error = 0;
        switch (probeConnect(path, error)) {
        case Probe::live:
            return HookSinkState::failed(doubleBindMessage(path));
        case Probe::failed:
            return HookSinkState::failed("cannot probe existing socket " + path + ": " +
                                         errnoPart(error));
        case Probe::stale:
            if (::unlink(path.c_str()) != 0) {
                const int unlinkError = errno;
                return HookSinkState::failed("cannot remove stale socket file " + path + ": " +
                                             errnoText(unlinkError));
            }
            break;
        }
    }

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        return HookSinkState::failed("socket(AF_UNIX) failed: " + errnoPart(error));
    }
    // The socket file takes its mode from the socket at bind, so it is private from the
    // moment it appears; the process-wide umask is left alone.
    ::fchmod(fd, 0600);
    const sockaddr_un address = socketAddress(path);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EADDRINUSE)
            return HookSinkState::failed(doubleBindMessage(path));
        return HookSinkState::failed("bind(" + path + ") failed: " + errnoPart(error));
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd, listenBacklog) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return HookSinkState::failed("listen(" + path + ") failed: " + errnoPart(error));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    socketFD = fd;
    return HookSinkState::listening(path);
}

void HookSink::beginListening(int fd) {
    watchedListenFD_ = fd;
    listenWatch_ = loop_->watch(fd, POLLIN, [this, fd](short) { acceptPending(fd); });
}

void HookSink::endListening(int fd) {
    if (fd < 0)
        return;
    if (watchedListenFD_ == fd) {
        loop_->unwatch(listenWatch_);
        listenWatch_ = 0;
        watchedListenFD_ = -1;
    }
    ::close(fd);
}

void HookSink::acceptPending(int listenFD) {
    // Every connection that waited when the listener became ready is taken, but no more in
    // one go: each accept lets another agent into the backlog, and an accept loop that kept
    // up with them would starve the connections already taken. The listener is still ready
    // when more wait, so the next turn takes them. The connections taken are read only once
    // the backlog has been emptied, so that agents waiting to connect get in together rather
    // than one at a time behind those that come straight back.
    //
    // What the turn reports to the main thread goes there in one post, after the last of
    // its connections was read.
    holdingMainPosts_ = true;
    struct ReleaseMainPosts {
        HookSink &sink;
        ~ReleaseMainPosts() {
            sink.holdingMainPosts_ = false;
            sink.acceptedThisTurn_.clear();
            sink.postMainBatch();
        }
    } release{*this};
    std::vector<std::shared_ptr<HookConnection>> &taken = acceptedThisTurn_;
    taken.clear();
    for (int attempt = 0; attempt < acceptBatch; ++attempt) {
        const int fd = ::accept4(listenFD, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                break;
            recordRuntimeError("accept(" + socketPath_ + ") failed: " + errnoPart(error));
            // Out of descriptors, the waiting connection stays queued and the listener
            // stays readable: rest instead of spinning on it.
            if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
                restListener();
            break;
        }
        // Only this user's processes may talk to the sink; the folder's mode says the same,
        // but root and a loosened socket file would pass it.
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != owner_) {
            ::close(fd);
            continue;
        }

        HookConnection::Callbacks callbacks;
        callbacks.onLine = [this, fd](std::string_view line) { return handleLine(line, fd); };
        callbacks.onEOF = [this, fd] { return eofPolicy(fd); };
        callbacks.onClose = [this](int closedFD, HookCloseReason) { forgetConnection(closedFD); };
        callbacks.onError = [this](const std::string &message) { recordRuntimeError(message); };
        auto connection = std::make_shared<HookConnection>(fd, *loop_, std::move(callbacks),
                                                           delayOf(tuning_.idleTimeout));
        HookSinkStats counters;
        {
            std::lock_guard lock(lock_);
            // stop() may have taken the listener while this connection waited in its
            // backlog; it closed every connection it found, so this one must not live on.
            if (listenFD_ != listenFD)
                break; // dropping the connection closes its descriptor
            ++statsValue_.connections;
            counters = statsValue_;
            connections_[fd] = connection;
        }
        emitStats(counters);
        taken.push_back(std::move(connection));
    }
    for (const auto &connection : taken)
        connection->begin();
}

void HookSink::restListener() {
    const IntakeLoop::WatchID watch = listenWatch_;
    loop_->setEvents(watch, 0);
    loop_->startTimer(delayOf(tuning_.acceptBackoff),
                      [this, watch] { loop_->setEvents(watch, POLLIN); });
}

void HookSink::stop() {
    bool wasListening;
    int listenFD;
    std::vector<std::shared_ptr<HookConnection>> open;
    {
        std::lock_guard lock(lock_);
        wasListening = stateValue_.isListening();
        listenFD = std::exchange(listenFD_, -1);
        for (auto &[fd, connection] : connections_)
            open.push_back(std::move(connection));
        connections_.clear();
        if (wasListening)
            stateValue_ = HookSinkState::stopped();
    }
    if (listenFD >= 0)
        loop_->post([this, listenFD] { endListening(listenFD); });
    for (const auto &connection : open)
        connection->close(HookCloseReason::serverStop);
    if (wasListening) {
        struct stat st {};
        if (::stat(socketPath_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
            ::unlink(socketPath_.c_str());
        emitState(HookSinkState::stopped());
    }
}

void HookSink::flushClosures() {
    loop_->sync([] {});
    loop_->sync([] {});
}

void HookSink::forgetConnection(int fd) {
    std::optional<PendingEntry> lost;
    {
        std::lock_guard lock(lock_);
        connections_.erase(fd);
        replyPendingFDs_.erase(fd);
        if (const auto held = pendingByFD_.find(fd); held != pendingByFD_.end()) {
            const QUuid id = held->second;
            pendingByFD_.erase(held);
            if (const auto entry = pendingByID_.find(id); entry != pendingByID_.end()) {
                lost = std::move(entry->second);
                pendingByID_.erase(entry);
                markSettledLocked(id);
            }
        }
    }
    if (lost) {
        loop_->cancelTimer(lost->timer);
        emitResolution({lost->request.id, HookRequestOutcome::hookGone(), now(), false});
    }
}

void HookSink::onMain(std::function<void()> block) const {
    // Only the loop thread reads the flag, so the test of the thread comes first.
    const bool held = loop_->isLoopThread() && holdingMainPosts_;
    {
        std::lock_guard lock(mainBatch_->mutex);
        mainBatch_->blocks.push_back(std::move(block));
        if (held)
            return; // posted at the end of the turn
        if (std::exchange(mainBatch_->posted, true))
            return; // the batch's post is on its way and runs this block too
    }
    sendMainBatch();
}

void HookSink::postMainBatch() const {
    {
        std::lock_guard lock(mainBatch_->mutex);
        if (mainBatch_->blocks.empty() || std::exchange(mainBatch_->posted, true))
            return;
    }
    sendMainBatch();
}

void HookSink::sendMainBatch() const {
    std::weak_ptr<int> alive = alive_;
    mainQueue_([alive, batch = mainBatch_] {
        std::vector<std::function<void()>> blocks;
        {
            std::lock_guard lock(batch->mutex);
            blocks.swap(batch->blocks);
            batch->posted = false;
        }
        for (auto &block : blocks) {
            if (alive.expired())
                return;
            block();
        }
    });
}

void HookSink::emitState(const HookSinkState &state) const {
    onMain([this, state] {
        if (stateHandler)
            stateHandler(state);
    });
}

void HookSink::emitStats(const HookSinkStats &stats) const {
    onMain([this, stats] {
        if (statsHandler)
            statsHandler(stats);
    });
}

void HookSink::emitResolution(const HookApprovalResolution &resolution) const {
    onMain([this, resolution] {
        if (pendingResolvedHandler)
            pendingResolvedHandler(resolution);
    });
}

void HookSink::recordRuntimeError(const std::string &message) const {
    onMain([this, message] {
        if (errorHandler)
            errorHandler(message);
    });
}

void HookSink::recordParseError(const std::string &message) {
    HookSinkStats counters;
    {
        std::lock_guard lock(lock_);
        ++statsValue_.parseErrors;
        counters = statsValue_;
    }
    onMain([this, counters, message] {
        if (statsHandler)
            statsHandler(counters);
        if (errorHandler)
            errorHandler(message);
    });
}

std::size_t HookSink::LastSeenKeyHash::operator()(const LastSeenKey &key) const noexcept {
    std::size_t h = std::hash<std::string>()(key.agent);
    h = h * 31 + (key.pid ? std::hash<std::uint32_t>()(*key.pid) + 1 : 0);
    h = h * 31 + (key.tty ? std::hash<std::string>()(*key.tty) + 1 : 0);
    return h;
}

} // namespace overbrow
