// What the guard costs on inputs shaped to make it slow: every function a held request or a
// shown text passes (the classifier, evaluation against the starter policy and against the
// organisation's starter rules, `redact`, `redactSecrets` and `redactJSON`), each on its
// hostile shapes at 128 KiB and at 1 MiB (a hook frame reaches 1 MiB).
//
// Each run is printed in nanoseconds per byte; at the end one table holds, per function and
// shape, both sizes, the ratio of 1 MiB to 128 KiB per byte (1.0 is linear), and the bounds the
// guard keeps: at most 1000 ns per byte at either size, and 1 MiB within 1.5 times the cost
// per byte of 128 KiB. "over" marks a figure past its bound.
//
// A shape is a generator of a text of about the given size. To add one, append a row to the
// shape table of its function (`shellShapes` feeds the classifier and both evaluations,
// `textShapes` feeds `redact` and `redactSecrets`, `jsonShapes` feeds `redactJSON` with the
// parsed value). `--benchmark_filter=<function>/` runs one function.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Policy/Policy.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

constexpr double boundNanosecondsPerByte = 1000;
constexpr double boundRatio = 1.5;
constexpr std::size_t smallSize = std::size_t(128) << 10;
constexpr std::size_t largeSize = std::size_t(1) << 20;

using Generator = std::function<std::string(std::size_t)>;

struct Shape {
    std::string name;
    Generator make;
};

// `unit` repeated after `head` until the text reaches `size`, then `tail`.
std::string repeated(std::string_view head, std::string_view unit, std::size_t size,
                     std::string_view tail = {}) {
    std::string out(head);
    out.reserve(size + unit.size() + tail.size());
    while (out.size() + tail.size() < size) {
        out += unit;
    }
    out += tail;
    return out;
}

// Like `repeated`, with each unit numbered ("a1", "a2", ...) so that no two are the same.
std::string numbered(std::string_view head, std::string_view unit, std::size_t size,
                     std::string_view tail = {}) {
    std::string out(head);
    out.reserve(size + unit.size() + tail.size() + 16);
    for (std::size_t n = 0; out.size() + tail.size() < size; ++n) {
        out += unit;
        out += std::to_string(n);
    }
    out += tail;
    return out;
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

std::string nestedArithmetic(std::size_t size) {
    std::string inner(size, 'a');
    for (int level = 0; level < 8; ++level) {
        inner = "$(( `" + escapedForBackticks(inner) + "` ))";
    }
    return "echo " + inner;
}

// `bash -c` around `bash -c`, each level quoting the one inside it in single quotes, as deep
// as the size allows, then blanks.
std::string nestedShells(std::size_t size) {
    std::string inner = "git push --force";
    for (;;) {
        std::string quoted = "bash -c '";
        for (const char c : inner) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        quoted += "'";
        if (quoted.size() > size) {
            break;
        }
        inner = std::move(quoted);
    }
    return inner + std::string(size - inner.size(), ' ');
}

std::string gitAliasChain(std::size_t size) {
    std::string line = "git";
    int n = 0;
    while (line.size() < size) {
        line += " -c alias.a" + std::to_string(n) + "=a" + std::to_string(n + 1);
        ++n;
    }
    return line + " a0 origin main";
}

const std::vector<Shape> &shellShapes() {
    static const std::vector<Shape> shapes = {
        {"rm a a a", [](std::size_t n) { return repeated("rm", " a", n); }},
        {"touch a a a", [](std::size_t n) { return repeated("touch", " a", n); }},
        {"cp a a a b", [](std::size_t n) { return repeated("cp", " a", n, " b"); }},
        {"echo >a >a", [](std::size_t n) { return repeated("echo", " >a", n); }},
        {"sed -i a a", [](std::size_t n) { return repeated("sed -i s/a/b/", " a", n); }},
        {"tee a a a", [](std::size_t n) { return repeated("echo x | tee", " a", n); }},
        {"rm -rf a; rm -rf a", [](std::size_t n) { return repeated("", "rm -rf a; ", n); }},
        {"wrappers", [](std::size_t n) { return repeated("", "nice ", n, "git push -f"); }},
        {"unknown program words",
         [](std::size_t n) { return repeated("tool", " git push", n, " --force"); }},
        {"eval eval", [](std::size_t n) { return repeated("", "eval ", n, "git push -f"); }},
        {"nested bash -c", nestedShells},
        {"interpreter strings",
         [](std::size_t n) {
             return repeated("python3 -c 'import os\n", "os.system(\"rm -rf a\")\n", n, "'");
         }},
        {"git alias chain", gitAliasChain},
        {"brace words", [](std::size_t n) { return repeated("git push", " {a,b}", n); }},
        {"unclosed braces", [](std::size_t n) { return repeated("git push ", "{", n); }},
        {"pipes into sh", [](std::size_t n) { return repeated("echo 'git push -f'", " | sh", n); }},
        {"cd a; cd a", [](std::size_t n) { return repeated("", "cd a; ", n, "git push -f"); }},
        {"assignments", [](std::size_t n) { return repeated("", "A=1 ", n, "git push -f"); }},
        {"here-document of backslashes",
         [](std::size_t n) { return repeated("cat <<EOF\n", "\\\\\\\n", n, "EOF\n"); }},
        {"nested arithmetic", nestedArithmetic},
        {"rm -r a1 a2", [](std::size_t n) { return numbered("rm -r", " a", n); }},
        {"cp -r a1 a2 b", [](std::size_t n) { return numbered("cp -r", " a", n, " b"); }},
        {"echo >a1* >a2*", [](std::size_t n) { return numbered("echo", " >*", n); }},
        {"echo >{a,b}", [](std::size_t n) { return repeated("echo", " >{a,b}", n); }},
        {"tar -x a1 a2", [](std::size_t n) { return numbered("tar -xf x.tar", " a", n); }},
        {"find -name -delete",
         [](std::size_t n) { return numbered("true", "; find . -delete -name a", n); }},
        {"xargs rm a1 a2", [](std::size_t n) { return numbered("xargs rm", " a", n); }},
        {"CDPATH cd a1", [](std::size_t n) { return numbered("CDPATH=/tmp:a", "; cd a", n); }},
        {"NUL bytes",
         [](std::size_t n) { return repeated("echo", std::string_view(" \\\0'", 4), n); }},
        {"pytest -o", [](std::size_t n) { return numbered("pytest", " -o a=", n); }},
    };
    return shapes;
}

const std::vector<Shape> &textShapes() {
    static const std::vector<Shape> shapes = {
        {"base64 of -----BEGIN", [](std::size_t n) { return repeated("", "LS0tLS1CRUdJTi", n); }},
        {"key headers without end",
         [](std::size_t n) { return repeated("", "-----BEGIN PRIVATE KEY-----\n", n); }},
        {"password= password=", [](std::size_t n) { return repeated("", "password=x ", n); }},
        {"one word", [](std::size_t n) { return std::string(n, 'a'); }},
        {"url credentials", [](std::size_t n) { return repeated("", "https://u:p@h/ ", n); }},
        {"export X=", [](std::size_t n) { return repeated("", "export A=\n", n); }},
        {"json text",
         [](std::size_t n) { return repeated("[", "{\"password\":\"x\"},", n, "{}]"); }},
    };
    return shapes;
}

// JSON texts; the benchmark parses each before timing.
const std::vector<Shape> &jsonShapes() {
    static const std::vector<Shape> shapes = {
        {"secret members",
         [](std::size_t n) { return repeated("{\"a\":[", "{\"password\":\"x\"},", n, "{}]}"); }},
        {"argument vector",
         [](std::size_t n) { return repeated("{\"argv\":[\"mysql\"", ",\"-p\"", n, "]}"); }},
        {"string of base64 of -----BEGIN",
         [](std::size_t n) { return repeated("{\"text\":\"", "LS0tLS1CRUdJTi", n, "\"}"); }},
        {"string holding json",
         [](std::size_t n) {
             return repeated("{\"text\":\"[", "{\\\"token\\\":\\\"x\\\"},", n, "{}]\"}");
         }},
    };
    return shapes;
}

PolicyRequest shellRequest(const std::string &line) {
    PolicyRequest request;
    request.agent = "claude-code";
    request.tool = "Bash";
    request.action = LedgerActionKind::command;
    request.command = line;
    request.risk =
        ActionClassifier::classify(std::string("Bash"), std::nullopt, line, std::string("/r"));
    request.categories = {ToolCategory::shell};
    return request;
}

// Nanoseconds per byte of each run, by "function/shape" and size.
std::map<std::string, std::map<std::size_t, double>> &figures() {
    static std::map<std::string, std::map<std::size_t, double>> table;
    return table;
}

void timed(benchmark::State &state, const std::string &key, std::size_t nominal, std::size_t bytes,
           const std::function<void()> &run) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        run();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perByte =
        seconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["ns_per_byte"] = perByte;
    state.counters["bound_ns_per_byte"] = boundNanosecondsPerByte;
    figures()[key][nominal] = perByte;
}

void registerAll() {
    const std::pair<const char *, std::size_t> sizes[] = {{"128K", smallSize}, {"1M", largeSize}};
    for (const auto &shape : shellShapes()) {
        for (const auto &[sizeName, size] : sizes) {
            const std::string suffix = shape.name + "/" + sizeName;
            benchmark::RegisterBenchmark(
                ("classify/" + suffix).c_str(), [&shape, size](benchmark::State &state) {
                    const std::string line = shape.make(size);
                    timed(state, "classify/" + shape.name, size, line.size(), [&] {
                        benchmark::DoNotOptimize(ActionClassifier::classify(
                            std::string("Bash"), std::nullopt, line, std::string("/r")));
                    });
                });
            for (const bool org : {false, true}) {
                const std::string function = org ? "evaluate org" : "evaluate starter";
                benchmark::RegisterBenchmark(
                    (function + "/" + suffix).c_str(),
                    [&shape, size, org, function](benchmark::State &state) {
                        static const PolicyDocument orgRules =
                            PolicyDocument::starterOrgRules({"github"});
                        const PolicyDocument &document = org ? orgRules : PolicyDocument::starter();
                        const std::string line = shape.make(size);
                        const PolicyRequest request = shellRequest(line);
                        timed(state, function + "/" + shape.name, size, line.size(),
                              [&] { benchmark::DoNotOptimize(evaluate(document, request)); });
                    });
            }
        }
    }
    for (const auto &shape : textShapes()) {
        for (const auto &[sizeName, size] : sizes) {
            const std::string suffix = shape.name + "/" + sizeName;
            benchmark::RegisterBenchmark(
                ("redact/" + suffix).c_str(), [&shape, size](benchmark::State &state) {
                    const std::string text = shape.make(size);
                    timed(state, "redact/" + shape.name, size, text.size(),
                          [&] { benchmark::DoNotOptimize(SecretRedactor::redact(text)); });
                });
            benchmark::RegisterBenchmark(
                ("redactSecrets/" + suffix).c_str(), [&shape, size](benchmark::State &state) {
                    const std::string text = shape.make(size);
                    timed(state, "redactSecrets/" + shape.name, size, text.size(),
                          [&] { benchmark::DoNotOptimize(redactSecrets(text)); });
                });
        }
    }
    for (const auto &shape : jsonShapes()) {
        for (const auto &[sizeName, size] : sizes) {
            benchmark::RegisterBenchmark(
                ("redactJSON/" + shape.name + "/" + sizeName).c_str(),
                [&shape, size](benchmark::State &state) {
                    const std::string text = shape.make(size);
                    const auto value = JSONValue::parse(text);
                    if (!value) {
                        state.SkipWithError("the shape is no JSON");
                        return;
                    }
                    timed(state, "redactJSON/" + shape.name, size, text.size(),
                          [&] { benchmark::DoNotOptimize(SecretRedactor::redactJSON(*value)); });
                });
        }
    }
}

void printTable() {
    if (figures().empty()) {
        return;
    }
    std::printf("\n%-52s %12s %12s %8s   bounds: %.0f ns/byte, ratio %.1f\n", "function/shape",
                "128K ns/B", "1M ns/B", "ratio", boundNanosecondsPerByte, boundRatio);
    const auto cell = [](double value) {
        if (value <= 0) {
            return std::string("-");
        }
        char out[32];
        std::snprintf(out, sizeof out, "%.2f", value);
        return std::string(out);
    };
    for (const auto &[key, bySize] : figures()) {
        const auto small = bySize.find(smallSize);
        const auto large = bySize.find(largeSize);
        const double s = small == bySize.end() ? 0 : small->second;
        const double l = large == bySize.end() ? 0 : large->second;
        const double ratio = s > 0 && l > 0 ? l / s : 0;
        const bool over =
            s > boundNanosecondsPerByte || l > boundNanosecondsPerByte || ratio > boundRatio;
        std::printf("%-52s %12s %12s %8s   %s\n", key.c_str(), cell(s).c_str(), cell(l).c_str(),
                    cell(ratio).c_str(), over ? "over" : "within");
    }
}

} // namespace

int main(int argc, char **argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTable();
    return 0;
}
