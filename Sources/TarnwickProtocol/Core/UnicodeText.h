#pragma once

// Text rules of the protocol library over UTF-8 std::string: canonical equivalence, case
// folding, scalar and UTF-16 counts, graphemes. Built on utf8proc.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::text {

bool isASCII(std::string_view s);
// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view s);
// Replaces every ill-formed sequence with U+FFFD.
std::string repairUTF8(std::string_view s);

// Decodes the scalar at `pos` (which must be inside `s`) and moves `pos` past it. An
// ill-formed byte is taken as one scalar U+FFFD, so scanning always advances.
char32_t nextScalar(std::string_view s, std::size_t &pos);
// Decodes well-formed UTF-8 into scalars (ill-formed bytes become U+FFFD).
std::vector<char32_t> scalars(std::string_view s);
void appendUTF8(std::string &out, char32_t scalar);
std::string fromScalars(const std::vector<char32_t> &scalars);

std::string nfc(std::string_view s);
// Whether the text is already in composed normal form (nfc(s) == s), mostly without
// normalising it.
bool isNFC(std::string_view s);
// True when the text is sure to be in composed normal form without normalising it: every
// scalar is one that normalisation leaves alone wherever it stands. False says nothing.
bool quicklyNFC(std::string_view s);
std::string nfd(std::string_view s);
// Equality as text is compared everywhere: under canonical equivalence.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Full Unicode case folding (then NFC), for case-insensitive comparison.
std::string caseFolded(std::string_view s);
std::string lowercased(std::string_view s);
std::string uppercased(std::string_view s);

std::size_t scalarCount(std::string_view s);
std::size_t utf16Length(std::string_view s);
// Byte offsets of the extended grapheme cluster (user-perceived character) boundaries, 0 and
// s.size() included; just {0} for the empty text.
std::vector<std::size_t> graphemeBounds(std::string_view s);
std::size_t graphemeCount(std::string_view s);
// The first `count` extended grapheme clusters.
std::string graphemePrefix(std::string_view s, std::size_t count);

// Category Zs and the horizontal tab: space, U+00A0, U+1680, U+2000 to U+200A, U+202F,
// U+205F, U+3000 and tab.
bool isWhitespace(char32_t c);
// Line feed to carriage return, U+0085, U+2028, U+2029.
bool isNewline(char32_t c);
// Unicode White_Space: the two sets above together.
bool isWhitespaceOrNewline(char32_t c);
// Trims leading and trailing scalars that are Unicode whitespace or newlines.
std::string trimmedWhitespaceAndNewlines(std::string_view s);
std::string trimmedWhitespace(std::string_view s);

} // namespace tarnwick::text
