/*
 * Splits UTF-8 text into user-perceived characters (grapheme clusters) with utf8proc, and builds
 * prefix matching and trimming on those splits, so that a base letter is not cut from its
 * combining marks. One function walks forward to the end of a character and another tests whether
 * an offset lies between two; trimming uses the first from the front and the second from the back.
 * Positions are byte offsets, and trimmed results are views into the caller's text, which must
 * outlive them.
 */
#include "TarnwickProtocol/Hooks/TextScan.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <utf8proc.h>

namespace tarnwick::scan {

// ASCII is settled by ranges without a table lookup. Beyond it the Unicode category decides, so
// "½" (category No) counts, while marks and punctuation do not.
bool isLetterOrNumber(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

// No mark category occurs below U+0300, so that range skips the lookup.
bool isCombiningMark(char32_t c) {
    if (c < 0x300) {
        return false;
    }
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
        return true;
    default:
        return false;
    }
}

// `pos` must be the start of a character. For "e" followed by U+0301 (bytes 65 CC 81) the second
// byte is not ASCII, so the loop runs and returns 3.
std::size_t characterEnd(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return text.size();
    }
    const auto b0 = static_cast<unsigned char>(text[pos]);
    // Fast path: two ASCII bytes in a row always break, except a carriage return and line feed.
    if (b0 < 0x80 && (pos + 1 == text.size() || static_cast<unsigned char>(text[pos + 1]) < 0x80)) {
        if (b0 == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            return pos + 2;
        }
        return pos + 1;
    }
    std::size_t at = pos;
    char32_t previous = text::nextScalar(text, at);
    // Carries context from pair to pair, as flags built from two regional indicators need; it must
    // start at 0 for each character.
    utf8proc_int32_t state = 0;
    while (at < text.size()) {
        // Decodes ahead on a copy, so at a break `at` still marks the start of the next character.
        std::size_t next = at;
        const char32_t c = text::nextScalar(text, next);
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                             static_cast<utf8proc_int32_t>(c), &state)) {
            break;
        }
        previous = c;
        at = next;
    }
    return at;
}

bool isCharacterBoundary(std::string_view text, std::size_t pos) {
    // Both ends count as boundaries, and returning here keeps `pos - 1` in range below.
    if (pos == 0 || pos >= text.size()) {
        return true;
    }
    const auto here = static_cast<unsigned char>(text[pos]);
    if ((here & 0xC0) == 0x80) {
        return false; // inside a scalar
    }
    const auto before = static_cast<unsigned char>(text[pos - 1]);
    if (here < 0x80 && before < 0x80) {
        return !(before == '\r' && here == '\n');
    }
    // Find the start of the scalar before `pos` and test the pair.
    std::size_t start = pos - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    std::size_t at = start;
    const char32_t a = text::nextScalar(text, at);
    std::size_t bt = pos;
    const char32_t b = text::nextScalar(text, bt);
    return utf8proc_grapheme_break(static_cast<utf8proc_int32_t>(a),
                                   static_cast<utf8proc_int32_t>(b));
}

// Equal bytes are not enough: "e" is no prefix of "e" plus U+0301, since offset 1 is inside a
// character.
bool hasPrefixChars(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && isCharacterBoundary(text, prefix.size());
}

namespace {

// A character that is exactly one scalar satisfying the predicate, or a CR LF pair when line
// breaks are trimmed too.
template <typename Pred>
std::string_view trimCharacters(std::string_view text, Pred pred, bool pairCRLF) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = characterEnd(text, begin);
        std::size_t at = begin;
        const char32_t c = text::nextScalar(text, at);
        // False when marks follow the scalar, so a space carrying a combining mark stays.
        const bool single = at == end;
        const bool crlf = pairCRLF && end - begin == 2 && text.substr(begin, 2) == "\r\n";
        if (!((single && pred(c)) || crlf)) {
            break;
        }
        begin = end;
    }
    // The backward pass stops at `begin`, so text trimmed away entirely gives an empty view.
    std::size_t stop = text.size();
    while (stop > begin) {
        // Step back one character: find the last boundary before `stop`.
        std::size_t start = stop - 1;
        while (start > begin && !isCharacterBoundary(text, start)) {
            --start;
        }
        std::size_t at = start;
        const char32_t c = text::nextScalar(text, at);
        const bool single = at == stop;
        const bool crlf = pairCRLF && stop - start == 2 && text.substr(start, 2) == "\r\n";
        if (!((single && pred(c)) || crlf)) {
            break;
        }
        stop = start;
    }
    return text.substr(begin, stop - begin);
}

} // namespace

std::string_view trimSpacesAndTabs(std::string_view text) {
    return trimCharacters(text, text::isWhitespace, false);
}

std::string_view trimWhiteSpaceAndLineBreaks(std::string_view text) {
    return trimCharacters(text, text::isWhitespaceOrNewline, true);
}

} // namespace tarnwick::scan
