// What the guard costs on inputs built to make it slow, at 100 KB and 1 MB (a hook frame
// reaches 1 MiB): a here-document of lines of backslashes, eight levels of "$(( `...` ))" (once
// closing, once not), and a JSON key of alternating combining marks, each taken through the
// road a held request takes (the classifier and the starter policy; for the frame, parsing,
// classifying and redacting). Each figure is printed in nanoseconds per byte beside one plain
// pass over the same bytes, measured in the same run, and beside the bound the guard keeps:
// at most 1000 ns per byte at either size, so a 1 MiB frame costs at most about a second.

#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Policy/Policy.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace tarnwick;

namespace {

constexpr double boundNanosecondsPerByte = 1000;

std::string hereDocumentOfBackslashes(std::size_t size) {
    // Each line ends in an odd run of backslashes, so that every line joins the next.
    std::string line = "cat <<EOF\n";
    while (line.size() < size) {
        line += "\\\\\\\n";
    }
    return line + "EOF\n";
}

std::string escapedForBackticks(const std::string &text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '`') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

std::string nestedArithmetic(std::size_t size, bool closing) {
    std::string inner(size, 'a');
    for (int level = 0; level < 8; ++level) {
        inner = "$(( `" + escapedForBackticks(inner) + (closing ? "` ))" : "` )");
    }
    return "echo " + inner;
}

std::string frameWithKeyOfMarks(std::size_t size) {
    std::string key = "a";
    while (key.size() < size) {
        key += "\xcc\x81\xcc\x96"; // two marks of different combining classes, alternating
    }
    return "{\"pid\":1,\"tty\":\"t\",\"agent\":\"claude-code\",\"event\":{\"hook_event_name\":"
           "\"PermissionRequest\",\"tool_name\":\"Edit\",\"tool_input\":{\"file_path\":\"" +
           key + "\",\"" + key + "\":\"x\"}}}";
}

// The least any reader does: one pass that counts the bytes a shell or a JSON reader treats
// specially.
double plainScanNanosecondsPerByte(const std::string &input) {
    std::size_t special = 0;
    const auto start = std::chrono::steady_clock::now();
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        for (const char c : input) {
            special += c == '\\' || c == '`' || c == '$' || c == '"' || c == '\n' ||
                       static_cast<unsigned char>(c) >= 0x80;
        }
        benchmark::DoNotOptimize(special);
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    return took.count() / rounds / static_cast<double>(input.size());
}

void measure(benchmark::State &state, const std::string &input,
             const std::function<void(const std::string &)> &road) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        road(input);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["ns_per_byte"] =
        seconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(input.size());
    state.counters["scan_ns_per_byte"] = plainScanNanosecondsPerByte(input);
    state.counters["bound_ns_per_byte"] = boundNanosecondsPerByte;
}

void shellRoad(const std::string &line) {
    const PolicyRisk risk =
        ActionClassifier::classify(std::string("Bash"), std::nullopt, line, std::string("/r"));
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Bash";
    request.action = LedgerActionKind::command;
    request.command = line;
    request.risk = risk;
    request.categories = {ToolCategory::shell};
    benchmark::DoNotOptimize(evaluate(PolicyDocument::starter(), request));
}

void frameRoad(const std::string &frame) {
    const auto value = JSONValue::parse(frame);
    if (!value) {
        return;
    }
    const auto event = HookEvent::parse(*value);
    const std::string path = *(*event->toolInput)["file_path"]->stringValue();
    benchmark::DoNotOptimize(
        ActionClassifier::classify(event->toolName, path, path, std::string("/r")));
    benchmark::DoNotOptimize(SecretRedactor::redactJSON(*event->toolInput));
}

std::size_t sizeOf(const benchmark::State &state) {
    return static_cast<std::size_t>(state.range(0)) * 1024;
}

void BM_HereDocumentOfBackslashes(benchmark::State &state) {
    measure(state, hereDocumentOfBackslashes(sizeOf(state)), shellRoad);
}
BENCHMARK(BM_HereDocumentOfBackslashes)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_NestedArithmetic(benchmark::State &state) {
    measure(state, nestedArithmetic(sizeOf(state), true), shellRoad);
}
BENCHMARK(BM_NestedArithmetic)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_NestedArithmeticUnclosed(benchmark::State &state) {
    measure(state, nestedArithmetic(sizeOf(state), false), shellRoad);
}
BENCHMARK(BM_NestedArithmeticUnclosed)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_FrameWithKeyOfMarks(benchmark::State &state) {
    measure(state, frameWithKeyOfMarks(sizeOf(state)), frameRoad);
}
BENCHMARK(BM_FrameWithKeyOfMarks)->Arg(100)->Arg(1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
