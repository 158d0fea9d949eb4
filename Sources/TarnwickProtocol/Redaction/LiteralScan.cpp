/*
 * Finds ASCII literals in text with memchr and vector compares, and falls back to a lower-cased
 * copy only where bytes alone could give a wrong answer. LowerGates decides this first through
 * lowersOntoASCII, which rests on firstNonASCII and findBytes, then sweeps for all its words at
 * once. The block sweeps for options and gate words load neighbouring bytes at an offset of one or
 * two, so they stop short of the end and leave the last positions to a plain loop. CaselessFinder
 * keeps its next hits between calls, so its searches must move forward.
 */
#include "TarnwickProtocol/Redaction/LiteralScan.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <cstring>
#include <string>
#include <vector>

namespace tarnwick::redaction {

namespace {

// The index here is the word's bit in every mask, so the order must follow GateWord; the assertion
// below checks only the count. Each word needs at least two bytes, the first two being lower-case
// letters, since the sweeps compare exactly those with 0x20 set.
constexpr std::string_view kGateWords[] = {"curl",   "wget", "http",  "machine ",
                                           "login ", "key",  "token", "cookie"};
static_assert(std::size(kGateWords) == static_cast<std::size_t>(GateWord::count));

bool isASCIILetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Starts at 1 because the callers compare the first byte themselves. There is no bounds check: the
// caller must know that the whole needle fits at `at`.
bool restMatchesCaseless(std::string_view text, std::size_t at, std::string_view needle) {
    for (std::size_t k = 1; k < needle.size(); ++k)
        if (asciiLower(text[at + k]) != needle[k])
            return false;
    return true;
}

// How common a byte is in the texts the redactor sees; a search looks for the needle's rarest.
int rarity(unsigned char c) {
    // A higher number means rarer. In "cookie" only the k scores 1 and the rest 0, so a search for
    // it looks for k at index 3.
    if (c >= 0x80)
        return 5;
    if (c >= 'A' && c <= 'Z')
        return 4;
    if (std::string_view(" etaoinsrhldcum").find(static_cast<char>(c)) != std::string_view::npos)
        return 0;
    if (c >= 'a' && c <= 'z')
        return 1;
    if ((c >= '0' && c <= '9') ||
        std::string_view("/.-_,:=()\"\n").find(static_cast<char>(c)) != std::string_view::npos)
        return 2;
    return 3;
}

#ifdef TARNWICK_WIDE_SWEEPS
// The block test of LowerGates below, thirty-two bytes at a time from `i` while a word is
// pending; `hit(i, bits)` reads a block with hits and says whether the pending words changed.
// Where it stopped.
template <typename Hit>
[[gnu::target("avx2")]] std::size_t gateBlocks32(const unsigned char *bytes, std::size_t n,
                                                 std::size_t i, const std::uint32_t &pending,
                                                 Hit &hit) {
    // Only the first `active` entries are filled and read, one for each word still pending.
    Bytes32 firsts[static_cast<std::size_t>(GateWord::count)], seconds[std::size(firsts)];
    std::size_t active = 0;
    bool gathered = false;
    // The second load ends at byte i + 32, hence 33 bytes must remain. `pending` is a reference
    // that `hit` changes through its caller, so the loop ends as soon as the last word is found.
    for (; i + 33 <= n && pending; i += 32) {
        if (!gathered) {
            active = 0;
            for (std::uint32_t rest = pending; rest; rest &= rest - 1) {
                const auto word = kGateWords[static_cast<std::size_t>(__builtin_ctz(rest))];
                // Adding a scalar to a zero vector copies it into every lane.
                firsts[active] = Bytes32{} + static_cast<unsigned char>(word[0]);
                seconds[active] = Bytes32{} + static_cast<unsigned char>(word[1]);
                ++active;
            }
            gathered = true;
        }
        Bytes32 first, second;
        std::memcpy(&first, bytes + i, sizeof first);
        std::memcpy(&second, bytes + i + 1, sizeof second);
        first |= 0x20;
        second |= 0x20;
        Signed32 hits{};
        for (std::size_t a = 0; a < active; ++a)
            hits |= (first == firsts[a]) & (second == seconds[a]);
        const auto bits = static_cast<unsigned>(__builtin_ia32_pmovmskb256(hits));
        // The compared letters are gathered again only when a word has dropped out; a block with
        // mere false hits leaves them as they are.
        if (bits && hit(i, bits))
            gathered = false;
    }
    // No start before this position is left unread, so the caller's narrower loop can go on from
    // here.
    return i;
}
#endif

} // namespace

// Both arguments are kept as views, so their characters must outlive the finder. On equal rarity
// the later byte wins.
CaselessFinder::CaselessFinder(std::string_view text, std::string_view needle)
    : text_(text), needle_(needle) {
    // Look for the needle's rarest byte, in both cases, then compare the rest around it.
    for (std::size_t k = 1; k < needle.size(); ++k)
        if (rarity(static_cast<unsigned char>(needle[k])) >=
            rarity(static_cast<unsigned char>(needle[pick_])))
            pick_ = k;
    if (!needle.empty()) {
        lower_ = needle[pick_];
        // A picked byte that is no letter has one form only; equal `lower_` and `upper_` tell find
        // to run a single stream.
        upper_ = isASCIILetter(lower_) ? static_cast<char>(lower_ - 'a' + 'A') : lower_;
    }
}

// Works in positions of the picked byte, not of the needle's start; find subtracts `pick_` to get
// back.
std::size_t CaselessFinder::seek(char c, std::size_t start) const {
    if (needle_.size() > text_.size())
        return npos;
    // With ten bytes of text and "token" picked at index 2, this is 10 - 5 + 2 + 1 = 8: the last
    // byte looked at is 7, for a match starting at 5. So each hit leaves room for the whole
    // needle, which find relies on when it compares without bounds checks.
    const std::size_t end = text_.size() - needle_.size() + pick_ + 1; // past the last place
    if (start >= end)
        return npos;
    const void *hit = std::memchr(text_.data() + start, c, end - start);
    return hit ? static_cast<std::size_t>(static_cast<const char *>(hit) - text_.data()) : npos;
}

// `from` must not decrease between calls: a remembered hit that lies ahead is taken as the next
// one, and anything before it would be missed.
std::size_t CaselessFinder::find(std::size_t from) {
    if (needle_.empty())
        return from <= text_.size() ? from : npos;
    const std::size_t start = from + pick_;
    // Each case's stream remembers its next hit, so that a stream for a case that occurs
    // seldom is not searched again on every call.
    if (!haveLower_ || (nextLower_ != npos && nextLower_ < start))
        nextLower_ = seek(lower_, start), haveLower_ = true;
    if (upper_ == lower_)
        nextUpper_ = npos, haveUpper_ = true;
    else if (!haveUpper_ || (nextUpper_ != npos && nextUpper_ < start))
        nextUpper_ = seek(upper_, start), haveUpper_ = true;
    while (true) {
        // npos is the largest value, so an exhausted stream loses to one that still has a hit.
        const std::size_t q = nextLower_ < nextUpper_ ? nextLower_ : nextUpper_;
        if (q == npos)
            return npos;
        if (asciiLower(text_[q - pick_]) == needle_[0] &&
            restMatchesCaseless(text_, q - pick_, needle_))
            return q - pick_;
        // Only the stream that gave the failed hit moves on. A hit that matches stays remembered,
        // so asking again with the same `from` gives the same answer.
        if (q == nextLower_)
            nextLower_ = seek(lower_, q + 1);
        else
            nextUpper_ = seek(upper_, q + 1);
    }
}

std::size_t findBytes(std::string_view text, std::string_view needle, std::size_t from) {
    // The first test keeps the subtraction in the second from wrapping below zero.
    if (from > text.size() || needle.size() > text.size() - from)
        return std::string_view::npos;
    if (needle.empty())
        return from;
    // Look for the needle's rarest byte, then compare the rest around it.
    std::size_t pick = 0;
    for (std::size_t k = 1; k < needle.size(); ++k)
        if (rarity(static_cast<unsigned char>(needle[k])) >=
            rarity(static_cast<unsigned char>(needle[pick])))
            pick = k;
    const char *base = text.data();
    const std::size_t lastStart = text.size() - needle.size();
    std::size_t at = from + pick;
    // `at` follows the picked byte, so its limit is the last possible start shifted by `pick`;
    // this keeps the memcmp below inside the text.
    while (at <= lastStart + pick) {
        const void *hit = std::memchr(base + at, needle[pick], lastStart + pick + 1 - at);
        if (!hit)
            return std::string_view::npos;
        const auto q = static_cast<std::size_t>(static_cast<const char *>(hit) - base);
        if (std::memcmp(base + q - pick, needle.data(), needle.size()) == 0)
            return q - pick;
        at = q + 1;
    }
    return std::string_view::npos;
}

// Looks only at what follows a hyphen, in lower case, so one inside a word counts too. "--user"
// gives both of its hyphens, the second as "-u", while "--cookie" gives only the first.
std::vector<std::size_t> userAndCookieOptions(std::string_view text) {
    std::vector<std::size_t> out;
    const char *p = text.data();
    const std::size_t n = text.size();
    const auto option = [&](std::size_t i) {
        // Past the end a NUL stands in, which matches none of the letters.
        const char next = i + 1 < n ? p[i + 1] : '\0', then = i + 2 < n ? p[i + 2] : '\0';
        return next == 'u' || next == 'b' ||
               (next == '-' && (then == 'u' || then == 'p' || then == 'c'));
    };
    std::size_t i = 0;
    // The load at i + 2 reads up to byte i + 17. With 20 bytes of text one block is read, and
    // positions 16 to 19 go to the loop at the end.
    for (; i + 18 <= n; i += 16) {
        const Bytes16 cur = load16(p + i);
        unsigned hyphens = bitsOf(static_cast<Bytes16>(cur == '-'));
        if (!hyphens)
            continue;
        const Bytes16 next = load16(p + i + 1), then = load16(p + i + 2);
        hyphens &= bitsOf(static_cast<Bytes16>(
            (next == 'u') | (next == 'b') |
            ((next == '-') & ((then == 'u') | (then == 'p') | (then == 'c')))));
        for (; hyphens; hyphens &= hyphens - 1)
            out.push_back(i + static_cast<std::size_t>(__builtin_ctz(hyphens)));
    }
    for (; i < n; ++i)
        if (p[i] == '-' && option(i))
            out.push_back(i);
    return out;
}

std::size_t firstNonASCII(std::string_view text, std::size_t from) {
    std::size_t i = from;
    const char *p = text.data();
    // Joining four loads with OR costs one test for 64 bytes. On a hit `i` stays at the start of
    // the block, and the next loop finds the exact byte.
    for (; i + 64 <= text.size(); i += 64) {
        const Bytes16 any =
            load16(p + i) | load16(p + i + 16) | load16(p + i + 32) | load16(p + i + 48);
        if (bitsOf(any))
            break;
    }
    // The high bit of each byte is what bitsOf reads.
    for (; i + 16 <= text.size(); i += 16)
        if (const unsigned bits = bitsOf(load16(p + i)))
            return i + static_cast<std::size_t>(__builtin_ctz(bits));
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return i;
    return std::string_view::npos;
}

bool isASCIIText(std::string_view text) {
    return firstNonASCII(text, 0) == std::string_view::npos;
}

bool foldsOntoASCII(std::string_view text) {
    const auto from = firstNonASCII(text, 0);
    if (from == std::string_view::npos)
        return false;
    // Both needles begin with a byte outside ASCII, so neither can stand before `from`.
    return findBytes(text, "\xE2\x84\xAA", from) != std::string_view::npos ||
           findBytes(text, "\xC5\xBF", from) != std::string_view::npos;
}

bool lowersOntoASCII(std::string_view text) {
    const auto from = firstNonASCII(text, 0);
    if (from == std::string_view::npos)
        return false;
    return findBytes(text, "\xC4\xB0", from) != std::string_view::npos ||
           findBytes(text, "\xE2\x84\xAA", from) != std::string_view::npos;
}

LowerGates::LowerGates(std::string_view text, std::uint32_t words) {
    // A lower-cased copy may hold letters that the text's bytes do not show, so here the copy
    // itself is searched.
    if (lowersOntoASCII(text)) {
        const std::string lower = text::lowercased(text);
        for (std::size_t w = 0; w < std::size(kGateWords); ++w)
            if ((words >> w) & 1 && lower.find(kGateWords[w]) != std::string::npos)
                found_ |= 1u << w;
        return;
    }
    // Without those characters the ASCII bytes of the lower-cased copy are the text's own,
    // lower-cased, with the same neighbours: every other character lower-cases to bytes
    // outside ASCII. Setting the 0x20 bit lower-cases the ASCII letters and turns no other
    // byte into one, so it compares letters without case.
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    // Words still to be found. Each set bit indexes kGateWords, so `words` may hold only bits made
    // from its entries.
    std::uint32_t pending = words;
    const auto check = [&](std::size_t w, std::size_t at) {
        const auto word = kGateWords[w];
        // The first letter is compared again because check is called for every pending word at a
        // hit, not just the one that matched, and in the last loop without any filter. The length
        // test comes first, as the reads after it are unchecked.
        if (at + word.size() <= n && asciiLower(text[at]) == word[0] &&
            restMatchesCaseless(text, at, word)) {
            pending &= ~(1u << w);
            found_ |= 1u << w;
        }
    };
    // The pending words' first two letters, compared at sixteen positions at once; a block
    // with a hit is then read position by position.
    Bytes16 firsts[static_cast<std::size_t>(GateWord::count)], seconds[std::size(firsts)];
    std::size_t active = 0;
    const auto gather = [&] {
        active = 0;
        // Takes the set bits from the lowest up: 0b110000 gives word 4, then word 5.
        for (std::uint32_t rest = pending; rest; rest &= rest - 1) {
            const auto word = kGateWords[static_cast<std::size_t>(__builtin_ctz(rest))];
            firsts[active] = Bytes16{} + static_cast<unsigned char>(word[0]);
            seconds[active] = Bytes16{} + static_cast<unsigned char>(word[1]);
            ++active;
        }
    };
    std::size_t i = 0;
#ifdef TARNWICK_WIDE_SWEEPS
    // gateBlocks32 is built with AVX2 instructions, so it may run only behind this test.
    if (hasAVX2()) {
        // A block's hits, position by position; whether a word was found.
        const auto hit = [&](std::size_t at, unsigned bits) {
            const std::uint32_t before = pending;
            for (; bits; bits &= bits - 1) {
                const std::size_t k = static_cast<std::size_t>(__builtin_ctz(bits));
                for (std::uint32_t rest = pending; rest; rest &= rest - 1)
                    check(static_cast<std::size_t>(__builtin_ctz(rest)), at + k);
            }
            return pending != before;
        };
        i = gateBlocks32(bytes, n, i, pending, hit);
    }
#endif
    // Must follow the wide sweep, which may have found some of the words already.
    gather();
    for (; i + 17 <= n && pending; i += 16) {
        const Bytes16 first = load16(bytes + i) | 0x20;
        const Bytes16 second = load16(bytes + i + 1) | 0x20;
        Bytes16 hits{};
        for (std::size_t a = 0; a < active; ++a)
            hits |= static_cast<Bytes16>((first == firsts[a]) & (second == seconds[a]));
        unsigned bits = bitsOf(hits);
        if (!bits)
            continue;
        const std::uint32_t before = pending;
        for (; bits; bits &= bits - 1) {
            const std::size_t k = static_cast<std::size_t>(__builtin_ctz(bits));
            // Walks a copy of the mask, since check clears bits in `pending` on the way. A word
            // may run past the block, as check reads the text itself.
            for (std::uint32_t rest = pending; rest; rest &= rest - 1)
                check(static_cast<std::size_t>(__builtin_ctz(rest)), i + k);
        }
        if (pending != before)
            gather();
    }
    // At most sixteen starts are left here, or the whole text when it is shorter than 17 bytes.
    for (; i < n && pending; ++i)
        for (std::uint32_t rest = pending; rest; rest &= rest - 1)
            check(static_cast<std::size_t>(__builtin_ctz(rest)), i);
}

} // namespace tarnwick::redaction
