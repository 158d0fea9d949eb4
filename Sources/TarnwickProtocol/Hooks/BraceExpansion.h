#pragma once

// Brace expansion as bash does it to a word before any other expansion: "a{b,c}d" is "abd"
// and "acd", "{1..3}" is "1", "2" and "3", "{a..e..2}" is "a", "c" and "e". Quoted and escaped
// braces and commas, "${...}" and "$(...)" take no part, and a brace that opens no valid
// expansion stands for itself, byte for byte as bash 5.2 reads it.
//
// How to call it: hand it a word as written (`shell::Word::raw`, with its quotes and escapes),
// since quoting decides what expands. `expandBraces(raw)` gives the words bash makes of it,
// still as written, in bash's order; `expandBraces(word)` gives them read again as words
// (quotes removed, the substitutions each of them runs), without the empty unquoted words that
// bash drops. A word that yields more words or bytes than the limits allow gives nothing: read
// it the stricter way (as a word whose value only the running shell knows). Bash expands the
// words of a command, the command word included, and a redirection's target, but not the
// assignments before a command nor a here-document's delimiter or a here-string, and nothing
// at all after `set +B`.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

struct Word;

struct BraceLimits {
    std::size_t maxWords = 1024;
    std::size_t maxBytes = std::size_t(1) << 20; // of all the words it yields together
};

std::optional<std::vector<std::string>> expandBraces(std::string_view raw,
                                                     const BraceLimits &limits = {});
std::optional<std::vector<Word>> expandBraces(const Word &word, const BraceLimits &limits = {});

// Whether brace expansion may change the word at all (a cheap test before the expansion).
bool mayExpandBraces(std::string_view raw);

} // namespace tarnwick::shell
