#pragma once

// Character scanning shared by the hook protocol, the classifier and the policy matchers; the
// scalar-level helpers are in Core/UnicodeText.h. Internal to the protocol library.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::scan {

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

} // namespace tarnwick::scan
