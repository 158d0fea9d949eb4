// What redaction costs on texts built to make it slow: runs of one construct that each step
// looks for (key armour, base64, escapes, markup, options, assignments, URLs) and JSON built
// for the walk (colliding keys, JSON text nested in strings). Each shape is taken through
// `redact`, `redactSecrets` (the hook protocol's one-line text) and `redactJSON` at 128 KiB
// and at 1 MiB (a hook frame reaches 1 MiB), both timed in the same run. Printed beside the
// bounds the redactor keeps: at most 1000 ns per byte at either size, and the 1 MiB figure per
// byte within 1.5 times the 128 KiB one, so that the cost grows linearly with the text.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

constexpr double boundNanosecondsPerByte = 1000;
constexpr double boundGrowth = 1.5;
constexpr std::size_t smallSize = 128 * 1024;
constexpr std::size_t largeSize = 1024 * 1024;

std::string repeated(std::string_view unit, std::size_t size) {
    std::string text;
    text.reserve(size + unit.size());
    while (text.size() < size)
        text += unit;
    text.resize(size);
    return text;
}

// A JSON object of members made by `member(i)`, about `size` bytes long.
std::string objectOf(std::size_t size, const std::function<std::string(std::size_t)> &member) {
    std::string text = "{";
    for (std::size_t i = 0; text.size() < size; ++i) {
        if (i)
            text += ',';
        text += member(i);
    }
    return text + "}";
}

// JSON text held as a string in JSON text, level after level, around a plain payload.
std::string nestedJSONText(std::size_t size) {
    std::string inner = "{\"a\":\"" + std::string(size / 2, 'x') + "\"}";
    for (int level = 0; level < 40 && inner.size() < size; ++level)
        inner = JSONValue(JSONObject{{"a", JSONValue(inner)}}).canonical();
    return inner;
}

struct Shape {
    const char *name;
    std::function<std::string(std::size_t)> make;
};

const std::vector<Shape> &shapes() {
    static const std::vector<Shape> all = {
        // "-----BEGIN" in base64, one run.
        {"Base64Begin", [](std::size_t n) { return repeated("LS0tLS1CRUdJTi", n); }},
        // base64 of a key dump whose header lies deep in the run.
        {"Base64OfKeyDump",
         [](std::size_t n) {
             const std::string dump =
                 repeated("Bag Attributes: x\n", n / 2) +
                 "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC"
                 "\n-----END PRIVATE KEY-----\n";
             return crypto::base64Encode(dump).substr(0, n);
         }},
        {"Base64Words", [](std::size_t n) { return repeated("cGFzc3dvcmQ9aHVudGVyMg ", n); }},
        // Runs that decode to text without a secret, each read as text of its own.
        {"Base64OfPlainWords",
         [](std::size_t n) { return repeated(crypto::base64Encode("plain words.") + " ", n); }},
        {"WrappedBase64Begin",
         [](std::size_t n) {
             std::string line = repeated("LS0tLS1CRUdJTi", 76);
             return repeated(line + "\n", n);
         }},
        {"Base64OfBase64",
         [](std::size_t n) {
             return crypto::base64Encode(crypto::base64Encode(repeated("note: plain text ", n)))
                 .substr(0, n);
         }},
        {"PemHeaders",
         [](std::size_t n) { return repeated("-----BEGIN RSA PRIVATE KEY-----\n", n); }},
        {"PemHeadersWithBodies",
         [](std::size_t n) {
             return repeated("-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n", n);
         }},
        {"Ssh2Headers",
         [](std::size_t n) { return repeated("---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n", n); }},
        {"PuttyPrivateLines", [](std::size_t n) { return repeated("Private-Lines: 9\n", n); }},
        {"JwkMembers", [](std::size_t n) { return repeated("{\"kty\":\"RSA\",\"d\":\"", n); }},
        {"TokenPrefixes",
         [](std::size_t n) {
             return repeated(" ghp_ sk- AKIA eyJ xoxb- glpat- dckr_pat_ hvs. AGE-SECRET-KEY-1 ", n);
         }},
        {"Assignments", [](std::size_t n) { return repeated("password=", n); }},
        {"Colons", [](std::size_t n) { return repeated("token:", n); }},
        {"Quotes", [](std::size_t n) { return repeated("\"a\":", n); }},
        {"Backslashes", [](std::size_t n) { return repeated("\\", n); }},
        {"UnicodeEscapes", [](std::size_t n) { return repeated("\\u0070", n); }},
        {"PercentEscapes", [](std::size_t n) { return repeated("%253D", n); }},
        {"EscapedJSON", [](std::size_t n) { return repeated("{\\\"password\\\":\\\"", n); }},
        {"UrlEncodedKeyHeaders",
         [](std::size_t n) { return repeated("-----BEGIN%20PRIVATE%20KEY-----%0A", n); }},
        {"HtmlEntities", [](std::size_t n) { return repeated("&amp;#10;", n); }},
        {"Markup", [](std::size_t n) { return repeated("<password><a b=\"", n); }},
        {"ClientOptions", [](std::size_t n) { return "mongosh" + repeated(" -p", n); }},
        {"SecretOptions", [](std::size_t n) { return repeated("--password ", n); }},
        {"Schemes", [](std::size_t n) { return repeated("https:\\/\\/a:", n); }},
        {"Authorization", [](std::size_t n) { return repeated("Authorization: Bearer ", n); }},
        {"LineBreaks", [](std::size_t n) { return repeated("a\n", n); }},
        {"CollidingKeys",
         [](std::size_t n) {
             return objectOf(n, [](std::size_t i) {
                 return "\"ghp_aaaa" + std::to_string(100000 + i) + "\":1";
             });
         }},
        {"NamedValues",
         [](std::size_t n) {
             return objectOf(n, [](std::size_t i) {
                 return "\"k" + std::to_string(i) + "\":{\"name\":\"password\",\"value\":\"v\"}";
             });
         }},
        {"NestedJSONText", nestedJSONText},
    };
    return all;
}

using Road = std::function<void(const std::string &text, const JSONValue &value)>;

double secondsOf(const Road &road, const std::string &text, const JSONValue &value) {
    const auto start = std::chrono::steady_clock::now();
    road(text, value);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The JSON the walk is given: the text itself when it is JSON, else an object holding it.
JSONValue jsonFor(const std::string &text) {
    if (auto parsed = JSONValue::parse(text))
        return *parsed;
    return JSONValue(JSONObject{{"command", JSONValue(text)}});
}

void measure(benchmark::State &state, const Shape &shape, const Road &road) {
    const std::string small = shape.make(smallSize);
    const std::string large = shape.make(largeSize);
    const JSONValue smallValue = jsonFor(small);
    const JSONValue largeValue = jsonFor(large);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        smallSeconds += secondsOf(road, small, smallValue);
        largeSeconds += secondsOf(road, large, largeValue);
    }
    const auto rounds = static_cast<double>(state.iterations());
    const double smallPerByte = smallSeconds * 1e9 / rounds / static_cast<double>(small.size());
    const double largePerByte = largeSeconds * 1e9 / rounds / static_cast<double>(large.size());
    state.counters["ns_per_byte_128k"] = smallPerByte;
    state.counters["ns_per_byte_1m"] = largePerByte;
    state.counters["bound_ns_per_byte"] = boundNanosecondsPerByte;
    state.counters["growth"] = largePerByte / smallPerByte;
    state.counters["bound_growth"] = boundGrowth;
}

const int registered = [] {
    const std::pair<const char *, Road> roads[] = {
        {"redact",
         [](const std::string &text, const JSONValue &) {
             benchmark::DoNotOptimize(SecretRedactor::redact(text));
         }},
        {"redactSecrets", [](const std::string &text,
                             const JSONValue &) { benchmark::DoNotOptimize(redactSecrets(text)); }},
        {"redactJSON",
         [](const std::string &, const JSONValue &value) {
             benchmark::DoNotOptimize(SecretRedactor::redactJSON(value));
         }},
    };
    for (const auto &shape : shapes())
        for (const auto &[roadName, road] : roads)
            benchmark::RegisterBenchmark(
                (std::string("BM_Hostile/") + shape.name + "/" + roadName).c_str(),
                [&shape, road = road](benchmark::State &state) { measure(state, shape, road); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.2);
    return 0;
}();

} // namespace

BENCHMARK_MAIN();
