/*
 * Assembles JSON text by plain string appending, with commas, quotes and braces placed by hand.
 * The appendWords, appendNumber and appendRecord helpers add fragments to the caller's string,
 * while hookFrame and records supply the outer structure and close it. Both pass one generator,
 * seeded with a constant, by reference through the helpers, so adding, removing or reordering a
 * draw changes the text that follows it. objectWithKeys draws nothing and computes its keys from
 * the loop index.
 */
#include "JSONDocuments.h"

#include <cstdint>
#include <cstdio>

namespace benchdata {

namespace {

// A small linear congruential generator: portable and the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // Keeps the top 31 bits, so results run from 0 to 2147483647; the low bits of a generator
        // modulo a power of two repeat with short periods.
        return std::uint32_t(state_ >> 33);
    }
    // Gives 0 to n - 1; n must not be zero, since it is the divisor.
    std::uint32_t below(std::uint32_t n) { return next() % n; }

private:
    std::uint64_t state_;
};

// Entries are already JSON string content, because appendWords copies them unescaped: a new one
// holding a quote, backslash or control character must carry its JSON escape here.
const char *const kWords[] = {
    "agent",
    "task",
    "finding",
    "decision",
    "review",
    "merge",
    "branch",
    "deploy",
    "ledger",
    "policy",
    "risk",
    "handoff",
    "notch",
    "panel",
    "cache",
    "retry",
    "café",
    "naïve",
    "größe",
    "résumé",
    "日本語",
    "測試",
    "данные",
    "δοκιμή",
    "😀",
    "🚀",
    "👩‍💻",
    "\\\"quoted\\\"",
    "tab\\there",
    "line\\nbreak",
    "back\\\\slash",
    "ctl\\u0001",
    "slash/path",
    "\\u00e9scape",
    "\\ud83d\\ude80",
};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Writes both quotes itself, so callers stop right after the colon or comma.
void appendWords(std::string &out, Random &random, int count) {
    out += '"';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += kWords[random.below(kWordCount)];
    }
    out += '"';
}

// Keys of the records' label objects: half of them beyond ASCII, one of those written with
// an escape. (Keys that need normalising are timed on their own, by the key rows.)
const char *const kLabelKeys[] = {
    "team", "owner", "area", "größe", "naïve", "日本語", "данные", "δοκιμή", "caf\\u00e9", "ключ",
};
constexpr std::size_t kLabelKeyCount = sizeof(kLabelKeys) / sizeof(kLabelKeys[0]);

// Needs a finite x, as "nan" and "inf" are not JSON. Six significant digits keep 999.999 whole,
// and 5.0 comes out as "5".
void appendNumber(std::string &out, double x) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.6g", x);
    out += buffer;
}

void appendRecord(std::string &out, Random &random, std::uint32_t index) {
    char id[48];
    std::snprintf(id, sizeof id, "\"rec_%08x%04x\"", index, random.below(65536));
    out += "{\"id\":";
    out += id;
    out += ",\"kind\":";
    out += random.below(2) ? "\"task\"" : "\"finding\"";
    out += ",\"title\":";
    appendWords(out, random, 3 + int(random.below(6)));
    out += ",\"body\":";
    appendWords(out, random, 10 + int(random.below(30)));
    out += ",\"priority\":";
    out += std::to_string(random.below(5));
    out += ",\"score\":";
    appendNumber(out, random.below(1000000) / 1000.0);
    out += ",\"createdAt\":\"2025-03-";
    // 10 plus 0 to 17 gives days 10 to 27, so the date needs no zero padding.
    out += std::to_string(10 + random.below(18));
    out += "T14:07:09.120Z\",\"done\":";
    out += random.below(2) ? "true" : "false";
    out += ",\"assignee\":";
    if (random.below(3) == 0)
        out += "null";
    else
        appendWords(out, random, 1);
    out += ",\"tags\":[";
    const int tags = int(random.below(5));
    for (int t = 0; t < tags; ++t) {
        if (t)
            out += ',';
        appendWords(out, random, 1);
    }
    out += "],\"labels\":{";
    // Takes neighbouring keys from a random start, wrapping at the end: start 9 with three labels
    // uses 9, 0 and 1. At most three from ten keys means none repeats within an object.
    const std::uint32_t firstLabel = random.below(kLabelKeyCount);
    const int labels = 1 + int(random.below(3));
    for (int l = 0; l < labels; ++l) {
        if (l)
            out += ',';
        out += '"';
        out += kLabelKeys[(firstLabel + std::uint32_t(l)) % kLabelKeyCount];
        out += "\":";
        appendWords(out, random, 1);
    }
    out += "},\"counts\":[";
    for (int c = 0; c < 4; ++c) {
        if (c)
            out += ',';
        out += std::to_string(std::int64_t(random.next()) - 2147483648LL);
    }
    out += "]}";
}

} // namespace

std::string hookFrame() {
    std::string out =
        R"({"hook_event_name":"PreToolUse","session_id":"0f4c2a9e-1b7d-4c58-9a3e-6d2f8b1c7e45",)"
        R"("transcript_path":"/home/dev/.claude/projects/-home-dev-src-overbrow/0f4c2a9e.jsonl",)"
        R"("cwd":"/home/dev/src/overbrow","permission_mode":"default","tool_name":"Bash",)"
        R"("tool_input":{"command":"cd /home/dev/src/overbrow && git status --porcelain && )"
        R"(grep -rn \"TODO\" Sources | head -50","description":"Show changed files and open )"
        R"(TODO notes","timeout":120000,"run_in_background":false},)";
    Random random(2);
    out += R"("context":{"recent_messages":[)";
    for (int i = 0; i < 6; ++i) {
        if (i)
            out += ',';
        out += R"({"role":")";
        out += i % 2 ? "assistant" : "user";
        out += R"(","text":)";
        appendWords(out, random, 24);
        out += R"(,"tokens":)";
        out += std::to_string(100 + random.below(900));
        out += '}';
    }
    out += R"(],"env":{"TERM":"xterm-256color","LANG":"en_US.UTF-8","SHELL":"/bin/bash"},)";
    // The three closing braces end budget, context and the frame itself.
    out += R"("budget":{"remaining":0.8125,"limit":200000,"used":37500}}})";
    return out;
}

std::string records(std::size_t bytes) {
    Random random(7);
    std::string out =
        R"({"workspace":{"id":"ws_bench","name":"Benchmark – “records”"},"records":[)";
    out.reserve(bytes + 1024);
    // Size is tested before each record, so the text ends somewhat past `bytes`; a value below the
    // opening's length leaves the array empty.
    for (std::uint32_t i = 0; out.size() < bytes; ++i) {
        if (i)
            out += ',';
        appendRecord(out, random, i);
    }
    out += R"(],"complete":true})";
    return out;
}

} // namespace benchdata

namespace benchdata {

std::string objectWithKeys(std::size_t count, bool decomposed) {
    std::string out = "{";
    out.reserve(count * 24);
    char key[64];
    // Since 7919 is prime, i * 7919 modulo count reaches each number once unless count is a
    // multiple of 7919: for 10,000 the keys start 0, 7919, 5838. A count of zero skips the loop,
    // and the division with it, and yields "{}".
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out += ',';
        // Distinct keys beyond ASCII, in no particular order; decomposed ones need
        // normalising, composed ones only checking.
        std::snprintf(key, sizeof key,
                      decomposed ? "\"cle\xcc\x81_%zu\":%zu" : "\"cl\xc3\xa9_%zu\":%zu",
                      (i * 7919) % count, i);
        out += key;
    }
    out += '}';
    return out;
}

} // namespace benchdata
