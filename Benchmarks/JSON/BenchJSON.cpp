// Parsing and canonical printing of a hook frame (2 KB) and of record documents of 4 MB and
// 20 MB, with RapidJSON on the same bytes as the peer: its DOM parser without checking UTF-8
// (its default, and the goal's bar; ours always checks), the same checking UTF-8 as ours does,
// and its Writer; simdjson's DOM is reported beside as the next bar. The *Vs* rows run ours and
// the peer by turns within each iteration and report the ratio of their times, `ratio` (peer
// time / our time: above 1 means ours is faster), so that the load of a shared machine falls on
// both alike; `ns_per_byte` shows whether our cost per byte stays level from 4 MB to 20 MB. The
// key rows show that reading an object costs time linear in its count of keys beyond ASCII.

#include "JSONDocuments.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

const std::string &smallDocument() {
    static const std::string text = benchdata::hookFrame();
    return text;
}

const std::string &largeDocument() {
    static const std::string text = benchdata::records(4 * 1024 * 1024);
    return text;
}

const std::string &hugeDocument() {
    static const std::string text = benchdata::records(20 * 1024 * 1024);
    return text;
}

// Argument 0 is the hook frame, 1 the 4 MB document, 2 the 20 MB one.
const std::string &document(int which) {
    return which == 0 ? smallDocument() : which == 1 ? largeDocument() : hugeDocument();
}

tarnwick::JSONValue parsedOrDie(const std::string &text) {
    auto value = tarnwick::JSONValue::parseBytes(text);
    if (!value) {
        std::fprintf(stderr, "benchmark document does not parse: %s\n",
                     value.error().reason.c_str());
        std::abort();
    }
    return std::move(*value);
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void reportRatio(benchmark::State &state, double ours, double peer, std::size_t bytes) {
    const double n = double(state.iterations());
    state.counters["ours_MBps"] = double(bytes) * n / ours / 1e6;
    state.counters["peer_MBps"] = double(bytes) * n / peer / 1e6;
    state.counters["ns_per_byte"] = ours / n / double(bytes) * 1e9;
    state.counters["ratio"] = peer / ours;
}

// Ours and a peer parser by turns; `peer` parses the text and fails the row when it cannot.
template <typename Peer> void parseByTurns(benchmark::State &state, Peer peer) {
    const std::string &text = document(int(state.range(0)));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        {
            auto value = tarnwick::JSONValue::parseBytes(text);
            benchmark::DoNotOptimize(value);
        }
        const auto b = Clock::now();
        if (!peer(text)) {
            state.SkipWithError("the peer did not parse the document");
            return;
        }
        const auto c = Clock::now();
        ours += seconds(a, b);
        theirs += seconds(b, c);
    }
    reportRatio(state, ours, theirs, text.size());
}

void BM_Parse(benchmark::State &state) {
    const std::string &text = document(int(state.range(0)));
    for (auto _ : state) {
        auto value = tarnwick::JSONValue::parseBytes(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_CanonicalPrint(benchmark::State &state) {
    const std::string &text = document(int(state.range(0)));
    const auto value = parsedOrDie(text);
    std::size_t printed = 0;
    for (auto _ : state) {
        auto out = value.canonical();
        printed = out.size();
        benchmark::DoNotOptimize(out);
    }
    // Measured against the bytes printed, which differ from the input only by escapes.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(printed));
    state.SetLabel(std::to_string(printed) + " bytes");
}

void BM_RapidJSONParse(benchmark::State &state) {
    const std::string &text = document(int(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document dom;
        dom.Parse(text.data(), text.size());
        if (dom.HasParseError())
            state.SkipWithError("RapidJSON did not parse the document");
        benchmark::DoNotOptimize(dom);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// RapidJSON's Writer over its own DOM of the same document: the peer of BM_CanonicalPrint.
void BM_RapidJSONWrite(benchmark::State &state) {
    const std::string &text = document(int(state.range(0)));
    rapidjson::Document dom;
    dom.Parse(text.data(), text.size());
    std::size_t printed = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        dom.Accept(writer);
        printed = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(printed));
    state.SetLabel(std::to_string(printed) + " bytes");
}

// The tree is freed outside the timing: the cost of building it alone (large document only:
// pausing the timer costs more than parsing the small one).
void BM_ParseOnly(benchmark::State &state) {
    const std::string &text = document(int(state.range(0)));
    for (auto _ : state) {
        auto value = tarnwick::JSONValue::parseBytes(text);
        benchmark::DoNotOptimize(value);
        state.PauseTiming();
        value = tarnwick::JSONValue();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// RapidJSON checking UTF-8 as our parser always does.
void BM_RapidJSONParseValidating(benchmark::State &state) {
    const std::string &text = document(int(state.range(0)));
    for (auto _ : state) {
        rapidjson::Document dom;
        dom.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
        if (dom.HasParseError())
            state.SkipWithError("RapidJSON did not parse the document");
        benchmark::DoNotOptimize(dom);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// Each document read and dropped, ours and RapidJSON's DOM by turns: its default, which does
// not check UTF-8 (the bar), and checking it as ours does.
void BM_ParseVsRapidJSON(benchmark::State &state) {
    parseByTurns(state, [](const std::string &text) {
        rapidjson::Document dom;
        dom.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(dom);
        return !dom.HasParseError();
    });
}

void BM_ParseVsRapidJSONValidating(benchmark::State &state) {
    parseByTurns(state, [](const std::string &text) {
        rapidjson::Document dom;
        dom.Parse<rapidjson::kParseValidateEncodingFlag>(text.data(), text.size());
        benchmark::DoNotOptimize(dom);
        return !dom.HasParseError();
    });
}

// simdjson's DOM (which checks UTF-8), reported beside as the next bar: its parser object is
// reused, as its users do, and its padded copy of the text is made outside the timing.
void BM_ParseVsSimdjson(benchmark::State &state) {
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(document(int(state.range(0))));
    parseByTurns(state, [&](const std::string &) {
        simdjson::dom::element root;
        const auto error = parser.parse(padded).get(root);
        benchmark::DoNotOptimize(root);
        return error == simdjson::SUCCESS;
    });
}

// The canonical text of the parsed document against RapidJSON's Writer over its own DOM of
// the same document, by turns.
void BM_PrintVsRapidJSON(benchmark::State &state) {
    const std::string &text = document(int(state.range(0)));
    const auto value = parsedOrDie(text);
    rapidjson::Document dom;
    dom.Parse(text.data(), text.size());
    double ours = 0, peer = 0;
    std::size_t printed = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        {
            auto out = value.canonical();
            printed = out.size();
            benchmark::DoNotOptimize(out);
        }
        const auto b = Clock::now();
        {
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
            dom.Accept(writer);
            benchmark::DoNotOptimize(buffer.GetString());
        }
        const auto c = Clock::now();
        ours += seconds(a, b);
        peer += seconds(b, c);
    }
    reportRatio(state, ours, peer, printed);
}

// One object of N distinct keys beyond ASCII (argument 1: decomposed, so each key needs
// normalising): the time per key stays flat from 10,000 to 100,000 keys.
void BM_ParseNonASCIIKeys(benchmark::State &state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string text = benchdata::objectWithKeys(count, state.range(1) != 0);
    for (auto _ : state) {
        auto value = tarnwick::JSONValue::parseBytes(text);
        if (!value || value->objectValue()->size() != count)
            state.SkipWithError("the object did not read whole");
        benchmark::DoNotOptimize(value);
    }
    // Seconds per key (printed with an SI prefix: 150n is 150 ns).
    state.counters["per_key"] =
        benchmark::Counter(double(state.iterations()) * double(count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

} // namespace

// Argument 0 is the hook frame, 1 the 4 MB document, 2 the 20 MB one.
BENCHMARK(BM_Parse)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanonicalPrint)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJSONParse)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJSONWrite)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnly)->ArgName("large")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJSONParseValidating)
    ->ArgName("large")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseVsRapidJSON)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseVsRapidJSONValidating)
    ->ArgName("size")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseVsSimdjson)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrintVsRapidJSON)->ArgName("size")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseNonASCIIKeys)
    ->ArgNames({"keys", "decomposed"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
