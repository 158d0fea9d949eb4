#pragma once

// Words as bash expands them, with the values the line itself gives its parameters: parameter
// expansion and its operators ("${o,,}", "${o#xx}", "${o/a/b}", "${o:-w}", "${a[@]}", "${#a}"),
// the positional parameters ("$@", "$1"), arrays, command substitutions whose output the line
// shows, quote removal and word splitting. A part whose value only the running shell knows (a
// variable the line never sets, what a program prints) is kept as `unknownText`, which stands
// for any text, blanks included. Nothing is run and nothing is looked up.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

// Stands, in an expanded word, for text that only the running shell knows.
inline constexpr char unknownText = '\x1a';

inline bool holdsUnknownText(std::string_view text) {
    return text.find(unknownText) != std::string_view::npos;
}

// One value a parameter may hold: a scalar's one item, or an array's items in order.
struct ParameterValue {
    std::vector<std::string> items;
    bool array = false;
    bool set = true; // false once the line unsets it
    bool operator==(const ParameterValue &) const = default;
};

// What a parameter may hold where a word is expanded: each value the line may have given it,
// and whether it may also hold one that only the running shell knows (the line never set it,
// or set it only on some of its paths).
struct ParameterValues {
    std::vector<ParameterValue> known;
    bool unknown = true;

    static ParameterValues of(ParameterValue value) { return {{std::move(value)}, false}; }
    static ParameterValues text(std::string value) { return of({{std::move(value)}, false, true}); }
    // What a source gives for a parameter it knows nothing of.
    static const ParameterValues &none() {
        static const ParameterValues unknown;
        return unknown;
    }
};

// Where expansion finds values.
class ValueSource {
public:
    // A variable by name ("IFS" decides word splitting). The values stay valid until the
    // source is next changed.
    virtual const ParameterValues &parameter(std::string_view name) = 0;
    // The positional parameters, as one array ("$@").
    virtual const ParameterValues &positional() = 0;
    // What a command substitution's script prints (its trailing line ends included), when the
    // line shows it.
    virtual std::optional<std::string> printed(std::string_view script) = 0;
    // The file name that a process substitution ("<(script)", or ">(script)" when `reads` is
    // false) expands to.
    virtual std::string substitutedFile(std::string_view script, bool reads) = 0;
    // "${x:=word}" gives x the word's value when x has none.
    virtual void assign(std::string_view name, std::string value) = 0;

protected:
    ~ValueSource() = default;
};

struct ExpansionLimits {
    // Values kept per word; a word with more possible values takes its parameters with the
    // most values as unknown.
    std::size_t maxAlternatives = 16;
    // Bytes of one expanded word; a longer one is unknown.
    std::size_t maxBytes = std::size_t(1) << 20;
};

// The fields a word (as written: `Word::raw`, after brace expansion) gives, for each of its
// possible values: expansions, quote removal and word splitting done, no pathname expansion.
std::vector<std::vector<std::string>> expandWord(std::string_view raw, ValueSource &values,
                                                 const ExpansionLimits &limits = {});

// The value an assignment's right side gives, for each possibility: expanded without word
// splitting, as bash expands the value of "NAME=value".
std::vector<std::string> expandValue(std::string_view raw, ValueSource &values,
                                     const ExpansionLimits &limits = {});

// The text of a here-document body with an unquoted delimiter: its expansions done, as bash
// reads it when the command runs.
std::vector<std::string> expandBody(std::string_view body, ValueSource &values,
                                    const ExpansionLimits &limits = {});

// Whether the text matches a bash pattern: "*", "?", "[...]" (with "!" or "^", ranges and
// classes) and backslash escapes, the whole text.
bool patternMatches(std::string_view pattern, std::string_view text);

// The text with the escapes of `echo -e`, printf's format and "%b", and of most languages'
// strings read. False at "\c", after which echo and "%b" print nothing more.
bool appendEscaped(std::string_view text, std::string &out);

// The value of a hexadecimal digit, or 16 for any other character.
std::size_t hexDigitValue(char c);

// The fields IFS splits a text into when the shell reads it with `read` or an unquoted
// expansion: runs of IFS white space separate, other IFS characters end a field each.
std::vector<std::string> splitFields(std::string_view text, std::string_view ifs = " \t\n");

} // namespace tarnwick::shell
