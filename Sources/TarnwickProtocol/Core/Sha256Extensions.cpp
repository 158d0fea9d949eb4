/*
 * Computes SHA-256 with the x86 SHA instructions. The hash function runs the whole 64-byte blocks
 * through the compression loop straight from the caller's memory, then pads the remainder in a
 * local buffer and runs that through the same loop. The eight state words carry the result from
 * the first call to the second, so the order matters. The processor check is separate and is not
 * repeated while hashing.
 */
#include "TarnwickProtocol/Core/Sha256Extensions.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TARNWICK_SHA_EXTENSIONS 1
#endif

namespace tarnwick::crypto {

#ifdef TARNWICK_SHA_EXTENSIONS

namespace {

// The 16-byte alignment is required: the rounds read this table with the aligned load, which
// faults on other addresses.
alignas(16) constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The target attribute enables these instructions for this function alone, so the rest of the file
// still runs on processors without them. With zero blocks the state is only repacked and comes
// back unchanged.
__attribute__((target("sha,sse4.1,ssse3"))) void
compress(std::uint32_t state[8], const unsigned char *data, std::size_t blocks) {
    // Each word of a block is big-endian.
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions keep the state as (A, B, E, F) and (C, D, G, H).
    __m128i cdab =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state)), 0xB1);
    __m128i efgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        // The message schedule, four words at a time, in a ring of the last four groups.
        __m128i words[4];
        for (int group = 0; group < 16; ++group) {
            __m128i w;
            if (group < 4) {
                w = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * group)),
                    byteOrder);
            } else {
                // W[t] = W[t-16] + s0(W[t-15]) + W[t-7] + s1(W[t-2]). For group 4 this step takes
                // W0 to W3 and s0 of W1 to W4, the next adds W9 to W12, and the last adds s1 of
                // W14 to W17, of which W16 and W17 are made within the instruction.
                w = _mm_sha256msg1_epu32(words[group & 3], words[(group + 1) & 3]);
                w = _mm_add_epi32(
                    w, _mm_alignr_epi8(words[(group + 3) & 3], words[(group + 2) & 3], 4));
                w = _mm_sha256msg2_epu32(w, words[(group + 3) & 3]);
            }
            // Overwrites the oldest group, so it must follow the schedule step that reads it.
            words[group & 3] = w;
            __m128i message = _mm_add_epi32(
                w, _mm_load_si128(reinterpret_cast<const __m128i *>(roundConstants + 4 * group)));
            // Two rounds, using the low two words of the message. The result is the new ABEF,
            // while the old ABEF becomes the new CDGH, so the two variables trade roles here and
            // trade back in the second call.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the packing, so that the state is again A to H in memory order.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

} // namespace

bool haveSha256Extensions() {
    // Worked out on the first call and kept.
    static const bool available = [] {
        unsigned a, b, c, d;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        const bool sse = (c & bit_SSSE3) && (c & bit_SSE4_1);
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        return sse && (b & bit_SHA);
    }();
    return available;
}

std::array<std::uint8_t, 32> sha256WithExtensions(std::string_view data) {
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    const std::size_t whole = data.size() / 64;
    compress(state, bytes, whole);

    // The rest, the 0x80 that ends the message, zeros, and the length in bits (big-endian),
    // in one block or two.
    unsigned char tail[128] = {};
    const std::size_t rest = data.size() - whole * 64;
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (rest > 0)
        std::memcpy(tail, bytes + whole * 64, rest);
    tail[rest] = 0x80;
    // The marker and length need nine bytes: a rest of 55 fills one block exactly, 56 needs a
    // second.
    const std::size_t tailBlocks = rest + 1 + 8 > 64 ? 2 : 1;
    const std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailBlocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compress(state, tail, tailBlocks);

    std::array<std::uint8_t, 32> out{};
    // Shifts write each word big-endian whatever the host's byte order.
    for (int i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<std::uint8_t>(state[i] >> 24);
        out[4 * i + 1] = static_cast<std::uint8_t>(state[i] >> 16);
        out[4 * i + 2] = static_cast<std::uint8_t>(state[i] >> 8);
        out[4 * i + 3] = static_cast<std::uint8_t>(state[i]);
    }
    return out;
}

#else

bool haveSha256Extensions() {
    return false;
}

// The zeros are a placeholder, not a digest.
std::array<std::uint8_t, 32> sha256WithExtensions(std::string_view) {
    return {};
}

#endif

} // namespace tarnwick::crypto
