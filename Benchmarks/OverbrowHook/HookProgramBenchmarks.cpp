// What an agent pays for each hook event that waits for nothing: overbrow-hook carrying one
// PreToolUse payload to a listening hook socket server, beside a hook command that only reads
// its input (`cat > /dev/null`). Both are spawned as an agent spawns its hook commands, through
// `sh -c`, with the payload on standard input, and timed until they exit. The goal is the
// program within twice the cost of the bare command; the two figures and their ratio are
// printed at the end. The program exits non-zero when the server did not read every frame.

#include "Overbrow/Intake/HookSink.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace overbrow;
using Clock = std::chrono::steady_clock;

namespace {

// A PreToolUse payload of the size and shape Claude Code sends.
std::string payload() {
    using tarnwick::JSONValue;
    const std::string session = "c79622ab-0002-490c-a690-db52caeab062";
    return JSONValue::object(
               {{"session_id", session},
                {"transcript_path",
                 "/home/dev/.claude/projects/-home-dev-repo/" + session + ".jsonl"},
                {"cwd", "/home/dev/repo"},
                {"prompt_id", "36cd7e5e-011a-4bc2-b1da-148ff575524e"},
                {"permission_mode", "default"},
                {"model", "claude-model"},
                {"hook_event_name", "PreToolUse"},
                {"tool_name", "Bash"},
                {"tool_input", JSONValue::object({{"command", "git status --short && make -j8"},
                                                  {"description", "Build the project"}})},
                {"tool_use_id", "toolu_01ABCDEFGHJKLMNPQRSTUVWXYZ"}})
        .canonical();
}

// Runs `sh -c command` with `input` on its standard input and waits for it to exit.
bool runHookCommand(const std::string &command, const std::string &input) {
    int pipeFDs[2];
    if (::pipe(pipeFDs) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFDs[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFDs[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFDs[1]);
    const char *argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFDs[0]);
    bool written = spawned == 0;
    for (std::size_t done = 0; written && done < input.size();) {
        const ssize_t count = ::write(pipeFDs[1], input.data() + done, input.size() - done);
        written = count > 0;
        done += written ? static_cast<std::size_t>(count) : 0;
    }
    ::close(pipeFDs[1]);
    if (spawned != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Figures {
    double hookMicros = 0;
    double catMicros = 0;
    std::int64_t hookRuns = 0;
};
Figures figures;

// One server for the whole run, in a short temporary folder.
struct Server {
    std::filesystem::path folder;
    std::unique_ptr<HookSink> sink;
    Server() {
        char name[] = "/tmp/overbrow-hook-bench-XXXXXX";
        folder = ::mkdtemp(name);
        HookSinkTuning tuning;
        tuning.mainQueue = [](std::function<void()>) {}; // no observers
        sink = std::make_unique<HookSink>((folder / "hook.sock").string(), 30, tuning);
        sink->start();
        ::setenv("OVERBROW_HOOK_SOCKET", sink->socketPath().c_str(), 1);
    }
    ~Server() {
        sink->stop();
        sink.reset();
        std::filesystem::remove_all(folder);
    }
};
double timedRuns(benchmark::State &state, const std::string &command, std::int64_t &runs) {
    const std::string input = payload();
    Clock::duration spent{};
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!runHookCommand(command, input)) {
            state.SkipWithError("the hook command failed");
            break;
        }
        spent += Clock::now() - start;
        ++runs;
    }
    return state.iterations() == 0
               ? 0
               : std::chrono::duration<double, std::micro>(spent).count() / state.iterations();
}

void BM_HookProgram(benchmark::State &state) {
    std::int64_t runs = 0;
    const std::string command = std::string("'") + OVERBROW_HOOK_PROGRAM + "' claude-code";
    figures.hookMicros = timedRuns(state, command, runs);
    figures.hookRuns += runs;
}

void BM_ReadOnlyHookCommand(benchmark::State &state) {
    std::int64_t runs = 0;
    figures.catMicros = timedRuns(state, "cat > /dev/null", runs);
}

BENCHMARK(BM_HookProgram)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ReadOnlyHookCommand)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    Server running;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    running.sink->flushClosures();
    const std::int64_t received = running.sink->stats().received;
    if (figures.hookMicros > 0 && figures.catMicros > 0)
        std::printf("overbrow-hook %.0f us per event, cat > /dev/null %.0f us: %.2fx "
                    "(goal: within 2x)\n",
                    figures.hookMicros, figures.catMicros, figures.hookMicros / figures.catMicros);
    if (received != figures.hookRuns) {
        std::fprintf(stderr, "the server read %lld of %lld frames\n",
                     static_cast<long long>(received), static_cast<long long>(figures.hookRuns));
        return 1;
    }
    return 0;
}
