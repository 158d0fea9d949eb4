/*
 * Finds where items lie in a JSON text and splices changes between them, so an edit rewrites one
 * container and leaves the rest alone. A caller takes a Container from read, the file's style from
 * layoutOf on the top-level one, the indentation from itemIndent, and the new text of the
 * container from rebuilt. Spans are offsets, so each of these calls needs the very text that was
 * read, and an edit that shifts bytes makes earlier spans stale. The scanners look only for
 * boundaries and do not validate values.
 */
#include "Overbrow/Intake/JSONSpans.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

namespace overbrow::JSONSpans {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// Past the closing quote of the string that starts at i.
std::size_t skipString(std::string_view text, std::size_t i) {
    // A backslash takes the next character with it, so an escaped quote does not end the string:
    // for "a\"b" starting at 0 the result is 6. Without a closing quote the result is the end of
    // the text.
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

// Past the value that starts at i; a container is skipped whole without recursion.
std::size_t skipValue(std::string_view text, std::size_t i) {
    if (i >= text.size())
        return i;
    if (text[i] == '"')
        return skipString(text, i);
    if (text[i] == '{' || text[i] == '[') {
        // One counter serves both bracket kinds, which is enough in well-formed text. Strings are
        // jumped over first, so the bracket inside the string in [1,{"a":"]"}] does not change the
        // depth.
        int depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = skipString(text, i);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return i;
    }
    // Numbers, true, false and null have no closing mark, so they run until white space, a comma
    // or a closing bracket.
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != ']' &&
           text[i] != '}')
        ++i;
    return i;
}

// The white space at the start of the line that holds `at`.
std::string lineIndent(std::string_view text, std::size_t at) {
    // The search starts before `at`, so a line break at `at` itself does not count. With `at` 0
    // the search can still hit index 0, which the newline >= at test rules out.
    const std::size_t newline = text.rfind('\n', at == 0 ? 0 : at - 1);
    std::size_t start = newline == std::string_view::npos || newline >= at ? 0 : newline + 1;
    std::size_t end = start;
    while (end < at && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    return std::string(text.substr(start, end - start));
}

// What follows the last line break of the text, when it has one.
std::optional<std::string> afterLastBreak(std::string_view text) {
    const std::size_t newline = text.rfind('\n');
    if (newline == std::string_view::npos)
        return std::nullopt;
    return std::string(text.substr(newline + 1));
}

} // namespace

// The result points into `members`, so it is valid only while this container lives and its members
// are unchanged. The count is written even when nothing is found, and a count above 1 reveals
// duplicate keys.
const Member *Container::member(std::string_view key, int *count) const {
    const Member *found = nullptr;
    int seen = 0;
    for (const Member &m : members)
        if (m.key == key) {
            found = &m;
            ++seen;
        }
    if (count)
        *count = seen;
    return found;
}

std::optional<Container> read(std::string_view text, std::size_t at) {
    std::size_t i = skipSpace(text, at);
    if (i >= text.size() || (text[i] != '{' && text[i] != '['))
        return std::nullopt;
    Container container;
    container.object = text[i] == '{';
    const char close = container.object ? '}' : ']';
    container.whole.begin = i;
    i = skipSpace(text, i + 1);
    // Handled before the loop, which would otherwise take the closing bracket for the start of an
    // item.
    if (i < text.size() && text[i] == close) {
        container.whole.end = i + 1;
        return container;
    }
    while (i < text.size()) {
        const std::size_t begin = i;
        if (container.object) {
            const std::size_t keyEnd = skipString(text, i);
            const auto key = tarnwick::JSONValue::parseBytes(text.substr(i, keyEnd - i));
            if (!key || !key->stringValue())
                return std::nullopt;
            i = skipSpace(text, keyEnd);
            if (i >= text.size() || text[i] != ':')
                return std::nullopt;
            i = skipSpace(text, i + 1);
            const std::size_t valueEnd = skipValue(text, i);
            // The value's span is kept apart from the item's: in {"a": 1} the value is [6, 7),
            // while the item pushed below is [1, 7).
            container.members.push_back({*key->stringValue(), {i, valueEnd}});
            i = valueEnd;
        } else {
            i = skipValue(text, i);
        }
        container.items.push_back({begin, i});
        i = skipSpace(text, i);
        if (i < text.size() && text[i] == ',') {
            i = skipSpace(text, i + 1);
            continue;
        }
        if (i < text.size() && text[i] == close) {
            container.whole.end = i + 1;
            return container;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

Layout layoutOf(std::string_view text, const Container &top) {
    Layout layout;
    if (top.items.empty())
        return layout;
    const std::string_view whole = top.whole.of(text);
    if (whole.find('\n') == std::string_view::npos) {
        layout.lines = false;
        // Only an object's member can show this blank, so a one-line array at the top counts as
        // not spaced.
        layout.spaced = !top.members.empty() && top.members.front().value.begin > 0 &&
                        isSpace(text[top.members.front().value.begin - 1]);
        return layout;
    }
    // The text between the bracket and the first item ends in that item's indentation. If the item
    // shares the bracket's line, or is not indented deeper than it, the default unit of two blanks
    // stays.
    const auto first = afterLastBreak(
        text.substr(top.whole.begin + 1, top.items.front().begin - top.whole.begin - 1));
    const std::string base = lineIndent(text, top.whole.begin);
    if (first && first->size() > base.size() && first->starts_with(base))
        layout.unit = first->substr(base.size());
    return layout;
}

bool onOneLine(std::string_view text, const Container &container) {
    return !container.items.empty() &&
           container.whole.of(text).find('\n') == std::string_view::npos;
}

std::string itemIndent(std::string_view text, const Container &container, const Layout &layout) {
    if (!layout.lines)
        return {};
    if (!container.items.empty()) {
        const Span &last = container.items.back();
        // Only the gap just before the last item is examined, so the newest neighbour sets the
        // indentation. If that gap has no line break, the item shares a line with earlier text and
        // that line's indentation is used.
        const std::size_t before = container.items.size() > 1
                                       ? container.items[container.items.size() - 2].end
                                       : container.whole.begin + 1;
        if (const auto indent = afterLastBreak(text.substr(before, last.begin - before)))
            return *indent;
        return lineIndent(text, last.begin);
    }
    return lineIndent(text, container.whole.begin) + layout.unit;
}

std::string rebuilt(std::string_view text, const Container &container,
                    const std::vector<std::optional<std::string>> &replaced,
                    const std::vector<std::string> &added, const Layout &layout,
                    const std::string &indent) {
    const std::vector<Span> &items = container.items;
    const std::size_t n = items.size();
    const std::size_t open = container.whole.begin;
    const std::size_t close = container.whole.end - 1;
    const auto between = [&](std::size_t from, std::size_t to) {
        return std::string(text.substr(from, to - from));
    };

    std::string lead;
    std::string tail;
    std::string lastSeparator; // after the last item, for one that follows it
    if (n > 0) {
        // The text inside each bracket is kept apart from the items, so it survives even when the
        // first or last item is removed.
        lead = between(open + 1, items.front().begin);
        tail = between(items.back().end, close);
        // A lone item has no gap to copy. If it stands on its own line, a comma plus the lead,
        // such as ",\n  ", puts the next item on a line too; otherwise the layout chooses.
        if (n > 1)
            lastSeparator = between(items[n - 2].end, items[n - 1].begin);
        else if (lead.find('\n') != std::string::npos)
            lastSeparator = "," + lead;
        else
            lastSeparator = layout.spaced ? ", " : ",";
    } else if (layout.lines) {
        // White space inside an empty container is replaced: the new item gets its own line and
        // the closing bracket returns to the indentation of the opening one's line.
        lead = "\n" + indent;
        tail = "\n" + lineIndent(text, open);
        lastSeparator = ",\n" + indent;
    } else {
        lastSeparator = layout.spaced ? ", " : ",";
    }

    struct Piece {
        std::string text;
        std::string separator; // what follows it when another piece does
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < n; ++i) {
        std::string item(items[i].of(text));
        // `replaced` may be shorter than the items; those past its end are kept as they are.
        if (i < replaced.size()) {
            if (!replaced[i])
                continue;
            item = *replaced[i];
        }
        // Each piece carries the separator that followed it, so a removed item takes its own
        // along. From [1, 2], leaving out the first and adding 3 gives [2, 3].
        pieces.push_back({std::move(item),
                          i + 1 < n ? between(items[i].end, items[i + 1].begin) : lastSeparator});
    }
    for (const std::string &item : added)
        pieces.push_back({item, lastSeparator});

    std::string out(1, text[open]);
    // With nothing left, only the two brackets are written, without the old inner white space. The
    // last piece's separator is not written either, so no comma trails.
    if (!pieces.empty()) {
        out += lead;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                out += pieces[i - 1].separator;
            out += pieces[i].text;
        }
        out += tail;
    }
    out += text[close];
    return out;
}

} // namespace overbrow::JSONSpans
