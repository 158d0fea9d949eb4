// Appends at a small and at a full ledger folder (the first of a process, and the steady ones
// beside the bare writing of their line and head), and verification of a full one, each beside
// its bound measured in the same run. A full folder is what the standard limits allow: 36 parts
// of 4 MiB, about 235,000 records.

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t fullCount = 235000;

// A record of about 640 bytes a line, the size at which 235,000 records fill the folder.
LedgerChainEntry record(std::uint64_t n) {
    LedgerChainEntry e;
    e.id = "3F2504E0-4F89-11D3-9A0C-" + std::to_string(100000000000 + n);
    e.requestKeyHash = crypto::sha256Hex("request-" + std::to_string(n));
    e.timestamp = "2025-03-14T09:26:53Z";
    e.agent = "claude-code";
    e.toolName = "Bash";
    e.actionKind = LedgerActionKind::command;
    e.summary = "git push " + std::to_string(n);
    e.summaryDigest = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
    e.risk = LedgerRisk::high;
    e.decision = LedgerDecision::allowed;
    e.decidedBy = LedgerActor{LedgerActorKind::user, "operator"};
    e.surface = LedgerSurface::notch;
    e.enforcement = LedgerEnforcement::enforced;
    return e;
}

// A folder holding `count` chained records, written straight into parts of at most 4 MiB.
class Folder {
public:
    explicit Folder(std::size_t count) {
        char pattern[] = "/tmp/bench_ledger_XXXXXX";
        path_ = ::mkdtemp(pattern);
        std::string prev(genesisPrevHash), part;
        std::uint32_t number = 1;
        std::uint64_t lastSeq = 0;
        std::size_t total = 0;
        auto flush = [&] {
            std::ofstream(path_ / ledgerFileName("2025-03", number), std::ios::binary) << part;
            part.clear();
            ++number;
        };
        for (std::size_t i = 1; i <= count; ++i) {
            LedgerChainEntry e = record(i);
            e.seq = i;
            e = e.chained(prev);
            prev = e.hash;
            lastSeq = e.seq;
            const std::string line = e.canonicalJSON() + "\n";
            total += line.size();
            part += line;
            if (part.size() >= ledgerMaxFileBytes)
                flush();
        }
        if (!part.empty())
            flush();
        LedgerChainStore::writeHead({ledgerFileName("2025-03", number - 1), lastSeq, prev, ""},
                                    path_);
        next_ = count + 1;
        lineBytes_ = static_cast<double>(total) / static_cast<double>(count);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path &path() const { return path_; }
    std::uint64_t nextNumber() { return next_++; }
    double lineBytes() const { return lineBytes_; }

private:
    fs::path path_;
    std::uint64_t next_ = 1;
    double lineBytes_ = 0;
};

Folder &folderOf(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<Folder>> folders;
    auto &slot = folders[count];
    if (!slot) {
        slot = std::make_unique<Folder>(count);
        // The first append of a process reads the whole folder; later ones reuse what it
        // learnt, as in the running app.
        LedgerChainStore::append(record(slot->nextNumber()), slot->path(),
                                 LedgerStoreLimits::standard, std::chrono::system_clock::now());
    }
    return *slot;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// What one call cost: the thread's processor time, which other work on a shared machine
// disturbs less than the clock on the wall does, and the wall-clock time beside it.
struct Cost {
    double cpu = 0, wall = 0;
};

double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

template <typename F> Cost costOf(F &&f) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = threadSeconds();
    f();
    return {threadSeconds() - cpu,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

double medianCPU(const std::vector<Cost> &costs) {
    std::vector<double> v;
    for (const Cost &c : costs)
        v.push_back(c.cpu);
    return median(std::move(v));
}

double medianWall(const std::vector<Cost> &costs) {
    std::vector<double> v;
    for (const Cost &c : costs)
        v.push_back(c.wall);
    return median(std::move(v));
}

bool appendOne(Folder &folder, std::chrono::system_clock::time_point now) {
    auto outcome = LedgerChainStore::append(record(folder.nextNumber()), folder.path(),
                                            LedgerStoreLimits::standard, now);
    return outcome && outcome->kind == ChainAppendOutcome::Kind::appended;
}

// The bound for verification: reading every part and hashing each of its lines once, the
// least any check of every record's hash must do.
std::size_t readAndHashEveryLine(const fs::path &directory) {
    std::vector<fs::path> parts;
    for (const auto &item : fs::directory_iterator(directory)) {
        if (parseLedgerFileName(item.path().filename().string()))
            parts.push_back(item.path());
    }
    std::sort(parts.begin(), parts.end());
    std::size_t lines = 0;
    std::string bytes;
    for (const fs::path &part : parts) {
        const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        ::fstat(fd, &st);
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t filled = 0;
        ssize_t n;
        while (filled < bytes.size() &&
               (n = ::read(fd, bytes.data() + filled, bytes.size() - filled)) > 0)
            filled += static_cast<std::size_t>(n);
        ::close(fd);
        std::string_view rest(bytes.data(), filled);
        while (!rest.empty()) {
            const std::size_t end = std::min(rest.find('\n'), rest.size());
            benchmark::DoNotOptimize(crypto::sha256(rest.substr(0, end)));
            ++lines;
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
    }
    return lines;
}

// Verification of the full folder against its bound, taken in turns in each round so that
// both see the same machine; reported as the ratio of the medians, bound over verification
// (goal: at least 0.8).
void BM_VerifyVersusReadingAndHashing(benchmark::State &state) {
    Folder &folder = folderOf(fullCount);
    std::vector<Cost> verify, bound;
    for (auto _ : state) {
        std::int64_t records = 0;
        std::size_t lines = 0;
        bound.push_back(costOf([&] { lines = readAndHashEveryLine(folder.path()); }));
        verify.push_back(costOf([&] {
            const ChainFilesReport report = LedgerChainStore::verify(folder.path());
            if (report.status == ChainStatus::verified)
                records = report.entryCount;
        }));
        if (records != static_cast<std::int64_t>(lines)) {
            state.SkipWithError("the chain did not verify");
            return;
        }
        state.counters["records"] = static_cast<double>(records);
    }
    state.counters["verify_ms"] = medianCPU(verify) * 1e3;
    state.counters["bound_ms"] = medianCPU(bound) * 1e3;
    state.counters["ratio"] = medianCPU(bound) / medianCPU(verify);
    state.counters["ratio_wall"] = medianWall(bound) / medianWall(verify);
    state.counters["bytes_per_record"] = folder.lineBytes();
}

// The median cost of one append in a batch.
std::optional<Cost> appendBatch(Folder &folder, std::size_t batch) {
    const auto now = std::chrono::system_clock::now();
    std::vector<Cost> each;
    for (std::size_t i = 0; i < batch; ++i) {
        bool ok = true;
        each.push_back(costOf([&] { ok = appendOne(folder, now); }));
        if (!ok)
            return std::nullopt;
    }
    return Cost{medianCPU(each), medianWall(each)};
}

// An append at the full folder against one at a folder of 100 records, batches taken in turns;
// reported as the ratio of the medians, full over small (goal: at most 1.5).
void BM_AppendAt235000VersusAt100(benchmark::State &state) {
    Folder &full = folderOf(fullCount);
    std::vector<Cost> small, large;
    for (auto _ : state) {
        // A fresh small folder each round, so that it holds 100 records, not 100 plus every
        // earlier round's; the first append after it is made is not timed.
        state.PauseTiming();
        Folder hundred(100);
        appendOne(hundred, std::chrono::system_clock::now());
        state.ResumeTiming();
        const auto at100 = appendBatch(hundred, 200);
        const auto at235000 = appendBatch(full, 200);
        if (!at100 || !at235000) {
            state.SkipWithError("append failed");
            return;
        }
        small.push_back(*at100);
        large.push_back(*at235000);
    }
    state.counters["at100_us"] = medianCPU(small) * 1e6;
    state.counters["at235000_us"] = medianCPU(large) * 1e6;
    state.counters["ratio"] = medianCPU(large) / medianCPU(small);
    state.counters["ratio_wall"] = medianWall(large) / medianWall(small);
}

// The first append of a process, paid by the first decision after launch: each time in a child
// forked for the purpose, which has seen nothing of the folder, at the full folder and at one of
// 100 records by turns (goal: within 50 ms at the full folder).
double firstAppendInAChild(Folder &folder) {
    int report[2];
    if (::pipe(report) != 0)
        return -1;
    const std::uint64_t number = folder.nextNumber();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        double seconds = -1;
        const Cost cost = costOf([&] {
            auto outcome =
                LedgerChainStore::append(record(number), folder.path(), LedgerStoreLimits::standard,
                                         std::chrono::system_clock::now());
            if (outcome && outcome->kind == ChainAppendOutcome::Kind::appended)
                seconds = 0;
        });
        if (seconds == 0)
            seconds = cost.wall;
        [[maybe_unused]] auto written = ::write(report[1], &seconds, sizeof seconds);
        ::_exit(0);
    }
    ::close(report[1]);
    double seconds = -1;
    if (::read(report[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    return seconds;
}

void BM_FirstAppendOfAProcess(benchmark::State &state) {
    Folder &full = folderOf(fullCount);
    Folder &hundred = folderOf(100);
    std::vector<double> large, small;
    for (auto _ : state) {
        const double atFull = firstAppendInAChild(full);
        const double atHundred = firstAppendInAChild(hundred);
        if (atFull < 0 || atHundred < 0) {
            state.SkipWithError("append failed");
            return;
        }
        large.push_back(atFull);
        small.push_back(atHundred);
    }
    state.counters["at235000_ms"] = median(large) * 1e3;
    state.counters["at100_ms"] = median(small) * 1e3;
    state.counters["goal_ms"] = 50;
}

// The floor of a steady append: writing its line to the part and the head file over the old
// one, with nothing else (open, write and close each, the head cut to its length), in a folder
// of its own; an append at the full folder and the floor by turns (goal: at most 2x).
void BM_AppendVersusWritingTheLineAndHead(benchmark::State &state) {
    Folder &full = folderOf(fullCount);
    char pattern[] = "/tmp/bench_floor_XXXXXX";
    const fs::path scratch = ::mkdtemp(pattern);
    const std::string line = record(1).chained(std::string(genesisPrevHash)).canonicalJSON() + "\n";
    const std::string head = std::string(164, 'h') + "\n";
    const std::string part = (scratch / "part").string(), headFile = (scratch / "head").string();
    std::ofstream(headFile) << head;
    auto floor = [&] {
        int fd = ::open(part.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
        ::close(fd);
        fd = ::open(headFile.c_str(), O_WRONLY | O_CLOEXEC);
        benchmark::DoNotOptimize(::write(fd, head.data(), head.size()));
        benchmark::DoNotOptimize(::ftruncate(fd, off_t(head.size())));
        ::close(fd);
    };
    std::vector<Cost> ours, bound;
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            bool ok = true;
            ours.push_back(costOf([&] { ok = appendOne(full, now); }));
            bound.push_back(costOf(floor));
            if (!ok) {
                state.SkipWithError("append failed");
                return;
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    state.counters["append_us"] = medianCPU(ours) * 1e6;
    state.counters["floor_us"] = medianCPU(bound) * 1e6;
    state.counters["ratio"] = medianCPU(ours) / medianCPU(bound);
    state.counters["ratio_wall"] = medianWall(ours) / medianWall(bound);
}

// What every append would cost if nothing were remembered between appends.
void BM_AppendAt235000Uncached(benchmark::State &state) {
    Folder &folder = folderOf(fullCount);
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        // Every part looks changed, so the append reads the whole folder again.
        state.PauseTiming();
        for (const auto &item : fs::directory_iterator(folder.path()))
            ::utimensat(AT_FDCWD, item.path().c_str(), nullptr, 0);
        state.ResumeTiming();
        if (!appendOne(folder, now)) {
            state.SkipWithError("append failed");
            break;
        }
    }
}

} // namespace

// Verification first, while the full folder still holds exactly its 235,000 records.
BENCHMARK(BM_VerifyVersusReadingAndHashing)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_AppendAt235000VersusAt100)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_FirstAppendOfAProcess)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_AppendVersusWritingTheLineAndHead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AppendAt235000Uncached)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
