// The search over everything the shell holds, at the size of a long-running shell: 200 hook
// events (the ring's limit), 20 shelf items (the shelf's), 50 queued follow-ups, 5,000
// receipts and 400 stored sessions. Assembling runs once per draw; every keystroke searches,
// filters by the selected chip and counts the chips. The budget of a keystroke is 1 ms; beside
// it, the floor that every search pays: lower-casing each title and subtitle once.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/CaughtItem.h"
#include "Overbrow/Stores/HeldIndex.h"
#include "Overbrow/Stores/ReceiptsStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

using namespace overbrow;

namespace {

// The budget is only reported as a counter next to the measured time; a slower run does not fail.
constexpr double keystrokeBudgetMs = 1.0;

const char *const tools[] = {"Bash", "Edit", "Read", "Write", "Grep", "WebFetch", "Glob", "Task"};
const char *const words[] = {"deploy", "staging", "migrate", "tests", "flaky", "release",
                             "cache",  "review",  "schema",  "build", "docs",  "lint"};

// Builds repeatable text: word i is at index (n * 7 + i * 5) % 12, so phrase(0, 3) takes indices
// 0, 5 and 10 and gives "deploy release docs". Both steps share no factor with 12, so a phrase
// repeats no word until it is longer than 12, and n and n + 12 give the same phrase.
std::string phrase(std::size_t n, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += std::string(i ? " " : "") + words[(n * 7 + i * 5) % std::size(words)];
    return text;
}

// Counts back from the clock at the time of the call, so ages are relative to when the holdings
// are built.
IntakeTime ago(std::size_t seconds) {
    return std::chrono::system_clock::now() - std::chrono::seconds(seconds);
}

struct Holdings {
    QList<CaughtItem> caught;
    std::vector<ApprovalReceiptRow> receipts;
    std::vector<HookFeedEntry> feed;
    std::vector<PromptQueueEntry> queue;
    std::vector<RegistrySession> sessions;

    Holdings() {
        for (std::size_t n = 0; n < 20; ++n)
            caught.append({QUuid::createUuid(), QString::fromStdString(phrase(n, 2) + ".txt"),
                           QString::fromStdString("/home/dev/notes/" + phrase(n, 3) + ".txt"),
                           qint64(n * 1000), n % 3 ? CaughtItem::Kind::file : CaughtItem::Kind::url,
                           QDateTime::currentDateTimeUtc().addSecs(-qint64(n * 600))});
        // At 97 seconds apart the oldest receipt is 4999 * 97 = 484,903 seconds old, about 5.6
        // days.
        for (std::size_t n = 0; n < 5000; ++n) {
            // A receipt carries its time as text, unlike the other holdings. gmtime gives UTC,
            // which the literal Z in the format promises, and the 20 characters with their
            // terminator fit the buffer.
            const auto at = std::chrono::system_clock::to_time_t(ago(n * 97));
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&at));
            // The patterns interlock: n % 4 is 0 only for tool indices 0 and 4, so each denial is
            // a Bash or Grep receipt, and its even n makes the agent codex.
            receipts.push_back({stamp, n % 4 ? "allow" : "deny", n % 2 ? "claude-code" : "codex",
                                std::string(tools[n % std::size(tools)]), "digest", "decided",
                                "r-" + std::to_string(n)});
        }
        for (std::size_t n = 0; n < 200; ++n) {
            HookFeedEntry entry;
            entry.id = QUuid::createUuid();
            entry.timestamp = ago(n * 13);
            entry.agent = "claude-code";
            entry.toolName = tools[n % std::size(tools)];
            entry.summary = std::string(tools[n % std::size(tools)]) + ": " + phrase(n, 6);
            feed.push_back(entry);
        }
        for (std::size_t n = 0; n < 50; ++n) {
            PromptQueueEntry entry;
            entry.id = QUuid::createUuid();
            entry.agent = "codex";
            // The line break puts multi-line prompts among the entries to assemble.
            entry.prompt = phrase(n, 8) + "\nand then " + phrase(n + 1, 4);
            entry.queuedAt = ago(n * 300);
            // Every fifth entry is sent, which gives 10 sent and 40 pending.
            entry.state = n % 5 ? PromptQueueEntry::State::pending : PromptQueueEntry::State::sent;
            queue.push_back(entry);
        }
        // The oldest session is 399 * 1500 = 598,500 seconds old, just under the 604,800 of seven
        // days. The process number and terminal both follow n, so no two keys are equal.
        for (std::size_t n = 0; n < 400; ++n) {
            RegistrySession session;
            session.key = {n % 2 ? "claude-code" : "codex", std::uint32_t(4000 + n),
                           "ttys" + std::to_string(n)};
            session.state = RegistrySession::State::finished;
            session.lastActivity = ago(n * 1500);
            session.taskTitle = phrase(n, 5);
            session.workingDirectory = "/home/dev/" + phrase(n, 1);
            sessions.push_back(session);
        }
    }

    QList<HeldItem> assemble() const {
        return HeldIndex::assemble(caught, receipts, feed, queue, sessions);
    }
};

// Built once, on the first call, and shared by all the benchmarks here. Each calls it before its
// timed loop, so the building is not measured.
const Holdings &holdings() {
    static const Holdings value;
    return value;
}

// What a user types, one keystroke at a time, with the chip the user picked along the way.
const QStringList &keystrokes() {
    static const QStringList typed{"d",         "de",         "dep",        "depl",
                                   "deplo",     "deploy",     "deploy ",    "deploy s",
                                   "deploy st", "deploy sta", "deploy stag"};
    return typed;
}

void BM_Assemble(benchmark::State &state) {
    const Holdings &h = holdings();
    for (auto _ : state) {
        QList<HeldItem> items = h.assemble();
        benchmark::DoNotOptimize(items);
    }
    // This extra assembly runs after the timed loop and does not count towards the time.
    state.counters["items"] = double(h.assemble().size());
}

// Assembles once before the loop, so an iteration covers just the work of one keystroke: search,
// filter and chip counts.
void BM_Keystroke(benchmark::State &state) {
    const QList<HeldItem> items = holdings().assemble();
    // Argument 0 runs without a chip and argument 1 with the week's chip.
    const std::optional<HeldFilter> chip =
        state.range(0) ? std::optional(HeldFilter::thisWeek()) : std::nullopt;
    qsizetype i = 0;
    for (auto _ : state) {
        // One reading of the clock serves both the filter and the chip counts, so both judge age
        // from the same moment.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Cycles through the eleven queries, the twelfth iteration starting again at "d", so the
        // reported time is an average over short and long queries.
        const QString &query = keystrokes().at(i++ % keystrokes().size());
        QList<HeldItem> results =
            HeldIndex::applyFilter(HeldIndex::search(items, query), chip, now);
        // The chips are counted over all items, not over the search results.
        QList<HeldChip> chips = HeldIndex::chips(items, now);
        benchmark::DoNotOptimize(results);
        benchmark::DoNotOptimize(chips);
    }
    state.counters["items"] = double(items.size());
    state.counters["budget_ms"] = keystrokeBudgetMs;
}

// Uses the same assembled items as the keystroke benchmark, so the two times can be compared
// directly.
void BM_LowercaseFloor(benchmark::State &state) {
    const QList<HeldItem> items = holdings().assemble();
    for (auto _ : state) {
        for (const HeldItem &item : items) {
            QString title = item.title.toLower();
            QString subtitle = item.subtitle.toLower();
            benchmark::DoNotOptimize(title);
            benchmark::DoNotOptimize(subtitle);
        }
    }
    state.counters["items"] = double(items.size());
}

} // namespace

BENCHMARK(BM_Assemble)->Unit(benchmark::kMillisecond);
// Registers two runs, without and with the chip, in milliseconds like the budget counter.
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowercaseFloor)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
