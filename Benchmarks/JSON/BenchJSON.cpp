// Parsing and canonical printing of a hook-frame-sized and a large document, with RapidJSON's
// DOM parser on the same bytes as the reference.

#include "JSONDocuments.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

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

const std::string &document(int which) {
    return which == 0 ? smallDocument() : largeDocument();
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

// The tree is freed outside the timing: the cost of building it alone (large document only:
// pausing the timer costs more than parsing the small one). RapidJSON frees its
// pool in one go, so this is the closer comparison of the two parsers' work.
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

} // namespace

// Argument 0 is the hook frame, 1 the large document.
BENCHMARK(BM_Parse)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanonicalPrint)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJSONParse)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnly)->ArgName("large")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RapidJSONParseValidating)
    ->ArgName("large")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
