// The Replay tab's list and one session's replay rows over a seven-day history of 50,000
// entries in 400 sessions, half of them tool calls with stored steps. The tab's list (the merge
// of the live and stored sessions with one timeline per session) is measured beside one
// sessions query of the history store, which it makes itself: the goal is at most twice that
// query. One session's replay rows (its steps from the step store, made into rows) have a
// budget of 1 ms. Recording entries is measured beside the record as it was (a stable sort of the
// whole list after each new entry) and beside the appends of the same lines, the part of a
// record that a store cannot spare.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Focused/FocusedSessionModel.h"
#include "Overbrow/Tabs/Replay/ReplayBoard.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

using namespace overbrow;
using tarnwick::HookEventKind;

constexpr int kEntries = 50000;
constexpr int kSessions = 400;

RegistrySessionKey keyOf(int session) {
    static const char *agents[] = {"claude-code", "codex", "grok", "pi", "opencode"};
    return {agents[session % 5], std::uint32_t(1000 + session), "ttys" + std::to_string(session)};
}

struct World {
    QTemporaryDir dir;
    std::unique_ptr<HistoryStore> history;
    std::vector<RegistrySession> live;

    World() {
        // The day files are written as the recorder leaves them, then loaded once.
        const std::filesystem::path folder = dir.filePath("history").toStdString();
        const IntakeTime now = std::chrono::system_clock::now();
        const double span = 7 * 24 * 3600.0 - 3600;
        static const HookEventKind kinds[] = {HookEventKind::preToolUse, HookEventKind::postToolUse,
                                              HookEventKind::userPromptSubmit,
                                              HookEventKind::notification};
        std::map<std::filesystem::path, std::string> files;
        std::vector<std::int64_t> seq(kSessions, 0);
        for (int i = 0; i < kEntries; ++i) {
            const RegistrySessionKey key = keyOf(i % kSessions);
            const IntakeTime at = addSeconds(now, -span + span * double(i) / kEntries);
            const HookEventKind kind = kinds[i % 4];
            const bool tool = i % 4 < 2;
            const QUuid id = QUuid::createUuid();
            const HistoryEntry entry =
                HistoryEntry::make(id, at, key.agent, key.pid, key.tty, std::nullopt, kind,
                                   tool ? std::optional<std::string>("Bash") : std::nullopt,
                                   "step " + std::to_string(i), std::nullopt, std::nullopt,
                                   "/work/repo", R"({"tool_input":{"command":"make test"}})");
            const std::string day = HistoryStore::dayString(at) + ".jsonl";
            files[folder / day] += HistoryEntry::encode(entry) + "\n";
            if (tool)
                files[folder / "steps" / day] +=
                    SessionStep::encode(
                        SessionStep::make(id, at, key.agent, key.pid, key.tty, std::nullopt, kind,
                                          "Bash", ++seq[std::size_t(i % kSessions)],
                                          R"({"command":"make test"})", std::nullopt, "open")) +
                    "\n";
        }
        std::filesystem::create_directories(folder / "steps");
        for (const auto &[path, text] : files)
            std::ofstream(path, std::ios::binary) << text;
        history = std::make_unique<HistoryStore>(folder);
        history->load(HistoryStore::retentionDays, now);
        // The feed's ring holds the latest sessions live.
        for (int s = 0; s < 20; ++s)
            live.push_back(RegistrySession::make(keyOf(s), RegistrySession::State::working, now,
                                                 HookEventKind::preToolUse, std::nullopt, now,
                                                 std::nullopt, std::nullopt, true));
    }
};

World &world() {
    static World w;
    return w;
}

void historySessions(benchmark::State &state) {
    World &w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(w.history->sessions({}));
    state.counters["sessions"] = double(w.history->sessions({}).size());
}

void replayTabList(benchmark::State &state) {
    World &w = world();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplayBoard::listing(w.live, *w.history));
    state.counters["sessions"] = double(ReplayBoard::listing(w.live, *w.history).size());
}

// The same list with one walk of the history per session, as timeline(for:) gives it.
void replayTabListByTimelines(benchmark::State &state) {
    World &w = world();
    for (auto _ : state) {
        const std::vector<RegistrySession> sessions =
            ReplayBoard::merged(w.live, w.history->sessions({}));
        std::size_t total = 0;
        for (const RegistrySession &session : sessions)
            total += w.history->timeline(session.key).size();
        benchmark::DoNotOptimize(total);
    }
}

void oneSessionReplayRows(benchmark::State &state) {
    World &w = world();
    const RegistrySessionKey key = keyOf(8);
    const std::vector<HistoryEntry> timeline = w.history->timeline(key);
    for (auto _ : state) {
        const std::vector<SessionStep> steps = w.history->stepStore().steps(key);
        benchmark::DoNotOptimize(FocusedSessionModel::replayRows(steps, timeline));
    }
    state.counters["rows"] = double(w.history->stepStore().steps(key).size());
}

BENCHMARK(historySessions)->Unit(benchmark::kMillisecond);
BENCHMARK(replayTabList)->Unit(benchmark::kMillisecond);
BENCHMARK(replayTabListByTimelines)->Unit(benchmark::kMillisecond);
// The rows alone, from the steps the store gave.
void oneSessionRowsFromSteps(benchmark::State &state) {
    World &w = world();
    const RegistrySessionKey key = keyOf(8);
    const std::vector<HistoryEntry> timeline = w.history->timeline(key);
    const std::vector<SessionStep> steps = w.history->stepStore().steps(key);
    for (auto _ : state)
        benchmark::DoNotOptimize(FocusedSessionModel::replayRows(steps, timeline));
    state.counters["rows"] = double(steps.size());
}

BENCHMARK(oneSessionReplayRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(oneSessionRowsFromSteps)->Unit(benchmark::kMicrosecond);

// What the recorder is handed over a day: `count` entries nearly in time order (every 50th
// arrives a few seconds late), one in ten a held request that is recorded again when its
// outcome comes.
std::vector<HistoryEntry> recorderInput(int count) {
    const IntakeTime start = std::chrono::system_clock::now() - std::chrono::hours(20);
    std::vector<HistoryEntry> input;
    for (int i = 0; i < count; ++i) {
        const RegistrySessionKey key = keyOf(i % kSessions);
        const IntakeTime at = addSeconds(start, i - (i % 50 == 0 ? 5.0 : 0.0));
        const bool held = i % 10 == 0;
        HistoryEntry entry = HistoryEntry::make(
            QUuid::createUuid(), at, key.agent, key.pid, key.tty, std::nullopt,
            held ? HookEventKind::permissionRequest : HookEventKind::postToolUse, "Bash",
            "step " + std::to_string(i), std::nullopt, std::nullopt, "/work/repo", std::nullopt);
        input.push_back(entry);
        if (held) {
            entry.outcome = HistoryOutcome::of(HistoryOutcome::Kind::allowed);
            entry.outcomeAt = addSeconds(at, 2);
            input.push_back(std::move(entry));
        }
    }
    return input;
}

// Recording every entry of the input into a new history folder.
void recordInPlace(benchmark::State &state) {
    const int count = int(state.range(0));
    const std::vector<HistoryEntry> input = recorderInput(count);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        HistoryStore store(dir.filePath("history").toStdString());
        state.ResumeTiming();
        for (const HistoryEntry &entry : input)
            benchmark::DoNotOptimize(store.record(entry));
        state.PauseTiming();
        if (store.entries().size() != std::size_t(count))
            state.SkipWithError("the store did not keep every entry");
        state.ResumeTiming();
    }
    state.counters["records"] = double(input.size());
}

// The record as it was before: the same append and the same bookkeeping, then a stable sort of
// the whole list after every new entry.
void recordResortingTheList(benchmark::State &state) {
    const std::vector<HistoryEntry> input = recorderInput(int(state.range(0)));
    const auto earlier = [](const HistoryEntry &a, const HistoryEntry &b) {
        return a.timestamp < b.timestamp;
    };
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.filePath("history").toStdString();
        std::unordered_map<QUuid, HistoryEntry, QUuidHash> known;
        std::vector<HistoryEntry> entries;
        state.ResumeTiming();
        for (const HistoryEntry &entry : input) {
            const auto found = known.find(entry.id);
            const bool correction = found != known.end();
            if (correction && (found->second == entry || found->second.outcome || !entry.outcome))
                continue;
            benchmark::DoNotOptimize(HistoryDayFiles::append(
                HistoryEntry::encode(entry),
                folder / (HistoryStore::dayString(entry.timestamp) + ".jsonl")));
            known.insert_or_assign(entry.id, entry);
            if (correction) {
                const auto at =
                    std::find_if(entries.begin(), entries.end(),
                                 [&](const HistoryEntry &e) { return e.id == entry.id; });
                if (at != entries.end())
                    *at = entry;
                continue;
            }
            entries.push_back(entry);
            std::stable_sort(entries.begin(), entries.end(), earlier);
        }
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["records"] = double(input.size());
}

// The bound: the appends alone, the same lines to the same day files.
void appendOnly(benchmark::State &state) {
    const std::vector<HistoryEntry> input = recorderInput(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const std::filesystem::path folder = dir.filePath("history").toStdString();
        state.ResumeTiming();
        for (const HistoryEntry &entry : input)
            benchmark::DoNotOptimize(HistoryDayFiles::append(
                HistoryEntry::encode(entry),
                folder / (HistoryStore::dayString(entry.timestamp) + ".jsonl")));
    }
    state.counters["records"] = double(input.size());
}

// The old way at 50,000 entries would take minutes, so the three are compared at 5,000 and the
// store and its bound again at a day's 50,000.
BENCHMARK(recordResortingTheList)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(recordInPlace)->Arg(5000)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(appendOnly)->Arg(5000)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
