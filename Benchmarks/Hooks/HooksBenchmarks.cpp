// The hot paths of one held permission request: reading the agent's frame and writing the
// reply, classifying the call and evaluating it, the policy's pattern matchers on a long
// command, and reading a long shell line beside the least any reader does (one pass that
// finds the bytes a shell treats specially).

#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <benchmark/benchmark.h>

using namespace tarnwick;

namespace {

// A PermissionRequest frame of about 2 KB, as a hook script writes it.
std::string twoKilobyteFrame() {
    // Each added step carries the length reached so far, so no two steps are alike: the first 35
    // bytes give step-35, the 16 bytes that adds give step-51, then step-67. The loop stops at the
    // first length of 1700 or more, which a single step cannot carry past 1717.
    std::string command = "swift build --configuration release";
    while (command.size() < 1700) {
        command += " && echo step-" + std::to_string(command.size());
    }
    // The command makes up most of the frame's bytes. The fields around it are short, so its
    // length sets the frame's size.
    const JSONValue event = JSONValue::object({
        {"hook_event_name", "PermissionRequest"},
        {"session_id", "5f0c7d1e-8a64-4b44-9d1e-0a8b3c2d4e5f"},
        {"cwd", "/Users/dev/src/overbrow"},
        {"transcript_path", "/Users/dev/.claude/projects/overbrow/5f0c7d1e.jsonl"},
        {"tool_name", "Bash"},
        {"tool_input",
         JSONValue::object({{"command", command}, {"description", "Build the release product"}})},
        {"permission_mode", "default"},
        {"permission_suggestions",
         JSONValue::array({JSONValue::object({{"type", "addRules"}, {"behavior", "allow"}})})},
    });
    return hookFrame(48213, "/dev/ttys004", "claude-code", event);
}

// Near misses for the deploy and migrate pattern: a zero stands in place of the o, and the last e
// is left off. No word matches, so a matcher cannot stop at an early hit and must deal with the
// whole text. One unit is 36 bytes, so 285 of them give 10,260 bytes.
std::string tenKilobyteCommand() {
    std::string command;
    while (command.size() < 10 * 1024) {
        command += "swift build --product depl0y-migrat ";
    }
    return command;
}

// The frame is built once, outside the timed loop. The reply is a fixed denial that does not
// depend on the parsed event, so the time is the sum of two separate jobs: reading a frame and
// writing an answer.
void BM_FrameParseAndReply(benchmark::State &state) {
    const std::string frame = twoKilobyteFrame();
    for (auto _ : state) {
        auto value = JSONValue::parse(frame);
        auto event = HookEvent::parse(*value);
        std::string reply = HookDecision::deny("Not in this session").reply();
        benchmark::DoNotOptimize(event);
        benchmark::DoNotOptimize(reply);
    }
    // Only the bytes of the frame read are counted, not those of the reply, though the time covers
    // both.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_FrameParseAndReply);

// The request is filled again in every iteration, so copying its strings is part of the time,
// while the starter policy is fetched once before the loop. The risk comes from the classifier and
// must be set before the evaluation reads it.
void BM_ClassifyAndEvaluate(benchmark::State &state) {
    const PolicyDocument &starter = PolicyDocument::starter();
    const std::string tool = "Bash";
    const std::string command = "cd Sources && swift test --filter PolicyTests | tee out.log";
    const std::string repo = "/Users/dev/src/overbrow";
    for (auto _ : state) {
        PolicyRequest request;
        request.agent = "claude-code";
        request.tool = tool;
        request.action = LedgerActionKind::command;
        request.command = command;
        request.risk = ActionClassifier::classify(tool, std::nullopt, command, repo);
        request.categories = ActionClassifier::toolCategories(tool);
        request.mcpServer = ActionClassifier::mcpServerName(tool);
        auto verdict = evaluate(starter, request);
        benchmark::DoNotOptimize(verdict);
    }
}
BENCHMARK(BM_ClassifyAndEvaluate);

// Takes the same tool, command and repository as the combined benchmark, so the two times can be
// compared. The tool's categories and server name are not worked out here.
void BM_ClassifyOnly(benchmark::State &state) {
    const std::string tool = "Bash";
    const std::string command = "cd Sources && swift test --filter PolicyTests | tee out.log";
    const std::string repo = "/Users/dev/src/overbrow";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ActionClassifier::classify(tool, std::nullopt, command, repo));
    }
}
BENCHMARK(BM_ClassifyOnly);

// The risk is a fixed value, so no classifier runs, and the categories and server name keep their
// defaults. The time is therefore not exactly the combined one less the classifying. The starter
// policy is fetched inside the loop and its call is timed too.
void BM_EvaluateOnly(benchmark::State &state) {
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Bash";
    request.action = LedgerActionKind::command;
    request.command = "cd Sources && swift test --filter PolicyTests | tee out.log";
    request.risk = PolicyRisk::d;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(PolicyDocument::starter(), request));
    }
}
BENCHMARK(BM_EvaluateOnly);

void BM_RegexOnLongCommand(benchmark::State &state) {
    const std::string command = tenKilobyteCommand();
    for (auto _ : state) {
        benchmark::DoNotOptimize(regexMatch(".*(deploy|migrate).*", command));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * command.size()));
}
BENCHMARK(BM_RegexOnLongCommand)->Unit(benchmark::kMicrosecond);

// The text holds neither rm nor git, so all three alternatives fail and each one has to be ruled
// out over the full length.
void BM_DestructiveRegexOnLongCommand(benchmark::State &state) {
    const std::string command = tenKilobyteCommand();
    for (auto _ : state) {
        benchmark::DoNotOptimize(regexMatch(
            ".*(rm +-(rf|fr) .*|git +push.*(--force|-f).*|git +reset.*--hard.*).*", command));
    }
}
BENCHMARK(BM_DestructiveRegexOnLongCommand)->Unit(benchmark::kMicrosecond);

void BM_GlobOnLongCommand(benchmark::State &state) {
    const std::string command = tenKilobyteCommand();
    for (auto _ : state) {
        benchmark::DoNotOptimize(globMatch("git push*--force*", command));
    }
}
BENCHMARK(BM_GlobOnLongCommand)->Unit(benchmark::kMicrosecond);

// Only the command is long here. Risk, categories and files keep their defaults, so the rules see
// no classifier result.
void BM_StarterPolicyOnLongCommand(benchmark::State &state) {
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Bash";
    request.action = LedgerActionKind::command;
    request.command = tenKilobyteCommand();
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(PolicyDocument::starter(), request));
    }
}
BENCHMARK(BM_StarterPolicyOnLongCommand)->Unit(benchmark::kMicrosecond);

// A shell script of about 64 KB: pipelines, quotes, substitutions and a here-document.
std::string longShellScript() {
    // Only whole units are appended, so every here-document is closed by its EOF line before the
    // next unit starts. The semicolon between single quotes must not end a command, while the
    // substitution in the here-document is live because its delimiter is unquoted. A unit is 173
    // bytes, so 379 of them give 65,567.
    const std::string unit =
        "cd \"$HOME/src\" && git log --oneline -5 | grep -v 'wip; tmp' > /tmp/log.txt\n"
        "echo \"$(git rev-parse HEAD)\" `date` ${name:-x} # checked\n"
        "cat <<EOF >> notes.md\nline $(whoami)\nEOF\n";
    std::string script;
    while (script.size() < 64 * 1024) {
        script += unit;
    }
    return script;
}

void BM_ShellLexerRead(benchmark::State &state) {
    const std::string script = longShellScript();
    for (auto _ : state) {
        benchmark::DoNotOptimize(shell::read(script));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_ShellLexerRead)->Unit(benchmark::kMicrosecond);

// Reads the same script as the lexer's benchmark, so the gap between the two rates shows what
// classifying costs beyond the reading.
void BM_ShellLineClass(benchmark::State &state) {
    const std::string script = longShellScript();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ActionClassifier::bashClass(script, std::string("/r")));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_ShellLineClass)->Unit(benchmark::kMicrosecond);

// About 256 KB of long relative cds, each of which may double the folders a later name is
// read from, then many short names: the work stays bounded by the line's length.
void BM_ShellLineClassAfterLongCdRuns(benchmark::State &state) {
    // Each cd run takes 4,005 bytes, seven of them 28,035. After cat, 117,053 short names fill the
    // line to exactly 262,144 bytes. If every cd doubled the folders there would be 128, and
    // trying each name against each folder would take about 15 million steps.
    std::string line;
    for (int i = 0; i < 7; ++i) {
        line += "cd ";
        for (int j = 0; j < 2000; ++j) {
            line += "a/";
        }
        line += "; ";
    }
    line += "cat";
    while (line.size() < 256 * 1024) {
        line += " x";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ActionClassifier::bashClass(line, std::string("/r")));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ShellLineClassAfterLongCdRuns)->Unit(benchmark::kMillisecond);

// The starter policy's protected paths on one absolute path of about 1 MB with a slash every
// other byte, each of which starts a folder the repository could begin at.
void BM_ProtectedPathsOnLongPath(benchmark::State &state) {
    // The loop ends at exactly 1,048,576 bytes with 524,288 slashes, before the file name is
    // added. Rereading the rest of the path from each slash would touch some 275 billion bytes, so
    // a quadratic matcher would show at once.
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Edit";
    request.action = LedgerActionKind::fileEdit;
    std::string path;
    while (path.size() < 1024 * 1024) {
        path += "/a";
    }
    request.files = {path + "/notes.md"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(PolicyDocument::starter(), request));
    }
}
BENCHMARK(BM_ProtectedPathsOnLongPath)->Unit(benchmark::kMillisecond);

// The bound: one pass over the same bytes that only counts the shell's special characters.
void BM_ShellSpecialByteScan(benchmark::State &state) {
    // The same script as the lexer's, so the two byte rates can be set side by side.
    const std::string script = longShellScript();
    for (auto _ : state) {
        // Counted afresh in each pass and without any state: a character inside quotes counts like
        // one outside, as the semicolon in 'wip; tmp' does.
        std::size_t special = 0;
        for (const char c : script) {
            switch (c) {
            case ' ':
            case '\t':
            case '\n':
            case '|':
            case '&':
            case ';':
            case '(':
            case ')':
            case '<':
            case '>':
            case '\'':
            case '"':
            case '\\':
            case '$':
            case '`':
            case '#':
                ++special;
                break;
            default:
                break;
            }
        }
        // Without this use of the count the compiler could drop the whole scan.
        benchmark::DoNotOptimize(special);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_ShellSpecialByteScan)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, which has to be at global scope and so comes after the unnamed namespace is
// closed.
BENCHMARK_MAIN();
