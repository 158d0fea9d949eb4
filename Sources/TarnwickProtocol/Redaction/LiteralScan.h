#pragma once

// Fast literal searches for the redactor's gates and pattern anchors. Each answers exactly
// what its Unicode-aware counterpart (a lower-cased copy, a case-insensitive pattern) would
// answer, and says when it cannot: only a few characters outside ASCII fold or lower-case onto
// ASCII letters, and a text that holds none of them can be compared byte by byte.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tarnwick::redaction {

inline char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first position at or after `from` where `needle` (ASCII, lower case) stands in the text,
// ASCII letters compared without case, for a series of searches with growing `from` over one
// text: what each search has seen ahead is kept for the next, so that the series reads the
// text once. npos when it does not stand there.
class CaselessFinder {
public:
    static constexpr std::size_t npos = std::string_view::npos;
    CaselessFinder(std::string_view text, std::string_view needle);
    std::size_t find(std::size_t from);

private:
    std::size_t seek(char c, std::size_t start) const;
    std::string_view text_, needle_;
    std::size_t pick_ = 0;
    char lower_ = 0, upper_ = 0;
    std::size_t nextLower_ = npos, nextUpper_ = npos;
    bool haveLower_ = false, haveUpper_ = false;
};

// Sixteen bytes at a time, with GCC's vector extensions (SSE2 on x86-64, the like elsewhere).
using Bytes16 = unsigned char __attribute__((vector_size(16)));

inline Bytes16 load16(const void *p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One bit per byte of a comparison's result (0 or 0xFF), the first byte in the lowest bit.
inline unsigned bitsOf(Bytes16 v) {
#if defined(__SSE2__)
    using Signed16 = char __attribute__((vector_size(16)));
    return static_cast<unsigned>(__builtin_ia32_pmovmskb128(std::bit_cast<Signed16>(v)));
#else
    std::uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    const auto gather = [](std::uint64_t h) {
        return static_cast<unsigned>(((h & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
    };
    return gather(halves[0]) | gather(halves[1]) << 8;
#endif
}

// Whether the sweeps that have a thirty-two-byte form may take it; tests turn it off to hold
// that form against the sixteen-byte one.
inline bool &wideSweepsAllowed() {
    static bool allowed = true;
    return allowed;
}

// Thirty-two bytes at a time where the processor has AVX2 and the build does not assume it:
// the sweeps that take most of a pass over plain text have such a form beside their own.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__)
#define TARNWICK_WIDE_SWEEPS 1
using Bytes32 = unsigned char __attribute__((vector_size(32)));
using Signed32 = char __attribute__((vector_size(32)));
inline bool hasAVX2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has && wideSweepsAllowed();
}
#endif

// Whether `needle` (ASCII, lower case) stands at `at`, ASCII letters compared without case.
inline bool startsCaseless(std::string_view text, std::size_t at, std::string_view needle) {
    if (at > text.size() || needle.size() > text.size() - at)
        return false;
    for (std::size_t k = 0; k < needle.size(); ++k)
        if (asciiLower(text[at + k]) != needle[k])
            return false;
    return true;
}

// The first position at or after `from` of `needle`, compared byte for byte; npos when none.
std::size_t findBytes(std::string_view text, std::string_view needle, std::size_t from = 0);

// The positions of the hyphens that begin a user or cookie option of a client program: "-u",
// "-b", "--u…", "--p…", "--c…", in order.
std::vector<std::size_t> userAndCookieOptions(std::string_view text);

// The first byte at or after `from` that is not ASCII; npos when there is none.
std::size_t firstNonASCII(std::string_view text, std::size_t from);
// Whether every byte of the text is ASCII.
bool isASCIIText(std::string_view text);

// Whether case-insensitive matching may see an ASCII letter where the text has another
// character: the Kelvin sign (k) and the long s (s).
bool foldsOntoASCII(std::string_view text);
// Whether lower-casing the text may give an ASCII letter from another character: the capital I
// with dot above (i) and the Kelvin sign (k).
bool lowersOntoASCII(std::string_view text);

// The words that the redactor's gates look for in the lower-cased text, all found in one sweep.
enum class GateWord : std::uint8_t {
    curl,
    wget,
    http,
    machine, // "machine " with its space
    login,   // "login " with its space
    key,
    token,
    cookie,
    count
};

constexpr std::uint32_t gateWords(std::initializer_list<GateWord> words) {
    std::uint32_t mask = 0;
    for (const auto w : words)
        mask |= 1u << static_cast<unsigned>(w);
    return mask;
}

class LowerGates {
public:
    // Whether each of the words (a mask of gateWords) occurs in the lower-cased copy of the
    // text; the others read as absent.
    LowerGates(std::string_view text, std::uint32_t words);
    bool contains(GateWord word) const { return (found_ >> static_cast<unsigned>(word)) & 1u; }

private:
    std::uint32_t found_ = 0;
};

} // namespace tarnwick::redaction
