// The Agents tab's snapshot, worked out once per change of the feed: from a full ring of 200
// hook events over 60 sessions with 50 held requests pending in the approval centre, beside
// one pass of the session registry over the same ring and held requests, which the snapshot
// makes itself and which every other reader of the feed pays too. The goal is a snapshot
// within 2x of that pass. After the library's own report the program prints the two medians
// and their ratio, measured in the same run.

#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Tabs/Agents/AgentsTabSnapshot.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace overbrow;
using tarnwick::HookEventKind;
using tarnwick::JSONValue;

namespace {

constexpr int kSessions = 60;
constexpr int kEvents = 200;
constexpr int kPending = 50;

struct Ring {
    std::vector<HookFeedEntry> events;
    std::vector<HookPendingRequest> pending;
    std::vector<ApprovalRecord> records;
    std::vector<SessionRegistry::HeldIdentity> held;
};

RegistrySessionKey keyOf(int session) {
    const char *agents[] = {"claude-code", "codex", "grok", "pi"};
    return {agents[session % 4], std::uint32_t(4000 + session),
            "ttys" + std::to_string(100 + session)};
}

Ring makeRing() {
    Ring ring;
    const HookEventKind kinds[] = {HookEventKind::userPromptSubmit, HookEventKind::preToolUse,
                                   HookEventKind::postToolUse, HookEventKind::notification,
                                   HookEventKind::stop};
    const auto start = std::chrono::system_clock::now() - std::chrono::hours(1);
    for (int i = 0; i < kEvents; ++i) {
        const RegistrySessionKey key = keyOf(i % kSessions);
        HookFeedEntry entry;
        entry.id = QUuid::createUuid();
        entry.timestamp = start + std::chrono::seconds(i * 7);
        entry.agent = key.agent;
        entry.pid = key.pid;
        entry.tty = key.tty;
        entry.kind = kinds[i % 5];
        entry.toolName = "Bash";
        entry.summary = "cargo test --workspace " + std::to_string(i);
        entry.sessionID = "session-" + std::to_string(i % kSessions);
        // Every fifth row is a notification; some carry the agent's limit message.
        entry.payloadJSON =
            JSONValue::object(
                {{"hook_event_name", "Notification"},
                 {"message", i % 15 == 3 ? "Claude usage limit reached until 5pm" : "Working"}})
                .canonical();
        ring.events.push_back(std::move(entry));
    }
    for (int i = 0; i < kPending; ++i) {
        const RegistrySessionKey key = keyOf(i);
        HookPendingRequest request;
        request.id = QUuid::createUuid();
        request.agent = key.agent;
        request.pid = key.pid;
        request.tty = key.tty;
        request.toolName = "Bash";
        request.payloadJSON = R"({"tool_input":{"command":"git push"}})";
        ring.pending.push_back(request);
        ring.held.push_back({key.agent, key.pid, key.tty});
        ApprovalRecord record;
        record.id = request.id;
        record.request = request;
        ring.records.push_back(record);
    }
    return ring;
}

const Ring &ring() {
    static const Ring made = makeRing();
    return made;
}

AgentsTabSnapshot snapshotOf(const Ring &r) {
    return AgentsTabSnapshot::make({r.events,
                                    r.pending,
                                    HookSinkState::listening("/tmp/s"),
                                    r.records,
                                    {},
                                    AgentsPageModel::FeedSource::live,
                                    AgentsPageModel::AgentFilter::all,
                                    {}});
}

void sessionsPass(benchmark::State &state) {
    const Ring &r = ring();
    for (auto _ : state)
        benchmark::DoNotOptimize(SessionRegistry::sessions(r.events, r.held));
}
BENCHMARK(sessionsPass);

void tabSnapshot(benchmark::State &state) {
    const Ring &r = ring();
    for (auto _ : state)
        benchmark::DoNotOptimize(snapshotOf(r));
}
BENCHMARK(tabSnapshot);

// The median of rounds of `count` calls, in microseconds per call.
template <typename F> double medianMicros(F call, int rounds = 21, int count = 200) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            benchmark::DoNotOptimize(call());
        const std::chrono::duration<double, std::micro> spent =
            std::chrono::steady_clock::now() - begin;
        times.push_back(spent.count() / count);
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[std::size_t(rounds / 2)];
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Ring &r = ring();
    const AgentsTabSnapshot check = snapshotOf(r);
    if (check.rows.size() != std::size_t(kSessions) || check.liveSessions.size() != kSessions) {
        std::fprintf(stderr, "the snapshot lost sessions: %zu rows\n", check.rows.size());
        return 1;
    }
    // Alternate the two so that both see the same load on the machine.
    double pass = 0;
    double snapshot = 0;
    for (int i = 0; i < 3; ++i) {
        pass += medianMicros([&] { return SessionRegistry::sessions(r.events, r.held); });
        snapshot += medianMicros([&] { return snapshotOf(r); });
    }
    std::printf("agents tab snapshot: %.1f us; session registry pass: %.1f us; ratio %.2f "
                "(goal at most 2.00)\n",
                snapshot / 3, pass / 3, snapshot / pass);
    return 0;
}
