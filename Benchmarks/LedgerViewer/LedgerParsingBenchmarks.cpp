// Reading the largest replies the ledger viewer client keeps (1 MiB, the reply cap): a
// "list_investigations" reply of 500 rows and a "needs_attention" reply, both with texts in
// several scripts and emoji. Beside each, the bound: parsing the same bytes into JSONValue
// alone, which every reading includes.

#include "Overbrow/LedgerViewer/LedgerParsing.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <benchmark/benchmark.h>

#include <string>

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

namespace {

// Both the padding in envelope() and the size checks before the timed loops use this figure, so
// changing it moves them together. It must stay above the unpadded size of either reply, because
// padding can lengthen a reply but never shorten it.
constexpr std::size_t replyBytes = 1048576;

// Texts in Latin, Cyrillic, Greek, Arabic, Devanagari, CJK and Hangul, with emoji (a flag, a
// skin-tone and a joined family sequence), a tab and a zero-width space for the cleaner to do.
const char *const phrases[] = {
    "Checkout test fails after midnight \xF0\x9F\x95\x9B ",
    "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xD0\xBF\xD0\xB0\xD0\xB4\xD0\xB0\xD0\xB5\xD1\x82 ",
    "\xCE\xB4\xCE\xBF\xCE\xBA\xCE\xB9\xCE\xBC\xCE\xAE \xF0\x9F\x87\xAC\xF0\x9F\x87\xB7 ",
    "\xD8\xA7\xD8\xAE\xD8\xAA\xD8\xA8\xD8\xA7\xD8\xB1 \xD9\x81\xD8\xA7\xD8\xB4\xD9\x84 ",
    "\xE0\xA4\xAA\xE0\xA4\xB0\xE0\xA5\x80\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA3 ",
    "\xE6\xB5\x8B\xE8\xAF\x95\xE5\xA4\xB1\xE8\xB4\xA5\xE4\xBA\x86 "
    "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ",
    "\xED\x85\x8C\xEC\x8A\xA4\xED\x8A\xB8 \xEC\x8B\xA4\xED\x8C\xA8\t",
    "family \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xE2\x80\x8B",
};

// Appends whole phrases, so no UTF-8 sequence or joined emoji is cut; the result has at least
// `bytes` bytes and overshoots by less than one phrase. The seed picks the starting phrase: with
// eight phrases, seed 10 starts at index 2, the Greek one, and seeds eight apart give equal texts.
std::string mixedText(std::size_t bytes, std::size_t seed) {
    std::string out;
    for (std::size_t i = seed; out.size() < bytes; ++i)
        out += phrases[i % std::size(phrases)];
    return out;
}

// The remainders keep each field in range, with days from 1 to 28. For n = 61 the result is
// 2026-01-06T13:01:07.061Z. Stamps do not rise steadily with n: 27 falls on the 28th and 28 on the
// 1st.
std::string stamp(std::size_t n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "2026-01-%02zuT%02zu:%02zu:%02zu.%03zuZ", 1 + n % 28, n % 24,
                  n % 60, (n * 7) % 60, n % 1000);
    return buf;
}

// The reply envelope around the result, padded with one more member of the result to exactly
// the cap (the reader ignores keys it does not know).
std::string envelope(JSONValue result) {
    // Captures `result` by reference, so the same lambda gives the bare size first and the padded
    // text at the end.
    const auto text = [&] {
        return JSONValue::object({{"ok", true}, {"result", result}}).canonical();
    };
    // The 13 bytes that an empty padding member adds, its leading comma included; the comma is
    // there because both callers pass a non-empty object. A bare size of 1,000,000 would thus get
    // 48,563 fill characters, each one byte since 'x' needs no escaping.
    constexpr std::size_t member = sizeof(R"(,"padding":"")") - 1;
    const std::size_t bare = text().size();
    if (bare + member < replyBytes)
        result.objectValue()->set("padding", std::string(replyBytes - bare - member, 'x'));
    return text();
}

std::string listInvestigationsReply() {
    JSONArray rows;
    // The two mixed texts alone come to at least 500 x 1,770 = 885,000 bytes, which leaves room
    // under the cap for keys, stamps and padding. The row count is repeated in
    // BM_LedgerParsing_ListInvestigations and must change with it.
    for (std::size_t n = 0; n < 500; ++n)
        rows.push_back(JSONValue::object({
            {"id", "inv_" + std::to_string(n)},
            {"title", mixedText(120, n)},
            {"source", n % 3 ? JSONValue("ci") : JSONValue(nullptr)},
            {"status", "open"},
            {"severity", n % 2 ? "high" : "medium"},
            {"summary", mixedText(1650, n + 3)},
            {"createdAt", stamp(n)},
            {"updatedAt", stamp(n + 1)},
        }));
    return envelope(JSONValue::object({{"investigations", std::move(rows)}}));
}

std::string needsAttentionReply() {
    JSONArray decisions;
    JSONArray lessons;
    JSONObject flags;
    JSONObject packets;
    // Each pass adds at least 2,120 bytes of mixed text, about 720,800 over all 340, so more
    // passes or longer texts soon use up the room left for padding.
    for (std::size_t n = 0; n < 340; ++n) {
        // Also the key under which this decision's flags and packet are stored below, which ties
        // the three together; it differs on every pass, so no entry shares a key.
        const std::string id = "dec_" + std::to_string(n);
        decisions.push_back(JSONValue::object({
            {"id", id},
            {"summary", mixedText(300, n)},
            {"rationale", mixedText(900, n + 1)},
            {"status", "proposed"},
            {"investigationId", "inv_" + std::to_string(n)},
            {"createdAt", stamp(n)},
            {"updatedAt", stamp(n + 2)},
            {"patchDigest", "sha256:" + std::string(64, 'a')},
        }));
        lessons.push_back(JSONValue::object({
            {"id", "les_" + std::to_string(n)},
            {"summary", mixedText(300, n + 2)},
            {"conditions", JSONValue::array({mixedText(60, n), mixedText(60, n + 5)})},
            {"status", n % 2 ? "proposed" : "tested"},
            {"createdAt", stamp(n)},
            {"updatedAt", stamp(n + 3)},
        }));
        flags.set(id, JSONValue::array({JSONValue::object({
                          {"lessonId", "les_" + std::to_string(n)},
                          {"lessonSummary", mixedText(200, n + 4)},
                          {"lessonStatus", "verified"},
                          {"evidence", JSONValue::array({JSONValue::object(
                                           {{"artifactId", "rep_" + std::to_string(n)},
                                            {"note", mixedText(80, n)}})})},
                      })}));
        packets.set(id, JSONValue::object({
                            {"findingId", "fnd_" + std::to_string(n)},
                            {"findingTitle", mixedText(120, n + 6)},
                            {"changedFiles", JSONValue::array({"src/a.c", "src/b.c"})},
                            {"verification", JSONValue::object({{"verdict", "passed"},
                                                                {"claim", mixedText(100, n)}})},
                        }));
    }
    return envelope(JSONValue::object({{"proposedDecisions", std::move(decisions)},
                                       {"lessonsInFlight", std::move(lessons)},
                                       {"reviewFlagsByDecision", std::move(flags)},
                                       {"reviewByDecision", std::move(packets)}}));
}

// Built on the first call and kept, so repeated runs and both benchmarks of the pair work on
// identical bytes. The callers fetch it before their timed loop starts.
const std::string &investigationsBody() {
    static const std::string body = listInvestigationsReply();
    return body;
}

const std::string &needsBody() {
    static const std::string body = needsAttentionReply();
    return body;
}

void parseOnly(benchmark::State &state, const std::string &body) {
    if (body.size() != replyBytes)
        state.SkipWithError("the reply is not exactly 1 MiB");
    // An error raised before this point leaves the loop with no iterations, so a reply of the
    // wrong size is never timed.
    for (auto _ : state) {
        auto parsed = JSONValue::parseBytes(body);
        if (!parsed)
            state.SkipWithError("the reply does not parse");
        // Keeps the compiler from dropping a parse whose result is otherwise unused. The value is
        // also destroyed at the end of each pass, so freeing it is part of the time.
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()));
}

// `read` takes the envelope's result and returns something that tests false on failure. Envelope
// parsing and record reading are timed together, so the excess over parseOnly() on the same body
// is the cost of the reading itself.
template <typename Read>
void readReply(benchmark::State &state, const std::string &body, Read read) {
    // Converted once, ahead of the loop, so that the copy stays out of the measurement.
    const QByteArray bytes = QByteArray::fromStdString(body);
    if (body.size() != replyBytes)
        state.SkipWithError("the reply is not exactly 1 MiB");
    for (auto _ : state) {
        auto result = overbrow::LedgerParsing::parseEnvelope(bytes);
        if (!result) {
            state.SkipWithError("the envelope does not read");
            // Leaves before `*result` is read without a value.
            break;
        }
        auto records = read(*result);
        if (!records)
            state.SkipWithError("the result does not read");
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(body.size()));
}

void BM_JSONValueOnly_ListInvestigations(benchmark::State &state) {
    parseOnly(state, investigationsBody());
}

void BM_LedgerParsing_ListInvestigations(benchmark::State &state) {
    readReply(state, investigationsBody(), [](const JSONValue &result) {
        auto rows = overbrow::LedgerParsing::parseInvestigations(result);
        // A wrong row count becomes an error, so readReply() reports it instead of timing an
        // incomplete reading. The cast to decltype(rows) gives both returns one type, which the
        // lambda's deduced return type requires.
        if (rows && rows->size() != 500)
            return decltype(rows)(std::unexpected(overbrow::LedgerViewerError::invalid));
        return rows;
    });
}

void BM_JSONValueOnly_NeedsAttention(benchmark::State &state) {
    parseOnly(state, needsBody());
}

void BM_LedgerParsing_NeedsAttention(benchmark::State &state) {
    readReply(state, needsBody(), overbrow::LedgerParsing::parseNeedsAttention);
}

} // namespace

// No iteration count is fixed, so the library chooses one and may call a function several times
// while doing so. Each bound is registered just before the reading it is compared with.
BENCHMARK(BM_JSONValueOnly_ListInvestigations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerParsing_ListInvestigations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONValueOnly_NeedsAttention)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LedgerParsing_NeedsAttention)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
