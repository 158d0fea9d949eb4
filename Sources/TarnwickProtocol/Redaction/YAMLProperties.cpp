// The tag and anchor that may stand before a YAML value, and when a word that looks like a
// tag is the value itself.

#include "TarnwickProtocol/Redaction/NamedSecrets.h"

#include <array>
#include <string_view>

namespace tarnwick::redaction {

namespace {

bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}

// A flow collection's indicators end a tag, which cannot hold them.
bool isFlowIndicator(char c) {
    return c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}

// YAML's own tags, which say what the node is and hold no value of their own: alone on their
// line, the node is empty or follows below.
bool isStandardTag(std::string_view word) {
    static constexpr std::array<std::string_view, 15> kCore = {
        "str", "null", "bool", "int",   "float", "binary", "timestamp", "map",
        "seq", "set",  "omap", "pairs", "merge", "value",  "yaml"};
    if (word == "!" || word.starts_with("!<"))
        return true;
    if (!word.starts_with("!!"))
        return false;
    for (const auto core : kCore)
        if (word.substr(2) == core)
            return true;
    return false;
}

// Whether the first line after the one that ends at `lineEnd` that holds anything is indented
// deeper than `keyColumn`: the node that a tag alone on its line begins goes on there.
bool nodeGoesOnBelow(std::string_view u, std::size_t lineEnd, std::size_t keyColumn) {
    std::size_t p = lineEnd;
    while (p < u.size()) {
        if (u[p] == '\r')
            ++p;
        if (p < u.size() && u[p] == '\n')
            ++p;
        const std::size_t start = p;
        while (p < u.size() && isBlank(u[p]))
            ++p;
        if (p >= u.size())
            return false;
        if (!isLineBreak(u[p]))
            return p - start > keyColumn;
    }
    return false;
}

} // namespace

std::size_t yamlValueStart(std::string_view u, std::size_t v, std::size_t keyColumn) {
    if (v >= u.size() || (u[v] != '!' && u[v] != '&'))
        return v;
    std::size_t lineEnd = v;
    while (lineEnd < u.size() && !isLineBreak(u[lineEnd]))
        ++lineEnd;
    for (int k = 0; k < 2 && v < lineEnd && (u[v] == '!' || u[v] == '&'); ++k) {
        std::size_t w = v + 1;
        if (u[v] == '!' && w < lineEnd && u[w] == '<') { // a verbatim tag, "!<tag:...>"
            while (w < lineEnd && u[w] != '>')
                ++w;
            if (w < lineEnd)
                ++w;
        }
        while (w < lineEnd && !isBlank(u[w]) && !isFlowIndicator(u[w]))
            ++w;
        std::size_t after = w;
        while (after < lineEnd && isBlank(u[after]))
            ++after;
        const bool alone =
            after >= lineEnd || isFlowIndicator(u[after]) || (u[after] == '#' && after > w);
        // "password: !5l4u1pvtnr7nm": nothing follows, so the word is what was assigned.
        if (alone && u[v] == '!' && !isStandardTag(u.substr(v, w - v)) &&
            !nodeGoesOnBelow(u, lineEnd, keyColumn))
            return v;
        v = after;
    }
    return v;
}

} // namespace tarnwick::redaction
