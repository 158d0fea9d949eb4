#pragma once

// Where the members of a JSON object and the elements of an array lie in a document's text,
// so that another program's file can be edited in place: an item added or taken out, and
// every other byte (its order, spacing and line breaks) left as the user or the program wrote
// it. Only text that the strict reader has accepted is laid out here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace overbrow::JSONSpans {

// [begin, end) in the text.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;

    std::string_view of(std::string_view text) const { return text.substr(begin, end - begin); }
};

struct Member {
    std::string key; // decoded
    Span value;
};

struct Container {
    bool object = false;
    Span whole;                  // from the opening bracket to the closing one, both included
    std::vector<Span> items;     // each element, or each member from its key to its value's end
    std::vector<Member> members; // objects only, beside their items

    // The last member with this key (the one a reader that lets a later key win takes), and
    // how many members have it.
    const Member *member(std::string_view key, int *count = nullptr) const;
};

// The object or array whose opening bracket is the first thing at or after `at`; nothing when
// the value found there is no container.
std::optional<Container> read(std::string_view text, std::size_t at = 0);

// How new items are laid out: on lines of their own, indented by `unit` per level (the file's
// own indentation), or all on one line as a compact file has them, with a blank after each
// colon and comma when `spaced`.
struct Layout {
    bool lines = true;
    std::string unit = "  ";
    bool spaced = true;

    // The same file's layout for a container that it keeps on one line.
    Layout oneLine() const { return {false, unit, spaced}; }
};

// The layout of a document whose top-level container is `top`: lines unless it holds items and
// no line break; the unit is the indentation of its first item's line; on one line, spaced
// when its first member has a blank before its value.
Layout layoutOf(std::string_view text, const Container &top);

// Whether the container holds items, all on the line of its brackets.
bool onOneLine(std::string_view text, const Container &container);

// The indentation at which an item added to the container starts its line: that of its other
// items, or one unit deeper than the line of its opening bracket.
std::string itemIndent(std::string_view text, const Container &container, const Layout &layout);

// The container's text with its items replaced (`replaced[i]`; nothing: left out) and
// `added` appended, the text between items kept. An item added to an empty container goes
// on a line of its own at `indent`, when the layout has lines.
std::string rebuilt(std::string_view text, const Container &container,
                    const std::vector<std::optional<std::string>> &replaced,
                    const std::vector<std::string> &added, const Layout &layout,
                    const std::string &indent);

} // namespace overbrow::JSONSpans
