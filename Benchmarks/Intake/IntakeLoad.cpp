// Load on the hook socket server, as many agents' hook scripts would put it:
//
//  1. 64 concurrent clients send frames that hold nothing (connect, one line, read to the
//     close) for a fixed time; reported as frames per second with the median and 99th
//     percentile round trip, beside a bare echo server over the same kind of socket, measured
//     in the same run (one poll thread that reads the line, writes it back and closes). Once
//     with the main thread pumping its events without a pause, once with it asleep between
//     events as the application's is.
//  2. One client's round trip and the 64 clients' rate with 10,000 idle connections open (as
//     any process of the user can hold them), beside the same with none open, in alternate
//     rounds of the same run; the goal is a round trip within 1.5x of the one with none.
//  3. 1,000 permission requests held at once, then decided one after the other from the main
//     thread through the approval centre; reported as decisions per second, both for the
//     calls and until every agent has its reply and every decision its receipt.
//
// Nothing may be lost: every frame must be counted by the server and the feed, and every
// decision must reach its agent and leave a receipt line and a chain record. The program
// exits non-zero when anything is missing. Arguments: --seconds N (default 10); options of
// the other benchmark programs are ignored.

#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace overbrow;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int clientCount = 64;
constexpr int heldCount = 1000;

sockaddr_un addressOf(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

int connectTo(const std::string &path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string &bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// Reads until the server closes; what it sent.
std::string readToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

struct Run {
    std::int64_t frames = 0;
    std::int64_t failures = 0;
    double seconds = 0;
    std::vector<double> roundTrips; // microseconds

    double percentile(double p) const {
        if (roundTrips.empty())
            return 0;
        const auto index = static_cast<std::size_t>(p * static_cast<double>(roundTrips.size() - 1));
        return roundTrips[index];
    }
};

// `clientCount` threads, each sending `line` on a new connection until the time is up and
// reading to the close. `pump` runs on the calling thread meanwhile.
Run drive(const std::string &path, const std::string &line, double seconds,
          const std::function<void()> &pump) {
    std::atomic<bool> stop{false};
    std::vector<Run> perClient(clientCount);
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int c = 0; c < clientCount; ++c) {
        threads.emplace_back([&, c] {
            Run &run = perClient[c];
            run.roundTrips.reserve(1 << 16);
            while (!stop.load(std::memory_order_relaxed)) {
                const auto begin = Clock::now();
                const int fd = connectTo(path);
                if (fd < 0 || !sendAll(fd, line)) {
                    ++run.failures;
                    if (fd >= 0)
                        ::close(fd);
                    continue;
                }
                readToEnd(fd);
                ::close(fd);
                run.roundTrips.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
                ++run.frames;
            }
        });
    }
    while (Clock::now() - start < std::chrono::duration<double>(seconds))
        pump();
    stop = true;
    for (auto &thread : threads)
        thread.join();
    Run total;
    total.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (Run &run : perClient) {
        total.frames += run.frames;
        total.failures += run.failures;
        total.roundTrips.insert(total.roundTrips.end(), run.roundTrips.begin(),
                                run.roundTrips.end());
    }
    std::sort(total.roundTrips.begin(), total.roundTrips.end());
    return total;
}

// The bound: one poll thread that accepts, reads one line, writes it back and closes.
class EchoServer {
public:
    explicit EchoServer(const std::string &path) {
        listenFD_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_un address = addressOf(path);
        ::unlink(path.c_str());
        if (::bind(listenFD_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listenFD_, 16) != 0)
            std::abort();
        thread_ = std::thread([this] { run(); });
    }
    ~EchoServer() {
        stop_ = true;
        thread_.join();
        ::close(listenFD_);
    }

private:
    void run() {
        std::vector<pollfd> fds{{listenFD_, POLLIN, 0}};
        std::vector<std::string> buffers{""};
        while (!stop_) {
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            for (std::size_t i = fds.size(); i-- > 1;) {
                if (!fds[i].revents)
                    continue;
                char chunk[65536];
                const ssize_t count = ::read(fds[i].fd, chunk, sizeof chunk);
                bool done = count <= 0;
                if (count > 0) {
                    buffers[i].append(chunk, static_cast<std::size_t>(count));
                    if (const auto feed = buffers[i].find('\n'); feed != std::string::npos) {
                        sendAll(fds[i].fd, buffers[i].substr(0, feed + 1));
                        done = true;
                    }
                }
                if (done) {
                    ::close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
                    buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            if (fds[0].revents & POLLIN) {
                for (;;) {
                    const int fd =
                        ::accept4(listenFD_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (fd < 0)
                        break;
                    fds.push_back({fd, POLLIN, 0});
                    buffers.emplace_back();
                }
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i)
            ::close(fds[i].fd);
    }

    int listenFD_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// One client, one frame after the other: the round trips in microseconds, sorted.
std::vector<double> sequentialRoundTrips(const std::string &path, const std::string &line,
                                         int count, const std::function<void()> &pump) {
    std::vector<double> trips;
    trips.reserve(std::size_t(count));
    std::atomic<bool> done{false};
    std::thread client([&] {
        for (int i = 0; i < count; ++i) {
            const auto begin = Clock::now();
            const int fd = connectTo(path);
            if (fd < 0 || !sendAll(fd, line)) {
                if (fd >= 0)
                    ::close(fd);
                continue;
            }
            readToEnd(fd);
            ::close(fd);
            trips.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
        }
        done = true;
    });
    while (!done)
        pump();
    client.join();
    std::sort(trips.begin(), trips.end());
    return trips;
}

double medianOf(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Connections that say nothing, held by a child process (both ends in this process would pass
// its descriptor limit): connected and left alone until `release`.
class IdleHolder {
public:
    IdleHolder(const std::string &path, std::size_t count) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            // Only system calls from here on: the parent's threads are not in this process.
            ::close(toChild[1]);
            ::close(fromChild[0]);
            std::size_t open = 0;
            while (open < count && connectTo(path) >= 0)
                ++open;
            const char answer = open == count ? 'y' : 'n';
            [[maybe_unused]] auto sent = ::write(fromChild[1], &answer, 1);
            char ignored;
            [[maybe_unused]] auto got = ::read(toChild[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        release_ = toChild[1];
        answer_ = fromChild[0];
    }
    ~IdleHolder() { release(); }

    // Waits for the child: true when it holds every connection.
    bool holding() {
        char answer = 'n';
        if (answer_ < 0 || ::read(answer_, &answer, 1) != 1)
            return false;
        return answer == 'y';
    }
    void release() {
        if (release_ >= 0) {
            ::close(release_);
            ::close(answer_);
            release_ = answer_ = -1;
        }
        if (child_ > 0) {
            ::waitpid(child_, nullptr, 0);
            child_ = -1;
        }
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
    int answer_ = -1;
};

void pumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// As the application's main thread runs: asleep until an event comes. A tick started by the
// caller bounds each wait, so that the caller's own checks still run.
void waitForEvents() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

template <typename Predicate> bool pumpUntil(Predicate done, double limitSeconds) {
    const auto start = Clock::now();
    while (!done()) {
        if (Clock::now() - start > std::chrono::duration<double>(limitSeconds))
            return false;
        pumpEvents();
    }
    return true;
}

void report(const char *name, const Run &run) {
    std::printf("%-34s %10.0f frames/s   p50 %8.1f us   p99 %8.1f us   (%lld frames, %lld "
                "failed)\n",
                name, static_cast<double>(run.frames) / run.seconds, run.percentile(0.50),
                run.percentile(0.99), static_cast<long long>(run.frames),
                static_cast<long long>(run.failures));
}

} // namespace

int main(int argc, char **argv) {
    double seconds = 10;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--seconds")
            seconds = std::atof(argv[i + 1]);
    // Two descriptors per held request, on both ends.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    QCoreApplication app(argc, argv);
    std::string folder = (fs::temp_directory_path() / "overbrow-load-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 2;
    bool complete = true;
    std::printf("hook intake load, %d clients for %.0f s each\n", clientCount, seconds);

    const std::string line = tarnwick::hookFrame(
        4242, "ttys001", "claude-code",
        tarnwick::JSONValue::object(
            {{"hook_event_name", "PreToolUse"},
             {"session_id", "bench"},
             {"cwd", "/work/repo"},
             {"tool_name", "Bash"},
             {"tool_input", tarnwick::JSONValue::object({{"command", "git status --short"}})}}));

    Run echoRun;
    {
        EchoServer echo(folder + "/echo.sock");
        echoRun = drive(folder + "/echo.sock", line, seconds,
                        [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        report("bare echo over a Unix socket", echoRun);
    }
    const auto againstEcho = [&](const char *name, const Run &run) {
        std::printf("%-34s %.2fx the echo server's frames/s (goal: at least 0.8x), p99 %.2fx "
                    "(goal: at most 2x)\n",
                    name,
                    (double(run.frames) / run.seconds) / (double(echoRun.frames) / echoRun.seconds),
                    run.percentile(0.99) / echoRun.percentile(0.99));
    };

    auto sink = std::make_shared<HookSink>(folder + "/agents/hook.sock", 300.0);
    HookFeed feed(sink);
    feed.startSink();
    if (!feed.isSinkOn()) {
        std::printf("the server did not start: %s\n", feed.listeningState().text.c_str());
        return 2;
    }
    const Run frames = drive(sink->socketPath(), line, seconds, pumpEvents);
    report("hook server, frames holding nothing", frames);
    const bool counted = pumpUntil([&] { return feed.receivedCount() >= frames.frames; }, 30);
    std::printf("%-34s server %lld, feed %lld of %lld sent%s\n", "counted",
                static_cast<long long>(sink->stats().received),
                static_cast<long long>(feed.receivedCount()), static_cast<long long>(frames.frames),
                counted && sink->stats().received == frames.frames ? "" : "  <-- LOST");
    complete =
        complete && counted && sink->stats().received == frames.frames && frames.failures == 0;
    againstEcho("", frames);

    // The same with the main thread asleep between events, as in the application, where the
    // loop above keeps it spinning.
    {
        QTimer tick;
        tick.start(5);
        const Run waiting = drive(sink->socketPath(), line, seconds, waitForEvents);
        tick.stop();
        report("the same, main thread waiting", waiting);
        const std::int64_t sent = frames.frames + waiting.frames;
        const bool all = pumpUntil([&] { return feed.receivedCount() >= sent; }, 30);
        std::printf("%-34s server %lld, feed %lld of %lld sent%s\n", "counted",
                    static_cast<long long>(sink->stats().received),
                    static_cast<long long>(feed.receivedCount()), static_cast<long long>(sent),
                    all && sink->stats().received == sent ? "" : "  <-- LOST");
        complete = complete && all && sink->stats().received == sent && waiting.failures == 0;
        againstEcho("", waiting);
    }

    // The same server with idle connections open and without, in alternate rounds.
    {
        constexpr std::size_t idleCount = 10000;
        constexpr int rounds = 3;
        const int tripsPerRound = 2000;
        const double rateSeconds = std::max(1.0, seconds / 5);
        std::vector<double> tripNone, tripIdle, rateNone, rateIdle;
        bool idleOpen = true;
        for (int round = 0; round < rounds && idleOpen; ++round) {
            tripNone.push_back(medianOf(
                sequentialRoundTrips(sink->socketPath(), line, tripsPerRound, pumpEvents)));
            const Run quiet = drive(sink->socketPath(), line, rateSeconds, pumpEvents);
            rateNone.push_back(double(quiet.frames) / quiet.seconds);
            const std::int64_t accepted = sink->stats().connections + std::int64_t(idleCount);
            IdleHolder idle(sink->socketPath(), idleCount);
            // The child connects while this thread keeps the main thread's queue moving.
            idleOpen = pumpUntil([&] { return sink->stats().connections >= accepted; }, 60) &&
                       idle.holding();
            if (idleOpen) {
                tripIdle.push_back(medianOf(
                    sequentialRoundTrips(sink->socketPath(), line, tripsPerRound, pumpEvents)));
                const Run busy = drive(sink->socketPath(), line, rateSeconds, pumpEvents);
                rateIdle.push_back(double(busy.frames) / busy.seconds);
                complete = complete && busy.failures == 0 && quiet.failures == 0;
            }
            idle.release();
        }
        if (!idleOpen) {
            std::printf("%-34s could not hold %zu idle connections open\n", "idle connections",
                        idleCount);
            complete = false;
        } else {
            const double none = medianOf(tripNone), held = medianOf(tripIdle);
            std::printf("%-34s round trip %8.1f us with none open, %8.1f us with %zu idle: "
                        "%.2fx (goal: at most 1.5x)\n",
                        "one client", none, held, idleCount, held / none);
            std::printf("%-34s %10.0f frames/s with none open, %10.0f with %zu idle: %.2fx\n",
                        "64 clients", medianOf(rateNone), medianOf(rateIdle), idleCount,
                        medianOf(rateIdle) / medianOf(rateNone));
        }
    }

    // Held requests, decided from the main thread through the gate.
    sink->setPolicyProvider([] {
        tarnwick::PolicyDocument document;
        document.defaults = tarnwick::PolicyEffect::ask;
        return std::optional(document);
    });
    ApprovalCenter center(feed, folder + "/ledger", [] { return false; });
    std::vector<int> agents(heldCount, -1);
    std::thread opener([&] {
        for (int i = 0; i < heldCount; ++i) {
            agents[i] = connectTo(sink->socketPath());
            const std::string request = tarnwick::hookFrame(
                static_cast<std::uint32_t>(10000 + i), "ttys" + std::to_string(i), "claude-code",
                tarnwick::JSONValue::object(
                    {{"hook_event_name", "PermissionRequest"},
                     {"session_id", "held-" + std::to_string(i)},
                     {"tool_name", "Bash"},
                     {"tool_input", tarnwick::JSONValue::object({{"command", "make test"}})}}));
            if (agents[i] < 0 || !sendAll(agents[i], request))
                std::abort();
        }
    });
    const bool allHeld = pumpUntil(
        [&] { return center.pendingRecords().size() == static_cast<std::size_t>(heldCount); }, 60);
    opener.join();
    if (!allHeld) {
        std::printf("only %zu of %d requests were held\n", center.pendingRecords().size(),
                    heldCount);
        return 1;
    }

    std::atomic<int> replies{0};
    std::atomic<int> wrongReplies{0};
    const std::string allow = tarnwick::HookDecision::allow().reply() + "\n";
    std::thread readers([&] {
        std::vector<pollfd> waiting;
        for (const int fd : agents)
            waiting.push_back({fd, POLLIN, 0});
        std::vector<std::string> received(waiting.size());
        std::size_t open = waiting.size();
        while (open > 0) {
            if (::poll(waiting.data(), waiting.size(), 1000) <= 0)
                continue;
            for (std::size_t i = 0; i < waiting.size(); ++i) {
                if (waiting[i].fd < 0 || !waiting[i].revents)
                    continue;
                char chunk[4096];
                const ssize_t count = ::read(waiting[i].fd, chunk, sizeof chunk);
                if (count > 0) {
                    received[i].append(chunk, static_cast<std::size_t>(count));
                    continue;
                }
                if (received[i] == allow)
                    ++replies;
                else
                    ++wrongReplies;
                ::close(waiting[i].fd);
                waiting[i].fd = -1;
                --open;
            }
        }
    });

    const auto records = center.pendingRecords();
    const auto decideStart = Clock::now();
    int applied = 0;
    for (const auto &record : records)
        applied += center.decideGated(record.id, HookApprovalDecision::allowOnce()).kind ==
                   DecisionGate::Kind::applied;
    const double callSeconds = std::chrono::duration<double>(Clock::now() - decideStart).count();
    const bool receipted = pumpUntil(
        [&] { return center.pendingRecords().empty() && replies + wrongReplies == heldCount; },
        120);
    const double endSeconds = std::chrono::duration<double>(Clock::now() - decideStart).count();
    readers.join();

    std::ifstream receipts(folder + "/ledger/approvals.jsonl");
    const auto receiptLines = std::count(std::istreambuf_iterator<char>(receipts),
                                         std::istreambuf_iterator<char>(), '\n');
    const auto chain = tarnwick::LedgerChainStore::load(folder + "/ledger").entries.size();
    std::printf("%-34s %10.0f decisions/s (the gated calls, %d applied)\n",
                "1,000 held requests decided", static_cast<double>(applied) / callSeconds, applied);
    std::printf("%-34s %10.0f decisions/s until every reply was read and receipted\n", "",
                heldCount / endSeconds);
    std::printf("%-34s %d replies, %d wrong, %lld receipt lines, %zu chain records%s\n", "",
                replies.load(), wrongReplies.load(), static_cast<long long>(receiptLines), chain,
                receipted && replies == heldCount && receiptLines == heldCount &&
                        chain == static_cast<std::size_t>(heldCount)
                    ? ""
                    : "  <-- LOST");
    complete = complete && receipted && replies == heldCount && receiptLines == heldCount &&
               chain == static_cast<std::size_t>(heldCount) &&
               center.lastReceiptError() == std::nullopt;

    // The bound of the receipted rate: the chain store's own appends (each one made durable)
    // into a fresh folder, as many as there were decisions.
    {
        const fs::path scratch = folder + "/bound";
        tarnwick::LedgerChainEntry entry;
        entry.agent = "claude-code";
        entry.toolName = "Bash";
        entry.summaryDigest = std::string(64, 'A');
        entry.timestamp = "2025-03-05T14:07:09Z";
        const auto boundStart = Clock::now();
        for (int i = 0; i < heldCount; ++i) {
            entry.id = std::to_string(i);
            entry.requestKeyHash = std::to_string(i);
            if (!tarnwick::LedgerChainStore::append(entry, scratch,
                                                    tarnwick::LedgerStoreLimits::standard,
                                                    std::chrono::system_clock::now()))
                complete = false;
        }
        const double boundSeconds =
            std::chrono::duration<double>(Clock::now() - boundStart).count();
        std::printf("%-34s %10.0f appends/s (the chain store alone, the bound of the line above)\n",
                    "", heldCount / boundSeconds);
    }

    feed.stopSink();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return complete ? 0 : 1;
}
