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
#include <utility>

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
    char ascii[8] = {};
    std::size_t length = 0;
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

} // namespace

std::optional<FoldedText> foldForNames(std::string_view text) {
    std::size_t at = firstNonASCII(text, 0);
    if (at == std::string_view::npos)
        return std::nullopt;
    FoldedText out;
    bool folded = false;
    const auto copy = [&](std::size_t from, std::size_t to) {
        out.text.append(text.substr(from, to - from));
        for (std::size_t k = from; k < to; ++k) {
            out.from.push_back(static_cast<std::uint32_t>(k));
            out.to.push_back(static_cast<std::uint32_t>(k + 1));
        }
    };
    out.text.reserve(text.size());
    out.from.reserve(text.size());
    out.to.reserve(text.size());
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
        const Reading r = mayFold(c) ? readScalar(c) : Reading{};
        if (r.keep) {
            copy(start, i);
            continue;
        }
        folded = true;
        for (std::size_t k = 0; k < r.length; ++k) {
            out.text.push_back(r.ascii[k]);
            out.from.push_back(static_cast<std::uint32_t>(start));
            out.to.push_back(static_cast<std::uint32_t>(i));
        }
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
    const auto folded = foldForNames(text);
    if (!folded)
        return {{}, SecretRedactor::marker};
    const std::string_view view = folded->text;
    std::vector<Range> ranges;
    const auto mapBack = [&](const Edit &edit) {
        for (const auto &[first, second] : edit.ranges) {
            if (first >= second || second > view.size())
                continue;
            ranges.emplace_back(folded->from[first], folded->to[second - 1]);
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
