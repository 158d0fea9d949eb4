// Appends from several processes at once, and a folder that a process may not list. The
// children are forked from the test itself and report what the store told them through pipes.

#include "LedgerTestRecords.h"

#include "Support/TempDir.h"
#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Ledger/LedgerChainStore.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using namespace tarnwick;
using namespace ledgertest;
using testsupport::TempDir;

namespace {

const auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 20161);

LedgerChainEntry incoming(const std::string &id, const std::string &key) {
    LedgerChainEntry e = minimalRecord(id);
    e.seq = 0;
    e.hash = "";
    e.requestKeyHash = key;
    return e;
}

void writeAll(int fd, const std::string &text) {
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n <= 0)
            return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string readAll(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

struct Child {
    pid_t pid = -1;
    int results = -1; // read end of the child's report
};

// Forks a child that waits until every write end of the `go` pipe is closed, runs `work` and
// writes what it returns to its report pipe. The child never returns into the test.
template <typename Work> Child spawn(const int (&go)[2], Work work) {
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        ::close(go[1]);
        char byte;
        while (::read(go[0], &byte, 1) > 0) {
        }
        writeAll(report[1], work());
        ::_exit(0);
    }
    ::close(report[1]);
    return {pid, report[0]};
}

std::string collect(const Child &child) {
    std::string text = readAll(child.results);
    ::close(child.results);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return text;
}

} // namespace

// Several processes, each with two threads, append to one folder, now and then load it (which
// repairs) and all try to record one shared request. Every acknowledged record must be there
// exactly once, with the number it was acknowledged with, in the order its writer wrote it.
TEST(LedgerProcesses, ConcurrentAppendsKeepEveryAcknowledgedRecordOnceInOrder) {
    TempDir dir;
    const auto folder = dir / "ledger";
    // Small parts, so that the writers also meet at new parts.
    const LedgerStoreLimits limits{8192, 10000};
    constexpr int processes = 4, threads = 2, perThread = 25;
    // The parent appends before the children exist and after they are gone: what it remembers
    // of the folder must not hide their records from it.
    ASSERT_TRUE(
        LedgerChainStore::append(incoming("parent-0", "key-parent-0"), folder, limits, now));

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<Child> children;
    for (int p = 0; p < processes; ++p) {
        children.push_back(spawn(go, [&, p] {
            std::vector<std::string> lines(threads);
            std::vector<std::thread> workers;
            for (int t = 0; t < threads; ++t) {
                workers.emplace_back([&, t] {
                    std::ostringstream out;
                    for (int i = 0; i < perThread; ++i) {
                        const std::string id = "P" + std::to_string(p) + "T" + std::to_string(t) +
                                               "-" + std::to_string(i);
                        const bool shared = i == perThread / 2;
                        const auto outcome = LedgerChainStore::append(
                            incoming(id, shared ? "shared" : "key-" + id), folder, limits, now);
                        if (!outcome) {
                            out << "error " << outcome.error().description() << "\n";
                            continue;
                        }
                        out << (outcome->kind == ChainAppendOutcome::Kind::appended ? "appended "
                                                                                    : "duplicate ")
                            << id << " " << outcome->seq << "\n";
                        if (i % 7 == 3)
                            LedgerChainStore::load(folder);
                    }
                    lines[static_cast<std::size_t>(t)] = out.str();
                });
            }
            for (auto &w : workers)
                w.join();
            std::string all;
            for (const auto &l : lines)
                all += l;
            return all;
        }));
    }
    ::close(go[0]);
    ::close(go[1]); // every child starts now

    std::map<std::string, std::uint64_t> acknowledged;       // id -> seq
    std::map<std::string, std::vector<std::string>> writers; // process and thread -> ids
    std::vector<std::uint64_t> sharedSeqs;
    int sharedAppended = 0;
    for (const Child &child : children) {
        std::istringstream in(collect(child));
        std::string kind, id;
        std::uint64_t seq;
        while (in >> kind) {
            ASSERT_NE(kind, "error") << in.rdbuf();
            in >> id >> seq;
            const bool shared = id.ends_with("-" + std::to_string(perThread / 2));
            if (shared)
                sharedSeqs.push_back(seq);
            if (kind == "appended") {
                sharedAppended += shared;
                EXPECT_TRUE(acknowledged.emplace(id, seq).second);
                writers[id.substr(0, id.find('-'))].push_back(id);
            }
        }
    }
    // One process recorded the shared request; every other attempt was told its number.
    EXPECT_EQ(sharedAppended, 1);
    ASSERT_EQ(sharedSeqs.size(), static_cast<std::size_t>(processes * threads));
    for (std::uint64_t seq : sharedSeqs)
        EXPECT_EQ(seq, sharedSeqs.front());
    EXPECT_EQ(acknowledged.size(), static_cast<std::size_t>(processes * threads * perThread -
                                                            (processes * threads - 1)));
    const auto last =
        LedgerChainStore::append(incoming("parent-1", "key-parent-1"), folder, limits, now);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->seq, acknowledged.size() + 2);
    acknowledged["parent-0"] = 1;
    acknowledged["parent-1"] = last->seq;

    const LoadedChainFiles loaded = LedgerChainStore::read(folder);
    EXPECT_EQ(loaded.tornLines + loaded.malformedLines, 0);
    ASSERT_EQ(loaded.entries.size(), acknowledged.size());
    std::map<std::string, std::size_t> position;
    for (std::size_t i = 0; i < loaded.entries.size(); ++i) {
        const LedgerChainEntry &e = loaded.entries[i];
        EXPECT_EQ(e.seq, i + 1);
        EXPECT_EQ(acknowledged[e.id], e.seq) << e.id;
        EXPECT_TRUE(position.emplace(e.id, i).second) << e.id << " is there twice";
    }
    for (const auto &[writer, ids] : writers) {
        for (std::size_t i = 1; i < ids.size(); ++i)
            EXPECT_LT(position[ids[i - 1]], position[ids[i]]) << writer;
    }
    const ChainFilesReport report = LedgerChainStore::verify(folder);
    EXPECT_EQ(report.status, ChainStatus::verified);
    EXPECT_TRUE(report.headConsistent);
}

namespace {

// Gives up the capabilities that let root read any folder, so that the folder's own mode
// applies to this process.
bool dropFolderOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[0].effective &= ~(1u << cap);
        data[0].permitted &= ~(1u << cap);
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// A folder that can be searched but not listed hides its parts: an append must fail rather
// than begin a second chain at number 1 in an existing part.
TEST(LedgerProcesses, AFolderThatCannotBeListedFailsTheAppend) {
    TempDir dir;
    const auto folder = dir / "ledger";
    ASSERT_TRUE(
        LedgerChainStore::append(incoming("A", "kA"), folder, LedgerStoreLimits::standard, now));
    const std::string name = LedgerChainStore::load(folder).files.front();
    const std::string before = testsupport::readFile(folder / name);
    ::chmod(folder.c_str(), 0300);

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const Child child = spawn(go, [&]() -> std::string {
        if (!dropFolderOverrides() || ::opendir(folder.c_str()) != nullptr)
            return "setup";
        const auto outcome =
            LedgerChainStore::append(incoming("B", "kB"), folder, LedgerStoreLimits::standard, now);
        if (outcome)
            return "appended " + std::to_string(outcome->seq);
        return outcome.error().kind == LedgerStoreError::Kind::listFolder ? "listFolder" : "other";
    });
    ::close(go[0]);
    ::close(go[1]);
    const std::string result = collect(child);
    ::chmod(folder.c_str(), 0700);
    if (result == "setup")
        GTEST_SKIP() << "this system does not let a process give up reading any folder";
    EXPECT_EQ(result, "listFolder");
    EXPECT_EQ(testsupport::readFile(folder / name), before);
}

// Verification beside a writer that appends and prunes all the time: the ledger is sound at
// every moment a writer lets go of it, so no report may call it otherwise, whether a part it
// listed was pruned before it was read, a line was half written or the head was not yet
// rewritten.
TEST(LedgerProcesses, VerifyBesideAppendsAndPruningFindsTheLedgerSound) {
    TempDir dir;
    const auto folder = dir / "ledger";
    const LedgerStoreLimits limits{2048, 3};
    ASSERT_TRUE(LedgerChainStore::append(incoming("first", "k-first"), folder, limits, now));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 400; ++i) {
            const std::string id = "W" + std::to_string(i);
            if (!LedgerChainStore::append(incoming(id, "k-" + id), folder, limits, now))
                break;
        }
        done = true;
    });
    int reports = 0;
    std::map<std::string, int> faults;
    while (!done || reports == 0) {
        const ChainFilesReport report = LedgerChainStore::verify(folder);
        ++reports;
        if (report.status != ChainStatus::verified)
            ++faults["not verified"];
        else if (!report.headConsistent)
            ++faults["head disagrees"];
    }
    writer.join();
    std::string seen;
    for (const auto &[fault, count] : faults)
        seen += fault + ": " + std::to_string(count) + "; ";
    EXPECT_TRUE(faults.empty()) << seen << reports << " reports";
    EXPECT_EQ(LedgerChainStore::read(folder).tail()->seq, 401u);
}

// A process that has never looked at the folder takes the parts that no longer take records
// from the part index where their stamps still match, and reads the others from themselves:
// what it answers is what a read of every part would give.
TEST(LedgerProcesses, AFreshProcessAnswersFromThePartIndexOnlyWhileItHolds) {
    TempDir dir;
    const LedgerStoreLimits onePerPart{1, 36}; // every record begins a part of its own
    const auto key = [](const std::string &name) { return crypto::sha256Hex(name); };
    for (const std::string id : {"A", "B", "C", "D"}) {
        const auto outcome =
            LedgerChainStore::append(incoming(id, key(id)), dir.path(), onePerPart, now);
        ASSERT_TRUE(outcome);
    }
    ASSERT_TRUE(std::filesystem::exists(dir / "ledger-index.bin"));

    // What a fresh process answers for these keys: the outcome's kind and number for each.
    const auto askFresh = [&](std::vector<std::string> keys) {
        int go[2];
        EXPECT_EQ(::pipe(go), 0);
        const Child child = spawn(go, [&] {
            std::ostringstream out;
            for (const std::string &k : keys) {
                const auto outcome = LedgerChainStore::append(incoming("new-" + k, key(k)),
                                                              dir.path(), onePerPart, now);
                if (!outcome)
                    out << "error ";
                else
                    out << (outcome->kind == ChainAppendOutcome::Kind::duplicateRequest ? "held "
                                                                                        : "added ")
                        << outcome->seq << " ";
            }
            return out.str();
        });
        ::close(go[0]);
        ::close(go[1]);
        return collect(child);
    };

    EXPECT_EQ(askFresh({"B", "A", "E"}), "held 2 held 1 added 5 ");
    EXPECT_EQ(LedgerChainStore::verify(dir.path()).status, ChainStatus::verified);

    // The first part rewritten behind the index's back: its stamp no longer matches, so its own
    // content counts (the key it holds now is found, the one it lost is not).
    const auto first = dir / "ledger-2025-03-p01.jsonl";
    auto replaced = incoming("Z", key("Z"));
    replaced.seq = 1;
    std::ofstream(first, std::ios::binary | std::ios::trunc)
        << replaced.chained(std::string(genesisPrevHash)).canonicalJSON() << "\n";
    EXPECT_EQ(askFresh({"Z", "A"}), "held 1 added 6 ");

    // A damaged index is no index: every part is read.
    {
        std::fstream index(dir / "ledger-index.bin",
                           std::ios::in | std::ios::out | std::ios::binary);
        index.seekp(40);
        index.put('\x5a');
    }
    EXPECT_EQ(askFresh({"C", "Z", "Q"}), "held 3 held 1 added 7 ");
}
