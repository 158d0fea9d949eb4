// What the desktop main window's live pages work out on a redraw, over seven days of local
// history (50,000 entries) and a full hook feed ring of 200 events with 20 held requests: the
// Inbox's rows, the digest's lines, and the history's sessions with their liveness against the
// ring. Beside it, one pass that groups the same history entries by session key, the least any
// reader of the history pays. The goal is an evaluation within 3x of that pass and under 16 ms.
// After the library's own report the program prints both medians and their ratio, measured in
// the same run.

#include "Overbrow/Desktop/BriefingDigestModel.h"
#include "Overbrow/Desktop/InboxAttentionModel.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <unordered_map>
#include <vector>

using namespace overbrow;
using tarnwick::HookEventKind;

namespace {

constexpr int kEntries = 50'000;
constexpr int kSessions = 240;
constexpr int kEvents = 200;
constexpr int kHeld = 20;

RegistrySessionKey keyOf(int session) {
    const char *agents[] = {"claude-code", "codex", "grok", "pi", "opencode"};
    return {agents[session % 5], std::uint32_t(4000 + session),
            "ttys" + std::to_string(100 + session)};
}

struct World {
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> history;
    std::vector<HookFeedEntry> ring;
    std::vector<HookPendingRequest> held;
    std::vector<SessionRegistry::HeldIdentity> heldIdentities;
    // What the digest page keeps from its last reload.
    std::vector<RegistrySession> sessions;
    std::vector<std::string> outcomes;
};

World &world() {
    static World *w = [] {
        auto *w = new World;
        const auto now = std::chrono::system_clock::now();
        const std::filesystem::path folder = std::filesystem::path(w->dir.path().toStdString());
        const HookEventKind kinds[] = {HookEventKind::userPromptSubmit, HookEventKind::preToolUse,
                                       HookEventKind::postToolUse, HookEventKind::permissionRequest,
                                       HookEventKind::stop};
        const HistoryOutcome outcomes[] = {HistoryOutcome::of(HistoryOutcome::Kind::allowed),
                                           HistoryOutcome::of(HistoryOutcome::Kind::denied),
                                           HistoryOutcome::of(HistoryOutcome::Kind::expired)};
        std::map<std::string, std::ofstream> days;
        for (int i = 0; i < kEntries; ++i) {
            const RegistrySessionKey key = keyOf(i % kSessions);
            const auto at = now - std::chrono::seconds((kEntries - i) * 10); // within 6 days
            const HookEventKind kind = kinds[i % 5];
            std::optional<HistoryOutcome> outcome;
            if (kind == HookEventKind::permissionRequest)
                outcome = outcomes[(i / 5) % 3];
            const HistoryEntry entry =
                HistoryEntry::make(QUuid::createUuid(), at, key.agent, key.pid, key.tty,
                                   "session-" + std::to_string(i % kSessions), kind, "Bash",
                                   "cargo test --workspace " + std::to_string(i), outcome,
                                   std::nullopt, "/work/repo", std::nullopt);
            auto &file = days[HistoryStore::dayString(at)];
            if (!file.is_open())
                file.open(folder / (HistoryStore::dayString(at) + ".jsonl"));
            file << HistoryEntry::encode(entry) << '\n';
        }
        days.clear();
        w->history = std::make_unique<HistoryStore>(folder);
        w->history->load(7, now);
        for (int i = 0; i < kEvents; ++i) {
            const RegistrySessionKey key = keyOf((i * 7) % kSessions);
            HookFeedEntry entry;
            entry.id = QUuid::createUuid();
            entry.timestamp = now - std::chrono::seconds(kEvents - i);
            entry.agent = key.agent;
            entry.pid = key.pid;
            entry.tty = key.tty;
            entry.kind = kinds[i % 5];
            entry.summary = "npm test " + std::to_string(i);
            w->ring.push_back(std::move(entry));
        }
        for (int i = 0; i < kHeld; ++i) {
            const RegistrySessionKey key = keyOf(i * 3);
            HookPendingRequest request;
            request.id = QUuid::createUuid();
            request.agent = key.agent;
            request.pid = key.pid;
            request.tty = key.tty;
            request.toolName = "Bash";
            request.summary = "git push origin feature-" + std::to_string(i);
            w->held.push_back(request);
            w->heldIdentities.push_back({key.agent, key.pid, key.tty});
        }
        w->sessions = w->history->sessions({});
        for (const HistoryEntry &entry : w->history->entries())
            if (entry.outcome)
                w->outcomes.push_back(entry.outcome->code());
        return w;
    }();
    return *w;
}

// The Inbox's rows: the held requests, the ring's sessions that wait, no follow-ups.
std::size_t inboxRows(const World &w) {
    std::vector<QString> waiting;
    for (const RegistrySession &s : SessionRegistry::sessions(w.ring, w.heldIdentities))
        if (s.state == RegistrySession::State::waitingApproval)
            waiting.push_back(QString::fromStdString(s.title()));
    return InboxAttentionModel::rows(w.held, waiting, {}, std::nullopt).size();
}

// The digest's lines over what its last reload kept.
std::size_t digestSummary(const World &w) {
    return BriefingDigestModel::summarize(w.sessions, w.outcomes, std::int64_t(w.held.size()), 0)
        .size();
}

// The Sessions and Agents pages' sessions of the history with their liveness.
std::size_t liveness(const World &w) {
    return w.history->sessionsWithLiveness({}, w.ring).size();
}

// One redraw's work of the three pages.
std::size_t evaluate(const World &w) {
    return inboxRows(w) + digestSummary(w) + liveness(w);
}

// The floor: the history's entries grouped by session key in one pass.
std::size_t groupPass(const World &w) {
    struct Group {
        std::size_t count = 0;
        IntakeTime last;
    };
    std::unordered_map<std::string, Group> groups;
    groups.reserve(kSessions * 2);
    for (const HistoryEntry &entry : w.history->entries()) {
        std::string key = entry.agent;
        key += '|';
        key += entry.pid ? std::to_string(*entry.pid) : std::string("-");
        key += '|';
        key += entry.tty.value_or("-");
        Group &group = groups[key];
        ++group.count;
        group.last = std::max(group.last, entry.timestamp);
    }
    return groups.size();
}

void desktopPages(benchmark::State &state) {
    const World &w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(evaluate(w));
}
BENCHMARK(desktopPages)->Unit(benchmark::kMillisecond);

void inboxRowsOnly(benchmark::State &state) {
    const World &w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(inboxRows(w));
}
BENCHMARK(inboxRowsOnly)->Unit(benchmark::kMillisecond);

void digestSummaryOnly(benchmark::State &state) {
    const World &w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(digestSummary(w));
}
BENCHMARK(digestSummaryOnly)->Unit(benchmark::kMillisecond);

void sessionsWithLivenessOnly(benchmark::State &state) {
    const World &w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(liveness(w));
}
BENCHMARK(sessionsWithLivenessOnly)->Unit(benchmark::kMillisecond);

void groupingPass(benchmark::State &state) {
    const World &w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(groupPass(w));
}
BENCHMARK(groupingPass)->Unit(benchmark::kMillisecond);

// The median of rounds of `count` calls, in milliseconds per call.
template <typename F> double medianMillis(F call, int rounds = 15, int count = 5) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(call());
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - begin;
        times.push_back(spent.count() / count);
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[std::size_t(rounds / 2)];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const World &w = world();
    if (w.history->entries().size() != std::size_t(kEntries) ||
        groupPass(w) != std::size_t(kSessions)) {
        std::fprintf(stderr, "the history lost entries: %zu\n", w.history->entries().size());
        return 1;
    }
    // Alternate the two so that both see the same load on the machine.
    double pass = 0;
    double pages = 0;
    for (int i = 0; i < 3; ++i) {
        pass += medianMillis([&] { return groupPass(w); });
        pages += medianMillis([&] { return evaluate(w); });
    }
    std::printf("desktop pages evaluation: %.2f ms; grouping pass: %.2f ms; ratio %.2f (goal at "
                "most 3.00, and under 16 ms)\n",
                pages / 3, pass / 3, pages / pass);
    return 0;
}
