#pragma once

// Reads a shell command line byte by byte as bash reads it, without expanding or running
// anything: words with their quoting, control and redirection operators, comments,
// here-documents, and the commands that command substitution, backticks and process
// substitution would run. The classifier, its redirection scan and the policy's test for a
// simple command all read these tokens, so none of them can be out of step with another.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

struct Script;

// One word before expansion.
struct Word {
    std::string raw;      // the bytes as written, less the line continuations bash drops
    std::string value;    // quotes removed and escapes resolved; expansions kept as written
    bool quoted = false;  // some part of it was quoted or escaped
    bool expands = false; // it holds an expansion whose value only the running shell knows
    // The commands its substitutions run, in order; a prompt expansion ("${x@P}") runs one
    // that only the running shell knows, written as a word that expands.
    std::vector<Script> runs;
};

enum class TokenKind : std::uint8_t {
    word,
    control,  // ";", ";;", ";&", ";;&", "|", "|&", "||", "&", "&&" or a line end "\n"
    redirect, // "<", ">", ">>", ">|", "<>", "<&", ">&", "&>", "&>>", "<<", "<<-", "<<<"
    paren,    // "(" or ")": a subshell, a group or a pattern of `case`; "((": an arithmetic
              // command, its word holding what it runs
};

struct Token {
    TokenKind kind = TokenKind::word;
    std::string_view op; // the operator as written (a static text), for every kind but word
    std::string fd;      // a redirection's descriptor number or {name}, when written before it
    Word word;           // a word; for a redirection its target, for "<<" its delimiter
    // On a line end: the commands that the expansion of the here-document bodies read after
    // it runs (bodies whose delimiter is quoted run nothing).
    std::vector<Script> bodyRuns;
    std::size_t begin = 0; // byte range in the text the script was read from
    std::size_t end = 0;
    // On a line end: the here-document bodies read after it, in the order of their
    // redirections, as written (a body whose delimiter is unquoted is expanded when its command
    // runs).
    std::vector<std::string> bodies = {};
};

struct Script {
    std::vector<Token> tokens;
};

struct Reading {
    Script script;
    bool complete = true; // every quote, substitution and here-document was closed
    bool balanced = true; // no ")" that closes nothing
    // Substitutions nested deeper than are read, or text that bash reads out of its order (a
    // here-document in a substitution ended inside a line, with more bodies to come); the rest
    // is unread.
    bool tooDeep = false;
    bool bareCarriageReturn = false; // an unquoted carriage return (a line end to some shells)
};

// Substitutions nested deeper than this are not read; the reading says so.
inline constexpr int maxNesting = 16;

Reading read(std::string_view text);

// The tokens of one simple command (or of what bash reads as one pipeline element): a run of
// tokens between control operators.
struct CommandSpan {
    std::size_t first = 0; // token indices, [first, last)
    std::size_t last = 0;
};
std::vector<CommandSpan> commands(const Script &script);

// Whether any command substitution, backtick or process substitution occurs anywhere.
bool runsSubstitutions(const Script &script);

// Whether a word, as written, holds a "*", "?" or "[" outside quotes, escapes and expansions:
// one that bash expands as a pattern when it names files.
bool holdsUnquotedPattern(std::string_view raw);

// The text as bash runs it when it reads it from its input, a file or a substitution: without
// its NUL bytes. (A program handed the text as one argument sees it end at the first one.)
std::string withoutNulBytes(std::string_view text);

// Where a substitution whose commands start at `body` (just after its "$(", "<(" or ">(")
// ends: the position just after the ")" that closes it, or the size of the text.
std::size_t substitutionEnd(std::string_view text, std::size_t body);

} // namespace tarnwick::shell
