// Redaction throughput on mixed text and on text without secrets (it must grow linearly
// with the size), and deterministic Ed25519 signing against libsodium's.

#include "TarnwickProtocol/Handoff/Ed25519Deterministic.h"
#include "TarnwickProtocol/Handoff/HandoffSigner.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdint>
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

const std::vector<std::string> kSecretLines = {
    "export GITHUB_TOKEN=ghp_16C7e42F292c6912E7710c838347Ae178B4a\n",
    "curl -H 'Authorization: Bearer 9f8e7d6c5b4a39281706' https://api.example.com/v1\n",
    "db:\n  password: hunter2-Zq8\n",
    "git clone https://deploy:S3cr3tPw9@git.example.com/team/repo.git\n",
    "mysql -h db -u root -pS3cret! shop < dump.sql\n",
};

std::string makeText(std::size_t bytes, bool withSecrets) {
    std::string text;
    text.reserve(bytes + 256);
    std::size_t i = 0;
    while (text.size() < bytes) {
        if (withSecrets && i % 25 == 24)
            text += kSecretLines[(i / 25) % kSecretLines.size()];
        else
            text += kPlainLines[i % kPlainLines.size()];
        ++i;
    }
    text.resize(bytes);
    return text;
}

void BM_RedactMixed(benchmark::State &state) {
    const auto text = makeText(static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(tarnwick::SecretRedactor::redact(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RedactMixed)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_RedactWithoutSecrets(benchmark::State &state) {
    const auto text = makeText(static_cast<std::size_t>(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(tarnwick::SecretRedactor::redact(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RedactWithoutSecrets)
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

} // namespace

BENCHMARK_MAIN();
