/*
 * Starts programs with posix_spawn, tracks their exit and collects their output. launch() returns
 * a ChildProcess that owns the pid and the read ends of the output pipes. A caller takes those
 * descriptors and passes them to drain(), which reads each on its own thread into a PipeBuffer,
 * while a DrainGate counts the readers still at work. Exit and end of output are separate events,
 * so a caller that wants both uses waitUntilExit() and then waitUntilDrained(). One mutex guards
 * the reaping, the stored status and the sending of signals.
 */
#include "Overbrow/Foundation/ChildProcess.h"

#include "Overbrow/Foundation/Text.h"

#include <QFile>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace overbrow {

Environment currentEnvironment() {
    Environment env;
    const auto system = QProcessEnvironment::systemEnvironment();
    for (const auto &name : system.keys())
        env.insert(name, system.value(name));
    return env;
}

namespace {

void closeFd(int &fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Folds both endings into one number, as shells do: exit code 3 gives 3, and death by SIGKILL (9)
// gives 128 + 9 = 137. A program that itself exits with 137 looks the same.
int statusFromWait(int raw) {
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return 128;
}

// The strings and pointer arrays that posix_spawn wants, kept alive together.
struct CStrings {
    // The pointers refer to the bytes held in storage, so storage must not change once they are
    // taken. The closing null pointer marks the end of the array for posix_spawn.
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
    explicit CStrings(std::vector<QByteArray> items) : storage(std::move(items)) {
        for (auto &s : storage)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
};

} // namespace

std::expected<std::unique_ptr<ChildProcess>, QString>
ChildProcess::launch(const LaunchRequest &request) {
    const QByteArray path = QFile::encodeName(request.executable);
    std::vector<QByteArray> args{path};
    for (const auto &a : request.arguments)
        args.push_back(a.toLocal8Bit());
    CStrings argv(std::move(args));

    // A given environment replaces this process's own entirely; nothing is merged in.
    const Environment env = request.environment ? *request.environment : currentEnvironment();
    std::vector<QByteArray> envItems;
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        envItems.push_back((it.key() + QLatin1Char('=') + it.value()).toLocal8Bit());
    CStrings envp(std::move(envItems));

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // The single way out on failure: it closes whichever pipe ends are open and skips those still
    // at -1. The error number arrives by value, so these closes cannot overwrite it.
    auto failed = [&](QString why) -> std::expected<std::unique_ptr<ChildProcess>, QString> {
        for (int *fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]})
            closeFd(*fd);
        return std::unexpected(std::move(why));
    };
    auto failure = [&](int error) {
        return failed(QStringLiteral("The program “%1” could not be started: %2")
                          .arg(request.executable, QString::fromLocal8Bit(std::strerror(error))));
    };
    if (request.executable.isEmpty())
        return failure(ENOENT);
    // Close-on-exec keeps the pipes out of other programs started meanwhile, which could otherwise
    // hold them open. The child still gets its end, because dup2 clears the flag on the copy.
    if (!request.discardStandardOutput && ::pipe2(outPipe, O_CLOEXEC) != 0)
        return failure(errno);
    if (!request.discardStandardError && ::pipe2(errPipe, O_CLOEXEC) != 0)
        return failure(errno);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!request.inheritStandardInput)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (request.discardStandardOutput)
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    if (request.discardStandardError)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // The actions run in the child before the program is executed, so a relative executable path
    // is resolved against this folder and not the parent's.
    const QByteArray cwd = QFile::encodeName(request.workingDirectory);
    if (!cwd.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.constData());

    // The child starts with every signal at its default and none blocked, whatever this
    // process ignores or blocks (an ignored SIGPIPE would otherwise be inherited).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, empty;
    sigfillset(&defaults);
    // The system does not let the disposition of SIGKILL or SIGSTOP be changed, so both are left
    // out of the set.
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.constData(), &actions, &attributes,
                                 argv.pointers.data(), envp.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number instead of setting errno, hence rc in the message
    // below.
    if (rc != 0) {
        // The spawn fails alike when the child cannot enter its working folder and when the
        // program cannot run; a folder that is gone or unusable is named as such.
        struct stat folder {};
        if (!cwd.isEmpty()) {
            // The first check that fails decides: a missing folder gives ENOENT, a plain file
            // ENOTDIR, and a folder without search permission the error from access(). Zero means
            // the folder is usable, and the failure is reported against the program.
            const int error = ::stat(cwd.constData(), &folder) != 0  ? errno
                              : !S_ISDIR(folder.st_mode)             ? ENOTDIR
                              : ::access(cwd.constData(), X_OK) != 0 ? errno
                                                                     : 0;
            if (error == ENOENT)
                return failed(
                    QStringLiteral("The folder “%1” does not exist").arg(request.workingDirectory));
            if (error != 0)
                return failed(QStringLiteral("The folder “%1” cannot be entered: %2")
                                  .arg(request.workingDirectory,
                                       QString::fromLocal8Bit(std::strerror(error))));
        }
        return failure(rc);
    }

    // The parent must give up the write ends, or its readers would never see the end of the
    // output. A discarded stream has -1 here and passes through as such.
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, outPipe[0], errPipe[0]));
}

// Destroying the object does not stop the child. If it is still running, a detached thread waits
// for it so that no zombie remains; the thread copies the pid because this object will be gone.
ChildProcess::~ChildProcess() {
    closeFd(out_);
    closeFd(err_);
    std::lock_guard lock(mutex_);
    if (reapLocked())
        return;
    std::thread([pid = pid_] {
        int raw;
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Hands the descriptor to the caller, who must close it or pass it to drain(). A second call gives
// -1, and the destructor closes only what was not taken.
int ChildProcess::takeStandardOutput() {
    return std::exchange(out_, -1);
}
int ChildProcess::takeStandardError() {
    return std::exchange(err_, -1);
}

// The caller must hold mutex_. Checks without blocking and returns true once the child is gone.
// After that reaped_ prevents another waitpid, since the system may give the pid to a new process.
bool ChildProcess::reapLocked() {
    if (reaped_)
        return true;
    int raw = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &raw, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    reaped_ = true;
    // ECHILD: someone else reaped it; the status is unknown.
    if (r == pid_)
        status_ = statusFromWait(raw);
    return true;
}

bool ChildProcess::isRunning() {
    std::lock_guard lock(mutex_);
    return !reapLocked();
}

void ChildProcess::signal(int number) {
    std::lock_guard lock(mutex_);
    // A zombie keeps its pid until reaped, so the signal cannot reach a stranger.
    if (!reaped_)
        ::kill(pid_, number);
}

void ChildProcess::terminate() {
    signal(SIGTERM);
}
void ChildProcess::kill() {
    signal(SIGKILL);
}

// The blocking wait runs without the lock, so another thread can call terminate() or kill() in the
// meantime.
void ChildProcess::waitUntilExit() {
    {
        std::lock_guard lock(mutex_);
        if (reapLocked())
            return;
    }
    // Wait without reaping, so that the reaping stays under the lock.
    siginfo_t info;
    while (::waitid(P_PID, id_t(pid_), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    reapLocked();
}

// Empty while the child runs, and also when its status was lost to another reaper.
std::optional<int> ChildProcess::terminationStatus() {
    std::lock_guard lock(mutex_);
    reapLocked();
    return status_;
}

void PipeBuffer::append(const char *data, qsizetype size) {
    std::lock_guard lock(mutex_);
    if (keep_ == Keep::head) {
        if (data_.size() < limit_)
            data_.append(data, size);
        return;
    }
    // Keeps the last limit_ bytes. With a limit of 10 and 8 bytes stored, adding 5 makes 13 and
    // drops the oldest 3; a block of 12 replaces everything with its own last 10.
    if (size >= limit_) {
        data_ = QByteArray(data + (size - limit_), limit_);
        return;
    }
    data_.append(data, size);
    if (data_.size() > limit_)
        data_.remove(0, data_.size() - limit_);
}

QByteArray PipeBuffer::data() const {
    std::lock_guard lock(mutex_);
    return data_;
}

qsizetype PipeBuffer::size() const {
    std::lock_guard lock(mutex_);
    return data_.size();
}

QString PipeBuffer::text() const {
    return Text::fromUtf8Lossy(data());
}

void DrainGate::enter() {
    std::lock_guard lock(mutex_);
    ++remaining_;
}

void DrainGate::leave() {
    std::lock_guard lock(mutex_);
    --remaining_;
}

int DrainGate::remaining() const {
    std::lock_guard lock(mutex_);
    return remaining_;
}

// Polls the count and tests it before the deadline, so a zero wait still gives one check. Sleeps
// are not shortened: with a wait of 100 ms and steps of 30, a failure is returned after about 120.
bool DrainGate::waitUntilDrained(std::chrono::milliseconds wait,
                                 std::chrono::milliseconds step) const {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        if (remaining() == 0)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
}

// Takes ownership of the descriptor; a negative one, as from a discarded stream, is ignored.
void drain(int fd, std::shared_ptr<PipeBuffer> buffer, std::shared_ptr<DrainGate> gate) {
    if (fd < 0)
        return;
    // Counted on the calling thread, before the reader starts, so a waitUntilDrained() straight
    // after this call cannot miss it.
    gate->enter();
    // A thread of its own: a descendant that holds the pipe open may keep it reading long
    // after the run has returned, and must not occupy a shared pool meanwhile.
    std::thread([fd, buffer = std::move(buffer), gate = std::move(gate)] {
        std::vector<char> block(65536);
        while (true) {
            const ssize_t n = ::read(fd, block.data(), block.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            buffer->append(block.data(), qsizetype(n));
        }
        ::close(fd);
        // Comes after the last append, so a drained gate means the buffer is complete.
        gate->leave();
    }).detach();
}

} // namespace overbrow
