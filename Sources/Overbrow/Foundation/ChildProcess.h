#pragma once

// One child process started from an explicit argument list (never through a shell), and the
// pieces that capture its output: a capped buffer per stream and a gate that counts the
// drains still reading.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/types.h>

namespace overbrow {

// A child's complete environment, name to value.
using Environment = QMap<QString, QString>;

// The application's own environment.
Environment currentEnvironment();

struct LaunchRequest {
    QString executable;    // a path, used as given (no search)
    QStringList arguments; // without the program itself
    // The child's whole environment; nothing is inherited. Absent: the application's own.
    std::optional<Environment> environment;
    bool inheritStandardInput = false;  // otherwise the null device
    bool discardStandardOutput = false; // to the null device; otherwise a pipe
    bool discardStandardError = false;  // otherwise a pipe, like standard output
    QString workingDirectory;           // empty: the application's
};

class ChildProcess {
public:
    // Starts the child. The error is the system's description of why it could not start.
    static std::expected<std::unique_ptr<ChildProcess>, QString>
    launch(const LaunchRequest &request);

    // Reaps the child if it has exited; a child still running is reaped by a background
    // waiter, so that no zombie is left.
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t processIdentifier() const { return pid_; }

    // The read ends of the pipes; the caller takes ownership (and must close them). -1 when
    // already taken or when the stream was not piped.
    int takeStandardOutput();
    int takeStandardError();

    bool isRunning();
    // The polite request to end (SIGTERM), and the forced end (SIGKILL). Nothing is sent to a
    // child that has been reaped.
    void terminate();
    void kill();
    // Blocks until the child has exited and is reaped.
    void waitUntilExit();
    // The exit status of a child that exited; 128 + the signal number for a child that a
    // signal ended (always non-zero); absent while it runs.
    std::optional<int> terminationStatus();

private:
    ChildProcess(pid_t pid, int out, int err) : pid_(pid), out_(out), err_(err) {}
    // Under mutex_: reaps without blocking; true when the child is gone.
    bool reapLocked();
    void signal(int number);

    pid_t pid_;
    int out_;
    int err_;
    std::mutex mutex_;
    bool reaped_ = false;
    std::optional<int> status_;
};

// The capture of one stream. Keeping the head, appends stop once `limit` bytes are held, so a
// buffer ends at a read boundary and never holds more than `limit` - 1 + one read. Keeping
// the tail, it holds the last `limit` bytes written (its first byte may be the middle of a
// character).
class PipeBuffer {
public:
    static constexpr qsizetype kDefaultLimit = 262144;
    enum class Keep { head, tail };
    explicit PipeBuffer(qsizetype limit = kDefaultLimit, Keep keep = Keep::head)
        : limit_(limit), keep_(keep) {}

    void append(const char *data, qsizetype size);
    QByteArray data() const;
    qsizetype size() const;
    // UTF-8 with every ill-formed sequence replaced by U+FFFD.
    QString text() const;

private:
    mutable std::mutex mutex_;
    QByteArray data_;
    qsizetype limit_;
    Keep keep_;
};

// Counts the drains of one run that are still reading.
class DrainGate {
public:
    void enter();
    void leave();
    int remaining() const;
    // Polls until no drain runs or `wait` has passed; true when all drains ended.
    bool waitUntilDrained(std::chrono::milliseconds wait,
                          std::chrono::milliseconds step = std::chrono::milliseconds(20)) const;

private:
    mutable std::mutex mutex_;
    int remaining_ = 0;
};

// Enters the gate, then reads `fd` to its end on a background thread in blocks of 64 KiB,
// appending to the buffer, and leaves the gate; the thread closes `fd`. Reading goes on
// after the buffer is full, so the child can always write. Returns at once.
void drain(int fd, std::shared_ptr<PipeBuffer> buffer, std::shared_ptr<DrainGate> gate);

} // namespace overbrow
