#pragma once

// Eight bytes at a time: finding the bytes that end a plain run of JSON string text. Shared
// by the reader (which also stops at bytes beyond ASCII, to check their UTF-8) and the
// printer (which stops only where an escape is due).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::bytescan {

inline std::uint64_t load8(const unsigned char *p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

inline std::uint64_t zeroByte(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}

// The high bit of each quotation mark, backslash or control character. Only the lowest flag
// is sure to be right (a borrow can flag a byte above it), which is all a scan needs.
inline std::uint64_t escapeBytes(std::uint64_t v) {
    return zeroByte(v ^ (kOnes * '"')) | zeroByte(v ^ (kOnes * '\\')) |
           ((v - kOnes * 0x20) & ~v & kHighs);
}

// As escapeBytes, and every byte beyond ASCII.
inline std::uint64_t specialBytes(std::uint64_t v) {
    return escapeBytes(v) | (v & kHighs);
}

#if defined(__SSE2__)
// Sixteen bytes at a time: bit j set when byte j of the block is a quotation mark, a backslash
// or a control character.
inline unsigned escapeMask(__m128i x) {
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    const __m128i found = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))),
        _mm_cmpeq_epi8(_mm_max_epu8(x, lastControl), lastControl));
    return static_cast<unsigned>(_mm_movemask_epi8(found));
}
#endif

inline bool needsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// The first position from i on (n when none) whose byte stops the scan: eight bytes at a time
// while no byte of them is flagged, then one by one.
template <std::uint64_t (*Flags)(std::uint64_t), bool (*Stops)(unsigned char)>
inline std::size_t scan(const unsigned char *p, std::size_t i, std::size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        while (i + 8 <= n) {
            const std::uint64_t flags = Flags(load8(p + i));
            if (flags != 0)
                return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
            i += 8;
        }
    } else {
        while (i + 8 <= n && Flags(load8(p + i)) == 0)
            i += 8;
    }
    while (i < n && !Stops(p[i]))
        ++i;
    return i;
}

inline bool isSpecial(unsigned char c) {
    return c >= 0x80 || needsEscape(c);
}

// The first quotation mark, backslash, control character or byte beyond ASCII.
inline std::size_t nextSpecial(const unsigned char *p, std::size_t i, std::size_t n) {
    return scan<specialBytes, isSpecial>(p, i, n);
}

// The first byte that needs an escape in canonical text.
inline std::size_t nextEscape(const unsigned char *p, std::size_t i, std::size_t n) {
    return scan<escapeBytes, needsEscape>(p, i, n);
}

// As nextEscape, and `high` has a bit set when any byte before the one found is beyond ASCII.
inline std::size_t nextEscape(const unsigned char *p, std::size_t i, std::size_t n,
                              std::uint64_t &high) {
    if constexpr (std::endian::native == std::endian::little) {
        while (i + 8 <= n) {
            const std::uint64_t v = load8(p + i);
            const std::uint64_t flags = escapeBytes(v);
            if (flags != 0) {
                const auto k = static_cast<unsigned>(std::countr_zero(flags)) / 8;
                high |= v & kHighs & ((std::uint64_t{1} << (8 * k)) - 1);
                return i + k;
            }
            high |= v & kHighs;
            i += 8;
        }
    }
    while (i < n && !needsEscape(p[i])) {
        high |= p[i] & 0x80;
        ++i;
    }
    return i;
}

} // namespace tarnwick::bytescan
