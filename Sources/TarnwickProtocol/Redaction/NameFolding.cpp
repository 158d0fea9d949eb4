// Key names written with characters that look like, or stand for, the ASCII ones: fullwidth and
// other compatibility forms, Cyrillic and Greek letters that look like Latin ones, invisible
// characters inside the name, and no-break or ideographic spaces around its operator. The
// name-driven steps read the text with such characters folded, and their finds are mapped back
// onto the text as written.

#include "TarnwickProtocol/Redaction/NamedSecrets.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::redaction {

namespace {

// Letters of other scripts that are drawn like Latin ones, and marks drawn like the ASCII
// punctuation of key names and operators; sorted by code point.
constexpr std::pair<char32_t, char> kLookAlikes[] = {
    {0x0131, 'i'}, {0x0237, 'j'}, {0x0251, 'a'}, {0x0261, 'g'}, {0x0269, 'i'}, {0x0391, 'A'},
    {0x0392, 'B'}, {0x0395, 'E'}, {0x0396, 'Z'}, {0x0397, 'H'}, {0x0399, 'I'}, {0x039A, 'K'},
    {0x039C, 'M'}, {0x039D, 'N'}, {0x039F, 'O'}, {0x03A1, 'P'}, {0x03A4, 'T'}, {0x03A5, 'Y'},
    {0x03A7, 'X'}, {0x03B1, 'a'}, {0x03B3, 'y'}, {0x03B9, 'i'}, {0x03BA, 'k'}, {0x03BD, 'v'},
    {0x03BF, 'o'}, {0x03C1, 'p'}, {0x03C5, 'u'}, {0x03C7, 'x'}, {0x0405, 'S'}, {0x0406, 'I'},
    {0x0408, 'J'}, {0x0410, 'A'}, {0x0412, 'B'}, {0x0415, 'E'}, {0x041A, 'K'}, {0x041C, 'M'},
    {0x041D, 'H'}, {0x041E, 'O'}, {0x0420, 'P'}, {0x0421, 'C'}, {0x0422, 'T'}, {0x0423, 'Y'},
    {0x0425, 'X'}, {0x0430, 'a'}, {0x0435, 'e'}, {0x043E, 'o'}, {0x0440, 'p'}, {0x0441, 'c'},
    {0x0443, 'y'}, {0x0445, 'x'}, {0x0455, 's'}, {0x0456, 'i'}, {0x0458, 'j'}, {0x04AE, 'Y'},
    {0x04BB, 'h'}, {0x04C0, 'I'}, {0x04CF, 'l'}, {0x0501, 'd'}, {0x051A, 'Q'}, {0x051B, 'q'},
    {0x051C, 'W'}, {0x051D, 'w'}, {0x0570, 'h'}, {0x057D, 'u'}, {0x0585, 'o'}, {0x2010, '-'},
    {0x2011, '-'}, {0x2012, '-'}, {0x2013, '-'}, {0x2014, '-'}, {0x2015, '-'}, {0x2043, '-'},
    {0x2212, '-'}, {0x2236, ':'}, {0x2E3A, '-'}, {0x2E3B, '-'}, {0xA789, ':'}, {0xA78A, '='},
    {0xFE58, '-'}, {0xFE63, '-'}, {0xFF0D, '-'},
};

constexpr bool sortedByCodePoint() {
    for (std::size_t k = 1; k < std::size(kLookAlikes); ++k)
        if (kLookAlikes[k - 1].first >= kLookAlikes[k].first)
            return false;
    return true;
}
static_assert(sortedByCodePoint());

// What a scalar outside ASCII reads as in a key name: nothing (dropped), ASCII text, or the
// scalar itself (`keep`).
struct Reading {
    bool keep = true;
    std::uint8_t length = 0;
    char ascii[8] = {};
};

Reading readScalar(char32_t c) {
    Reading r;
    const auto *property = utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
    if (property->ignorable) {
        r.keep = false; // zero-width and other invisible characters
        return r;
    }
    if (property->category == UTF8PROC_CATEGORY_ZS) {
        r.keep = false;
        r.ascii[0] = ' ';
        r.length = 1;
        return r;
    }
    const auto look =
        std::lower_bound(std::begin(kLookAlikes), std::end(kLookAlikes), c,
                         [](const auto &entry, char32_t v) { return entry.first < v; });
    if (look != std::end(kLookAlikes) && look->first == c) {
        r.keep = false;
        r.ascii[0] = look->second;
        r.length = 1;
        return r;
    }
    // A compatibility form that stands for ASCII text (fullwidth letters and signs, ligatures,
    // mathematical letters).
    utf8proc_int32_t parts[8];
    int boundary = 0;
    const auto count = utf8proc_decompose_char(
        static_cast<utf8proc_int32_t>(c), parts, 8,
        static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT), &boundary);
    if (count <= 0 || count > 8)
        return r;
    for (utf8proc_ssize_t k = 0; k < count; ++k)
        if (parts[k] <= 0 || parts[k] >= 0x80)
            return r;
    if (count == 1 && static_cast<char32_t>(parts[0]) == c)
        return r;
    r.keep = false;
    for (utf8proc_ssize_t k = 0; k < count; ++k)
        r.ascii[r.length++] = static_cast<char>(parts[k]);
    return r;
}

// Only these blocks hold characters that fold; the rest of the text is copied as it stands.
bool mayFold(char32_t c) {
    return c < 0x0600 || (c >= 0x1680 && c < 0x1800) || (c >= 0x1D00 && c < 0x2E80) ||
           (c >= 0x3000 && c < 0x3400) || (c >= 0xA700 && c < 0xA800) ||
           (c >= 0xFB00 && c < 0xFB07) || (c >= 0xFE00 && c < 0xFFF0) ||
           (c >= 0x1D400 && c < 0x1D800) || (c >= 0xE0000 && c < 0xE1000);
}

// The reading of a scalar; those below U+0600, where most text outside ASCII lies (letters
// with accents, Greek, Cyrillic), are read once for the process.
// The blocks below U+10000 whose characters may fold, read once for the process: letters
// with accents, Greek and Cyrillic, spaces, dashes and signs, fullwidth forms.
constexpr std::pair<char32_t, char32_t> kFoldingBlocks[] = {
    {0x0080, 0x0600}, {0x1680, 0x1800}, {0x1D00, 0x2E80}, {0x3000, 0x3400},
    {0xA700, 0xA800}, {0xFB00, 0xFB07}, {0xFE00, 0xFFF0}};

constexpr std::size_t kFoldingBlockSize = [] {
    std::size_t size = 0;
    for (const auto &[first, end] : kFoldingBlocks)
        size += end - first;
    return size;
}();

Reading readingOf(char32_t c) {
    static const auto table = [] {
        auto readings = std::make_unique<std::array<Reading, kFoldingBlockSize>>();
        std::size_t at = 0;
        for (const auto &[first, end] : kFoldingBlocks)
            for (char32_t k = first; k < end; ++k)
                (*readings)[at++] = readScalar(k);
        return readings;
    }();
    if (c < 0x600)
        return c < 0x80 ? Reading{} : (*table)[c - 0x80];
    std::size_t offset = 0;
    for (const auto &[first, end] : kFoldingBlocks) {
        if (c < first)
            return Reading{};
        if (c < end)
            return (*table)[offset + (c - first)];
        offset += end - first;
    }
    return mayFold(c) ? readScalar(c) : Reading{};
}

// By first letter: s, p, t, k, c, a.
constexpr std::string_view kNameHints[] = {"secret", "signature",  "pass", "pwd",
                                           "pw",     "token",      "key",  "cred",
                                           "cookie", "connection", "auth"};

bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The hints that start at `i`, by its first letter.
std::span<const std::string_view> hintsAt(std::string_view text, std::size_t i) {
    if (i + 1 >= text.size())
        return {};
    // Their first two letters: se, si, pa, pw, to, ke, cr, co, au.
    const char second = asciiLower(text[i + 1]);
    if (second != 'e' && second != 'i' && second != 'a' && second != 'w' && second != 'o' &&
        second != 'r' && second != 'u')
        return {};
    switch (asciiLower(text[i])) {
    case 's':
        return std::span(kNameHints).subspan(0, 2);
    case 'p':
        return std::span(kNameHints).subspan(2, 3);
    case 't':
        return std::span(kNameHints).subspan(5, 1);
    case 'k':
        return std::span(kNameHints).subspan(6, 1);
    case 'c':
        return std::span(kNameHints).subspan(7, 3);
    case 'a':
        return std::span(kNameHints).subspan(10, 1);
    default:
        return {};
    }
}

// The ranges of the hints that the text holds in [from, to), in order.
void findHints(std::string_view text, std::size_t from, std::size_t to, std::vector<Range> &out) {
    const auto at = [&](std::size_t i) {
        for (const auto hint : hintsAt(text, i))
            if (i + hint.size() <= to && startsCaseless(text, i, hint))
                out.emplace_back(i, i + hint.size());
    };
    // Sixteen bytes at a time, only where a hint's first letter stands.
    std::size_t i = from;
    for (; i + 16 <= to; i += 16) {
        const Bytes16 c = load16(text.data() + i) | 0x20;
        const auto firsts = static_cast<Bytes16>((c == 's') | (c == 'p') | (c == 't') | (c == 'k') |
                                                 (c == 'c') | (c == 'a'));
        for (unsigned bits = bitsOf(firsts); bits; bits &= bits - 1)
            at(i + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
    for (; i < to; ++i)
        at(i);
}

// How far from a name its operator, quotes and value may begin.
constexpr std::size_t kReach = 24;

// Whether a word made with folding characters around [first, last) reads, folded, as a name
// or as a program before its option: up to 32 bytes of it on either side.
bool foldedWordMatters(std::string_view text, std::size_t first, std::size_t last) {
    std::size_t start = first, end = last;
    const auto inWord = [&](std::size_t k) {
        const auto c = static_cast<unsigned char>(text[k]);
        return c >= 0x80 || isWordByte(static_cast<char>(c));
    };
    while (start > 0 && first - start < 32 && inWord(start - 1))
        --start;
    while (start < first && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        ++start;
    while (end < text.size() && end - last < 32 && inWord(end))
        ++end;
    while (end < text.size() && end > last &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        ++end;
    std::string word;
    for (std::size_t k = start; k < end;) {
        if (static_cast<unsigned char>(text[k]) < 0x80) {
            word.push_back(text[k++]);
            continue;
        }
        const std::size_t from = k;
        const Reading r = readingOf(text::nextScalar(text, k));
        if (r.keep)
            word.append(text.substr(from, k - from));
        else
            word.append(r.ascii, r.length);
    }
    std::vector<Range> hints;
    findHints(word, 0, word.size(), hints);
    if (!hints.empty())
        return true;
    // A program's name: the word, then blanks and an option.
    std::size_t after = end;
    while (after < text.size() && isBlank(text[after]))
        ++after;
    return after > end && after < text.size() && text[after] == '-';
}

// The bytes of the sixteen at `p` that may begin a character that folds: a first byte of two
// bytes or more, but that of the letters with accents of Latin-1 (0xC3), those of the
// ideographs (0xE4 to 0xE9) and of the other scripts of three bytes (0xEB to 0xEE). The few
// other first bytes whose characters cannot fold, the emoji's among them, are told apart by
// what they read.
unsigned foldingLeads(const char *p) {
    const Bytes16 c = load16(p);
    return bitsOf(static_cast<Bytes16>((c >= 0xC2) & (c != 0xC3) &
                                       (static_cast<Bytes16>(c - 0xE4) > 5) &
                                       (static_cast<Bytes16>(c - 0xEB) > 3)));
}

// Whether the character that begins at `at` folds where a name-driven step could read it
// differently; `next` is set past it.
bool foldMattersAt(std::string_view text, std::size_t at, std::size_t &next,
                   std::vector<Range> &hints) {
    const auto continues = [&](std::size_t k) {
        return k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80;
    };
    const auto lead = static_cast<unsigned char>(text[at]);
    next = at + 1;
    if (lead == 0xF0 && continues(at + 1) && static_cast<unsigned char>(text[at + 1]) >= 0x9F)
        return false; // U+1F000 and above: the emoji
    // Two and three bytes are read here; what is longer or malformed by the decoder.
    std::size_t end = at;
    char32_t c;
    if (lead < 0xE0 && continues(at + 1)) {
        c = static_cast<char32_t>((lead & 0x1F) << 6 |
                                  (static_cast<unsigned char>(text[at + 1]) & 0x3F));
        end = at + 2;
    } else if (lead >= 0xE1 && lead < 0xF0 && lead != 0xED && continues(at + 1) &&
               continues(at + 2)) {
        c = static_cast<char32_t>((lead & 0x0F) << 12 |
                                  (static_cast<unsigned char>(text[at + 1]) & 0x3F) << 6 |
                                  (static_cast<unsigned char>(text[at + 2]) & 0x3F));
        end = at + 3;
    } else {
        c = text::nextScalar(text, end);
    }
    next = end;
    if (c >= 0x3040 && c < 0x3100)
        return false; // kana
    const Reading r = readingOf(c);
    if (r.keep)
        return false;
    // A letter or digit may make a name or a program's name with the word around it; an
    // invisible character too, or stand between a name and its operator.
    const char reads = r.length > 0 ? r.ascii[0] : '\0';
    if ((r.length == 0 || isWordByte(reads)) && foldedWordMatters(text, at, end))
        return true;
    const char before = at > 0 ? text[at - 1] : ' ';
    const char after = end < text.size() ? text[end] : ' ';
    if (reads == '-') {
        // An option's dash ("‐p", "‐‐password"), or one inside a name ("api‐key").
        if (!isWordByte(before) &&
            (isWordByte(after) || after == '-' || static_cast<unsigned char>(after) >= 0x80))
            return true;
        return isWordByte(before) && isWordByte(after) && foldedWordMatters(text, at, end);
    }
    // Of the other signs, only those that may stand between a name and its value do more
    // than their own (no name is made of a comma or a bracket), and only with a name within
    // reach on their line.
    if (r.length > 0 && reads != ' ' && reads != ':' && reads != '=' && reads != '"' &&
        reads != '\'')
        return false;
    if (reads == ' ' && (after == '-' || before == '-'))
        return true;
    std::size_t from = at > kReach + 10 ? at - kReach - 10 : 0;
    std::size_t to = std::min(text.size(), end + kReach);
    for (std::size_t k = at; k > from; --k)
        if (text[k - 1] == '\n') {
            from = k;
            break;
        }
    for (std::size_t k = end; k < to; ++k)
        if (text[k] == '\n') {
            to = k;
            break;
        }
    hints.clear();
    findHints(text, from, to, hints);
    return !hints.empty();
}

} // namespace

bool foldMatters(std::string_view text) {
    // The characters of three bytes that keep their reading or read as a sign that makes no
    // name (the punctuation of Chinese and Japanese, quotes, bullets, symbols), and the dashes,
    // read once for the process: most characters outside ASCII that text holds are such, and
    // the ideographs.
    struct Kinds {
        std::bitset<0x10000> inert, dash;
    };
    static const auto kinds = [] {
        auto k = std::make_unique<Kinds>();
        for (char32_t c = 0x800; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue;
            const Reading r = readingOf(c);
            const char reads = r.length > 0 ? r.ascii[0] : '\0';
            k->inert[c] =
                r.keep || (r.length > 0 && !isWordByte(reads) && reads != '-' && reads != ' ' &&
                           reads != ':' && reads != '=' && reads != '"' && reads != '\'');
            k->dash[c] = !r.keep && r.length == 1 && reads == '-';
        }
        return k;
    }();
    std::vector<Range> hints;
    std::size_t next = 0; // candidates before this were read
    const auto judge = [&](std::size_t at) {
        if (at < next)
            return false;
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead == 0xF0 && at + 1 < text.size() &&
            static_cast<unsigned char>(text[at + 1]) >= 0x9F) {
            next = at + 4; // U+1F000 and above: the emoji
            return false;
        }
        if (lead >= 0xE0 && lead < 0xF0 && at + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[at + 1]),
                       b2 = static_cast<unsigned char>(text[at + 2]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                const auto c = (lead & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
                const char before = at > 0 ? text[at - 1] : ' ';
                const char after = at + 3 < text.size() ? text[at + 3] : ' ';
                // A dash between blanks or signs, as prose has it, makes no option or name.
                const bool prose = kinds->dash[c] && !isWordByte(before) && !isWordByte(after) &&
                                   after != '-' && static_cast<unsigned char>(after) < 0x80;
                if (kinds->inert[c] || prose) {
                    next = at + 3;
                    return false;
                }
            }
        }
        return foldMattersAt(text, at, next, hints);
    };
    std::size_t i = firstNonASCII(text, 0);
    if (i == std::string_view::npos)
        return false;
    for (; i + 16 <= text.size(); i += 16)
        for (unsigned bits = foldingLeads(text.data() + i); bits; bits &= bits - 1)
            if (judge(i + static_cast<std::size_t>(__builtin_ctz(bits))))
                return true;
    char tail[16] = {};
    std::memcpy(tail, text.data() + i, text.size() - i);
    for (unsigned bits = foldingLeads(tail); bits; bits &= bits - 1)
        if (judge(i + static_cast<std::size_t>(__builtin_ctz(bits))))
            return true;
    return false;
}

Range FoldedText::sourceOf(std::size_t at) const {
    const auto after = std::upper_bound(pieces.begin(), pieces.end(), at,
                                        [](std::size_t v, const Piece &p) { return v < p.folded; });
    const Piece &piece = *(after - 1);
    if (piece.copied)
        return {piece.source + (at - piece.folded), piece.source + (at - piece.folded) + 1};
    return {piece.source, piece.source + piece.length};
}

std::optional<FoldedText> foldForNames(std::string_view text) {
    std::size_t at = firstNonASCII(text, 0);
    if (at == std::string_view::npos)
        return std::nullopt;
    FoldedText out;
    bool folded = false;
    const auto copy = [&](std::size_t from, std::size_t to) {
        auto &pieces = out.pieces;
        if (pieces.empty() || !pieces.back().copied ||
            pieces.back().source + (out.text.size() - pieces.back().folded) != from)
            pieces.push_back({out.text.size(), from, 0, true});
        out.text.append(text.substr(from, to - from));
    };
    out.text.reserve(text.size());
    copy(0, at);
    std::size_t i = at;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            const std::size_t next = firstNonASCII(text, i);
            const std::size_t end = next == std::string_view::npos ? text.size() : next;
            copy(i, end);
            i = end;
            continue;
        }
        const std::size_t start = i;
        const char32_t c = text::nextScalar(text, i);
        // A byte that begins no valid sequence is kept as it stands.
        if (c == 0xFFFD && text.substr(start, 3) != "\xEF\xBF\xBD") {
            copy(start, i);
            continue;
        }
        const Reading r = readingOf(c);
        if (r.keep) {
            copy(start, i);
            continue;
        }
        folded = true;
        if (r.length > 0)
            out.pieces.push_back({out.text.size(), start, i - start, false});
        out.text.append(r.ascii, r.length);
    }
    if (!folded)
        return std::nullopt;
    return out;
}

std::optional<std::string> foldedName(std::string_view name) {
    if (isASCIIText(name))
        return std::nullopt;
    auto folded = foldForNames(name);
    if (!folded)
        return std::nullopt;
    return std::move(folded->text);
}

Edit redactFoldedNames(std::string_view text) {
    // Characters that fold far from any name (the punctuation of Chinese prose, a dash in
    // French) change nothing the steps below read; most texts outside ASCII hold only such.
    if (!foldMatters(text))
        return {{}, SecretRedactor::marker};
    const auto folded = foldForNames(text);
    if (!folded)
        return {{}, SecretRedactor::marker};
    const std::string_view view = folded->text;
    std::vector<Range> ranges;
    const auto mapBack = [&](const Edit &edit) {
        for (const auto &[first, second] : edit.ranges) {
            if (first >= second || second > view.size())
                continue;
            ranges.emplace_back(folded->sourceOf(first).first, folded->sourceOf(second - 1).second);
        }
    };
    mapBack(redactAssignments(view));
    mapBack(redactStructuredValues(view));
    mapBack(redactCommandCredentials(view));
    mapBack(redactNamedValues(view));
    std::sort(ranges.begin(), ranges.end());
    return {std::move(ranges), SecretRedactor::marker};
}

} // namespace tarnwick::redaction
