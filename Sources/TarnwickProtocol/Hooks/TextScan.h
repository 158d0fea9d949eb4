#pragma once

// Scalar and character scanning shared by the hook protocol, the classifier and the policy
// matchers. Internal to the protocol library.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::scan {

// Decodes the scalar at `pos` and moves `pos` past it. An ill-formed byte is taken as one
// scalar U+FFFD, so scanning always advances.
char32_t nextScalar(std::string_view text, std::size_t &pos);
// The byte offset just after the scalar that starts at `pos`.
std::size_t scalarEnd(std::string_view text, std::size_t pos);

// Unicode White_Space: tab to carriage return, space, U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool isWhiteSpace(char32_t c);
// Category Zs and the horizontal tab.
bool isSpaceOrTab(char32_t c);
// Line feed to carriage return, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c);
bool isLetterOrNumber(char32_t c);
bool isCombiningMark(char32_t c);

// The byte offset just after the user-perceived character (extended grapheme cluster) that
// starts at `pos`. A carriage return followed by a line feed is one character.
std::size_t characterEnd(std::string_view text, std::size_t pos);
// Whether a character boundary lies at `pos` (the ends of the text always are).
bool isCharacterBoundary(std::string_view text, std::size_t pos);

// True when the text begins with the prefix and the prefix ends on a character boundary.
bool hasPrefixChars(std::string_view text, std::string_view prefix);

// Trims whole characters that are one scalar of category Zs or a tab from both ends.
std::string_view trimSpacesAndTabs(std::string_view text);
// Also trims line breaks; a carriage return and line feed pair counts as one line break.
std::string_view trimWhiteSpaceAndLineBreaks(std::string_view text);

// Full Unicode lower-casing, with a quick path for ASCII text.
std::string lowercased(std::string_view text);

} // namespace tarnwick::scan
