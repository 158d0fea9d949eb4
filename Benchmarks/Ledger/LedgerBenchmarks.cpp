// Appends at a small and at a full ledger folder, and verification of a full one. A full folder
// is what the standard limits allow: 36 parts of 4 MiB, about 235,000 records.

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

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

void appendTo(benchmark::State &state, Folder &folder, bool touchParts) {
    const auto now = std::chrono::system_clock::now();
    for (auto _ : state) {
        if (touchParts) {
            // Every part looks changed, so the append reads the whole folder again.
            state.PauseTiming();
            for (const auto &item : fs::directory_iterator(folder.path()))
                ::utimensat(AT_FDCWD, item.path().c_str(), nullptr, 0);
            state.ResumeTiming();
        }
        LedgerChainEntry e = record(folder.nextNumber());
        auto outcome = LedgerChainStore::append(e, folder.path(), LedgerStoreLimits::standard, now);
        if (!outcome || outcome->kind != ChainAppendOutcome::Kind::appended) {
            state.SkipWithError("append failed");
            break;
        }
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_AppendAt100(benchmark::State &state) {
    appendTo(state, folderOf(100), false);
}
void BM_AppendAt235000(benchmark::State &state) {
    appendTo(state, folderOf(fullCount), false);
}
// What every append would cost if nothing were remembered between appends.
void BM_AppendAt235000Uncached(benchmark::State &state) {
    appendTo(state, folderOf(fullCount), true);
}

void BM_Verify235000(benchmark::State &state) {
    Folder &folder = folderOf(fullCount);
    std::int64_t records = 0;
    for (auto _ : state) {
        const ChainFilesReport report = LedgerChainStore::verify(folder.path());
        if (report.status != ChainStatus::verified) {
            state.SkipWithError("the chain did not verify");
            break;
        }
        records += report.entryCount;
    }
    state.SetItemsProcessed(records);
    state.counters["records"] = static_cast<double>(records) / state.iterations();
    state.counters["bytes_per_record"] = folder.lineBytes();
}

} // namespace

// Verification first, while the full folder still holds exactly its 235,000 records.
BENCHMARK(BM_Verify235000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_AppendAt100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendAt235000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendAt235000Uncached)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
