// Redaction throughput on text without secrets and with a secret every 2 KB, at 100 KB, 1 MB
// and 10 MB (it must grow linearly with the size), each beside one PCRE2 pass over the same
// text timed in the same iterations; and deterministic Ed25519 signing against libsodium's.
// The texts are an agent's transcript in ASCII, and the same with lines of French and Chinese
// prose, accents in code and paths, and emoji among them.
//
// The PCRE2 pass is the least a pattern-based redactor does: one search for every match of a
// single pattern over the whole text, JIT-compiled, in UTF mode with invalid sequences
// allowed. The pattern is the redactor's assignment pattern (a key, optional quotes and an
// operator), the one its assignment step needs. "x_pcre2_pass" is the redaction's speed as a
// multiple of that pass's.
//
// At the end a table holds, for each text and size, the least processor time of this thread
// per byte of an iteration of redaction and of the PCRE2 pass (the figures that other work on
// a busy machine disturbs least: time spent waiting for a core is not counted), the
// redaction's speed as a multiple of the pass's, and the cost per byte at 10 MB as a multiple
// of that at 1 MB (1.0 is linear).

#include "TarnwickProtocol/Handoff/Ed25519Deterministic.h"
#include "TarnwickProtocol/Handoff/HandoffSigner.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

// Lines an agent transcript is made of: prose, code, commands, paths, JSON.
const std::vector<std::string> kPlainLines = {
    "Refactor the parser so that tokenize() hands its spans to scan() and lex().\n",
    "    for (const auto& entry : index) { total += entry.size(); }\n",
    "$ git status --short && make -j8 test 2>&1 | tail -n 20\n",
    "Reading /home/dev/src/project/Sources/Core/Parser.cpp (412 lines)\n",
    R"({"tool":"Edit","file":"src/main.rs","old":"let x = 1;","new":"let x = 2;"})"
    "\n",
    "The cache keeps the newest 64 entries; older ones are evicted in key order.\n",
    "def load(path: str) -> dict:\n    with open(path) as f:\n        return json.load(f)\n",
    "warning: unused variable `count` at line 88, column 12 [-Wunused-variable]\n",
    "Visit https://docs.example.com/guide?section=install&lang=en for the details.\n",
    "export PATH=$HOME/.local/bin:$PATH; cd build && cmake --build . --target all\n",
};

// The same transcript as agents print it for people who write in other languages: French and
// Chinese prose, accents in code and paths, emoji in build output, among the plain lines.
const std::vector<std::string> kNonASCIILines = {
    "Le cache garde les 64 entrées les plus récentes ; les autres sont évincées.\n",
    "    for (const auto& entry : index) { total += entry.size(); }\n",
    "// 解析器把标记交给扫描器，再由扫描器交给词法分析器处理。\n",
    "$ git status --short && make -j8 test 2>&1 | tail -n 20\n",
    "✅ Compilation réussie en 12,4 s — 0 erreur, 3 avertissements 🎉\n",
    "INFO 2024-05-01T10:22:31Z 用户 élodie a ouvert /srv/données/rapport-été.csv\n",
    "Reading /home/dev/src/project/Sources/Core/Parser.cpp (412 lines)\n",
    "    let café = \"naïve résumé\"; // déjà vu 👀\n",
    "warning: unused variable `count` at line 88, column 12 [-Wunused-variable]\n",
    "测试通过：共 128 项，耗时 3.2 秒。下一步：运行基准测试 🚀\n",
};

const std::vector<std::string> kSecretLines = {
    "export GITHUB_TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a\n",
    "curl -H 'Authorization: Bearer 9f8e7d6c5b4a39281706' https://api.example.com/v1\n",
    "db:\n  password: hunter2-Zq8\n",
    "git clone https://deploy:S3cr3tPw9@git.example.com/team/repo.git\n",
    "mysql -h db -u root -pS3cret! shop < dump.sql\n",
};

std::string makeText(std::size_t bytes, bool withSecrets,
                     const std::vector<std::string> &lines = kPlainLines) {
    std::string text;
    text.reserve(bytes + 256);
    std::size_t i = 0, secrets = 0;
    while (text.size() < bytes) {
        if (withSecrets && text.size() >= 2048 * (secrets + 1))
            text += kSecretLines[secrets++ % kSecretLines.size()];
        else
            text += lines[i++ % lines.size()];
    }
    // Cut at a line's end, so that no character is split.
    text.resize(text.rfind('\n', bytes) + 1);
    return text;
}

class PCRE2Pass {
public:
    PCRE2Pass() {
        static constexpr std::string_view pattern =
            R"re((?<![A-Za-z0-9_.])((?:\\{0,3}["'])?)([A-Za-z_][A-Za-z0-9_.\-]{0,127}+)((?:\\{0,3}["'])?)([ \t]{0,8}(?:===|!==|==|!=|=>|:=|\?\?=|\|\|=|\+=|=|:(?![:/]))[ \t]{0,8}))re";
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset,
                              nullptr);
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~PCRE2Pass() {
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    PCRE2Pass(const PCRE2Pass &) = delete;
    PCRE2Pass &operator=(const PCRE2Pass &) = delete;

    // Every match over the whole text; the count keeps the work from being optimised away.
    std::size_t run(const std::string &text) const {
        std::size_t matches = 0, at = 0;
        const auto *subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        while (at <= text.size() &&
               pcre2_match(code_, subject, text.size(), at, 0, data_, nullptr) >= 0) {
            const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(data_);
            ++matches;
            at = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
        return matches;
    }

private:
    pcre2_code *code_ = nullptr;
    pcre2_match_data *data_ = nullptr;
};

// The least nanoseconds per byte of one iteration, per text and size.
struct Least {
    double redaction = 1e300, pass = 1e300;
};
std::map<std::string, std::map<std::size_t, Least>> &leastTimes() {
    static std::map<std::string, std::map<std::size_t, Least>> times;
    return times;
}

// The processor time this thread has used.
std::chrono::nanoseconds threadTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Times redaction and the PCRE2 pass in turn in every iteration, so that both see the same
// load on the machine.
void redactBesidePCRE2(benchmark::State &state, const std::string &textName, bool withSecrets,
                       const std::vector<std::string> &lines = kPlainLines) {
    using Clock = std::chrono::steady_clock;
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto text = makeText(size, withSecrets, lines);
    const PCRE2Pass pass;
    Clock::duration redacting{}, passing{};
    Least &least = leastTimes()[textName][size];
    const auto perByte = [&](std::chrono::nanoseconds d) {
        return std::chrono::duration<double, std::nano>(d).count() /
               static_cast<double>(text.size());
    };
    for (auto _ : state) {
        const auto c0 = threadTime();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(tarnwick::SecretRedactor::redact(text));
        const auto t1 = Clock::now();
        const auto c1 = threadTime();
        state.PauseTiming();
        const auto c2 = threadTime();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(pass.run(text));
        const auto t3 = Clock::now();
        const auto c3 = threadTime();
        passing += t3 - t2;
        state.ResumeTiming();
        redacting += t1 - t0;
        least.redaction = std::min(least.redaction, perByte(c1 - c0));
        least.pass = std::min(least.pass, perByte(c3 - c2));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    const double seconds = std::chrono::duration<double>(passing).count();
    state.counters["pcre2_pass_MB/s"] =
        static_cast<double>(state.iterations() * text.size()) / seconds / (1 << 20);
    state.counters["x_pcre2_pass"] = std::chrono::duration<double>(passing).count() /
                                     std::chrono::duration<double>(redacting).count();
}

void BM_RedactWithSecretEvery2KB(benchmark::State &state) {
    redactBesidePCRE2(state, "ASCII, a secret every 2 KB", true);
}
BENCHMARK(BM_RedactWithSecretEvery2KB)
    ->Arg(100 * 1024)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond);

void BM_RedactWithoutSecrets(benchmark::State &state) {
    redactBesidePCRE2(state, "ASCII, no secrets", false);
}
BENCHMARK(BM_RedactWithoutSecrets)
    ->Arg(100 * 1024)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond);

void BM_RedactNonASCIIWithSecretEvery2KB(benchmark::State &state) {
    redactBesidePCRE2(state, "non-ASCII lines, a secret every 2 KB", true, kNonASCIILines);
}
BENCHMARK(BM_RedactNonASCIIWithSecretEvery2KB)
    ->Arg(100 * 1024)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond);

void BM_RedactNonASCIIWithoutSecrets(benchmark::State &state) {
    redactBesidePCRE2(state, "non-ASCII lines, no secrets", false, kNonASCIILines);
}
BENCHMARK(BM_RedactNonASCIIWithoutSecrets)
    ->Arg(100 * 1024)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond);

// A packet-sized message (about 4 KiB of canonical JSON).
const std::string kMessage = makeText(4096, false);
const std::string kSeed(32, '\x2a');

void BM_SignDeterministic(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tarnwick::DeterministicEd25519::signature(kSeed, kMessage));
}
BENCHMARK(BM_SignDeterministic)->Unit(benchmark::kMicrosecond);

void BM_SignLibsodium(benchmark::State &state) {
    if (sodium_init() < 0)
        state.SkipWithError("libsodium did not start");
    unsigned char pk[32], sk[64], sig[64];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char *>(kSeed.data()));
    for (auto _ : state) {
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(kMessage.data()),
                             kMessage.size(), sk);
        benchmark::DoNotOptimize(sig);
    }
}
BENCHMARK(BM_SignLibsodium)->Unit(benchmark::kMicrosecond);

// The whole signing of a packet: public key, signing bytes and signature.
void BM_SignPacketDeterministic(benchmark::State &state) {
    const auto signer = *tarnwick::HandoffSigner::fromSeed(kSeed);
    tarnwick::HandoffPacket packet;
    packet.task = kMessage;
    for (auto _ : state)
        benchmark::DoNotOptimize(signer.signDeterministic(packet));
}
BENCHMARK(BM_SignPacketDeterministic)->Unit(benchmark::kMicrosecond);

void printLeastTimes() {
    if (leastTimes().empty())
        return;
    std::printf("\n%-38s %9s %12s %12s %9s %11s\n", "text", "size", "redact ns/B", "pcre2 ns/B",
                "x_pcre2", "10MB/1MB");
    for (const auto &[name, sizes] : leastTimes()) {
        const auto one = sizes.find(std::size_t{1} << 20);
        const auto ten = sizes.find(std::size_t{10} << 20);
        for (const auto &[size, least] : sizes) {
            std::printf("%-38s %8zuK %12.2f %12.2f %9.2f", name.c_str(), size >> 10,
                        least.redaction, least.pass, least.pass / least.redaction);
            if (size == (std::size_t{10} << 20) && one != sizes.end() && ten != sizes.end())
                std::printf(" %11.2f", ten->second.redaction / one->second.redaction);
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printLeastTimes();
    return 0;
}
