#include "TarnwickProtocol/Core/UnicodeText.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tarnwick::text {

namespace {

// Decodes one scalar at s[i]; returns the length consumed, or 0 when ill-formed.
std::size_t decodeOne(std::string_view s, std::size_t i, char32_t &out) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    out = cp;
    return len;
}

std::string mapWith(std::string_view s, int options) {
    utf8proc_uint8_t *result = nullptr;
    const std::string safe = isValidUTF8(s) ? std::string(s) : repairUTF8(s);
    const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(safe.data()),
                                static_cast<utf8proc_ssize_t>(safe.size()), &result,
                                static_cast<utf8proc_option_t>(options));
    if (n < 0 || result == nullptr)
        return safe;
    std::string out(reinterpret_cast<char *>(result), static_cast<std::size_t>(n));
    std::free(result);
    return out;
}

} // namespace

bool isASCII(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

bool isValidUTF8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t c;
        const auto n = decodeOne(s, i, c);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string repairUTF8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c;
        const auto n = decodeOne(s, i, c);
        if (n == 0) {
            appendUTF8(out, 0xFFFD);
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

char32_t nextScalar(std::string_view s, std::size_t &pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    char32_t c;
    const auto n = decodeOne(s, pos, c);
    if (n == 0) {
        ++pos;
        return 0xFFFD;
    }
    pos += n;
    return c;
}

std::vector<char32_t> scalars(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size())
        out.push_back(nextScalar(s, i));
    return out;
}

void appendUTF8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string fromScalars(const std::vector<char32_t> &cs) {
    std::string out;
    out.reserve(cs.size());
    for (auto c : cs)
        appendUTF8(out, c);
    return out;
}

namespace {

// Canonical decomposition, then composition when asked. utf8proc orders the marks of a run by
// swapping neighbours, which takes time in the square of the run's length (a key of 256 KB of
// alternating marks took 39 s); here each scalar is decomposed on its own, each run of
// non-starters is put in order of combining class by a stable sort (the canonical ordering),
// and utf8proc only composes, which it does in one pass.
std::string normalized(std::string_view s, bool compose) {
    const std::string repaired = isValidUTF8(s) ? std::string() : repairUTF8(s);
    const std::string_view safe = repaired.empty() ? s : std::string_view(repaired);
    const auto options = static_cast<utf8proc_option_t>(
        UTF8PROC_STABLE | (compose ? UTF8PROC_COMPOSE : UTF8PROC_DECOMPOSE));
    std::vector<utf8proc_int32_t> scalars;
    scalars.reserve(safe.size());
    std::size_t i = 0;
    while (i < safe.size()) {
        char32_t c = 0;
        const std::size_t length = decodeOne(safe, i, c);
        i += length == 0 ? 1 : length;
        utf8proc_int32_t piece[32];
        int boundary = 0;
        const auto n = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), piece, 32, options,
                                               &boundary);
        if (n < 0 || n > 32)
            return mapWith(s, options);
        scalars.insert(scalars.end(), piece, piece + n);
    }
    const auto combiningClass = [](utf8proc_int32_t c) {
        return utf8proc_get_property(c)->combining_class;
    };
    for (std::size_t start = 0; start < scalars.size();) {
        if (combiningClass(scalars[start]) == 0) {
            ++start;
            continue;
        }
        std::size_t end = start + 1;
        while (end < scalars.size() && combiningClass(scalars[end]) != 0)
            ++end;
        std::stable_sort(scalars.begin() + static_cast<std::ptrdiff_t>(start),
                         scalars.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](utf8proc_int32_t a, utf8proc_int32_t b) {
                             return combiningClass(a) < combiningClass(b);
                         });
        start = end;
    }
    std::size_t count = scalars.size();
    if (compose && count > 0) {
        const auto composed =
            utf8proc_normalize_utf32(scalars.data(), static_cast<utf8proc_ssize_t>(count), options);
        if (composed < 0)
            return mapWith(s, options);
        count = static_cast<std::size_t>(composed);
    }
    std::string out;
    out.reserve(safe.size());
    for (std::size_t k = 0; k < count; ++k)
        appendUTF8(out, static_cast<char32_t>(scalars[k]));
    return out;
}

} // namespace

std::string nfc(std::string_view s) {
    if (isASCII(s))
        return std::string(s);
    return normalized(s, true);
}

namespace {

// A scalar that normalisation leaves alone wherever it stands: it has no canonical
// decomposition, does not reorder (combining class 0) and never combines with the scalar
// before it. Every scalar below U+0300 qualifies, which covers ASCII and Latin-1.
bool inertUnderNFC(char32_t c) {
    if (c < 0x300)
        return true;
    // Hangul vowel and trailing jamo compose by rule, not by the tables.
    if (c >= 0x1160 && c <= 0x11FF)
        return false;
    const auto *p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
    if (p->combining_class != 0)
        return false;
    // The composition index marks the second scalar of a composable pair with its top bit.
    if (p->comb_index != UINT16_MAX && (p->comb_index & 0x8000) != 0)
        return false;
    return p->decomp_seqindex == UINT16_MAX || p->decomp_type != 0; // no canonical decomposition
}

// As inertUnderNFC, and also a composed character that normalisation gives back as it is
// (é, ή): its decomposition composes again, and a neighbour that never combines backwards
// cannot take part. Worked out once per scalar of the Basic Multilingual Plane.
bool inertOrComposedUnderNFC(char32_t c) {
    if (inertUnderNFC(c))
        return true;
    if (c >= 0x1160 && c <= 0x11FF)
        return false;
    const auto *p = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
    if (p->combining_class != 0 || (p->comb_index != UINT16_MAX && (p->comb_index & 0x8000) != 0))
        return false;
    std::string one;
    appendUTF8(one, c);
    return mapWith(one, UTF8PROC_STABLE | UTF8PROC_COMPOSE) == one;
}

} // namespace

// The answer of inertOrComposedUnderNFC for every scalar of the Basic Multilingual Plane, one
// bit each, worked out once: keys in any script are then checked without a lookup per scalar
// in the Unicode library.
class InertBMP {
public:
    InertBMP() {
        for (char32_t c = 0; c < 0x10000; ++c)
            if ((c < 0xD800 || c > 0xDFFF) && inertOrComposedUnderNFC(c))
                bits_[c / 64] |= std::uint64_t{1} << (c % 64);
    }
    bool operator()(char32_t c) const { return (bits_[c / 64] >> (c % 64)) & 1; }

private:
    std::uint64_t bits_[0x10000 / 64] = {};
};

namespace {

// Made on the first scalar that needs it: most texts never do, and making it reads a good
// part of the Unicode tables.
const InertBMP &inertBMP() {
    static const InertBMP table;
    return table;
}

} // namespace

bool quicklyNFC(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Two bytes for a scalar from U+0080 to U+02FF, always inert.
        if (b >= 0xC2 && b < 0xCC && i + 1 < s.size() &&
            (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        char32_t c;
        const auto len = decodeOne(s, i, c);
        if (len == 0 || !(c < 0x10000 ? inertBMP()(c) : inertUnderNFC(c)))
            return false;
        i += len;
    }
    return true;
}

bool isNFC(std::string_view s) {
    return quicklyNFC(s) || nfc(s) == s;
}

std::string nfd(std::string_view s) {
    if (isASCII(s))
        return std::string(s);
    return normalized(s, false);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    if (isASCII(a) && isASCII(b))
        return false;
    return nfc(a) == nfc(b);
}

std::string caseFolded(std::string_view s) {
    return mapWith(s, UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD);
}

std::string lowercased(std::string_view s) {
    if (isASCII(s)) {
        std::string out(s);
        for (char &c : out)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    std::string out;
    out.reserve(s.size());
    for (auto c : scalars(s))
        appendUTF8(out, static_cast<char32_t>(utf8proc_tolower(c)));
    return out;
}

std::string uppercased(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (auto c : scalars(s))
        appendUTF8(out, static_cast<char32_t>(utf8proc_toupper(c)));
    return out;
}

std::size_t scalarCount(std::string_view s) {
    return scalars(s).size();
}

std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (auto c : scalars(s))
        n += c >= 0x10000 ? 2 : 1;
    return n;
}

std::vector<std::size_t> graphemeBounds(std::string_view s) {
    std::vector<std::size_t> bounds{0};
    if (isASCII(s)) {
        // Two ASCII characters always break apart, except a carriage return and a line feed.
        for (std::size_t i = 1; i < s.size(); ++i)
            if (!(s[i - 1] == '\r' && s[i] == '\n'))
                bounds.push_back(i);
    } else {
        utf8proc_int32_t state = 0;
        utf8proc_int32_t prev = 0;
        std::size_t i = 0;
        while (i < s.size()) {
            const std::size_t start = i;
            const auto c = static_cast<utf8proc_int32_t>(nextScalar(s, i));
            if (start > 0 && utf8proc_grapheme_break_stateful(prev, c, &state))
                bounds.push_back(start);
            prev = c;
        }
    }
    if (!s.empty())
        bounds.push_back(s.size());
    return bounds;
}

// ASCII texts, the usual case, are counted in place: one grapheme per character, except a
// carriage return and a line feed, which make one together (as in graphemeBounds).
std::size_t graphemeCount(std::string_view s) {
    if (isASCII(s)) {
        std::size_t count = s.size();
        for (std::size_t i = 1; i < s.size(); ++i)
            count -= s[i - 1] == '\r' && s[i] == '\n';
        return count;
    }
    return graphemeBounds(s).size() - 1;
}

std::string graphemePrefix(std::string_view s, std::size_t count) {
    if (isASCII(s)) {
        std::size_t end = 0;
        for (std::size_t taken = 0; taken < count && end < s.size(); ++taken)
            end += s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n' ? 2 : 1;
        return std::string(s.substr(0, end));
    }
    const auto bounds = graphemeBounds(s);
    return repairUTF8(s.substr(0, bounds[std::min(count, bounds.size() - 1)]));
}

bool isNewline(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool isWhitespace(char32_t c) {
    switch (c) {
    case 0x09:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return (c >= 0x2000 && c <= 0x200A);
    }
}

bool isWhitespaceOrNewline(char32_t c) {
    return isWhitespace(c) || isNewline(c);
}

namespace {
template <typename Pred> std::string trimBy(std::string_view s, Pred pred) {
    const auto cs = scalars(s);
    std::size_t a = 0, b = cs.size();
    while (a < b && pred(cs[a]))
        ++a;
    while (b > a && pred(cs[b - 1]))
        --b;
    return fromScalars(std::vector<char32_t>(cs.begin() + a, cs.begin() + b));
}
} // namespace

std::string trimmedWhitespaceAndNewlines(std::string_view s) {
    return trimBy(s, isWhitespaceOrNewline);
}

std::string trimmedWhitespace(std::string_view s) {
    return trimBy(s, isWhitespace);
}

} // namespace tarnwick::text
