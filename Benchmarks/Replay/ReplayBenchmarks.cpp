// The Replay tab's list and one session's replay rows over a seven-day history of 50,000
// entries in 400 sessions, half of them tool calls with stored steps. The tab's list (the merge
// of the live and stored sessions with one timeline per session) is measured beside one
// sessions query of the history store, which it makes itself: the goal is at most twice that
// query. One session's replay rows (its steps from the step store, made into rows) have a
// budget of 1 ms.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Tabs/Focused/FocusedSessionModel.h"
#include "Overbrow/Tabs/Replay/ReplayBoard.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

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

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
