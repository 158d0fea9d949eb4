/*
 * Expands the raw text of a shell word into the values it may have, without running a shell.
 * Parser cuts the text into parts, Evaluator asks the ValueSource what each part may stand for and
 * applies prefixes and operators, and FieldBuilder joins the pieces and splits them at IFS. A part
 * may have several possible values, so the results are lists of alternatives, and what cannot be
 * determined is carried along as unknownText. Limits on bytes, alternatives, steps and nesting
 * turn an oversized expansion into an unknown one. The counters behind these limits live in the
 * Evaluator, and each public expand function makes a new one. Pattern matching, escape decoding
 * and plain field splitting are also offered as functions of their own.
 */
#include "TarnwickProtocol/Hooks/ShellValues.h"

#include "TarnwickProtocol/Hooks/ShellLexer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace tarnwick::shell {

namespace {

// Compared by ranges rather than through cctype, so the locale cannot change which bytes begin a
// name.
bool isNameStart(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Digits count only after the first byte of a name: callers test the first byte with isNameStart()
// and use this one for the rest.
bool isNameByte(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "_" is also a name start and "0" also a digit. dollar() and braced() test for a name first, so
// "$_x" reads the parameter "_x" and not "$_" followed by "x".
bool isSpecialParameter(char c) {
    return c == '@' || c == '*' || c == '#' || c == '?' || c == '-' || c == '$' || c == '!' ||
           c == '0' || c == '_';
}

// ----- Reading a word into its parts

enum class PartKind : unsigned char { literal, parameter, command, arithmetic, process };

// One piece of a word as written, not yet evaluated. The parser fills only the fields that belong
// to the kind and leaves the others at their defaults. For a parameter the operands stay raw text,
// because they are expanded only if the operator needs them.
struct Part {
    PartKind kind = PartKind::literal;
    bool quoted = false; // a quoted literal, or an expansion inside double quotes
    std::string text;    // a literal's text; the script or expression of the others
    bool reads = true;   // a process substitution "<(" rather than ">("
    // A parameter: "${prefix name [subscript] op word [/ word2]}".
    std::string name;
    // Absent for "$a" and present for "${a[...]}". A missing subscript reads item 0, while "@" or
    // "*" takes the whole list.
    std::optional<std::string> subscript;
    char prefix = 0; // '#' (length) or '!' (indirection)
    // The operator as written, such as ":-" or "##", and empty when there is none. The word
    // "names" is a marker of braced() for "${!prefix*}", which parameter() tests before anything
    // else.
    std::string op;
    std::string word;
    std::string word2;
    // Tells "${x/pat/rep}" from "${x/pat}", which has no second slash and replaces the match with
    // nothing.
    bool hasWord2 = false;
};

using Parts = std::vector<Part>;

// Where a text that opens at `from` with the given opener (after it) closes: the matching
// `close`, skipping quotes, escapes and nested substitutions; the size of the text when it
// does not close.
std::size_t closingOf(std::string_view t, std::size_t from, char open, char close) {
    // The opener is already behind `from`, so one level is open from the start. For "a{b}c}" read
    // with braces from 0, the inner pair raises the depth to 2 and back to 1, and the "}" at 5 is
    // returned.
    int depth = 1;
    for (std::size_t i = from; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\\') {
            ++i;
        } else if (c == '\'' && open == '{') {
            // Single quotes hide their content only inside braces; for the other openers they are
            // ordinary characters. An unclosed quote moves the index to the end, so the search
            // finishes as not closed.
            const std::size_t end = t.find('\'', i + 1);
            i = end == std::string_view::npos ? t.size() : end;
        } else if (c == '"') {
            for (++i; i < t.size() && t[i] != '"'; ++i) {
                if (t[i] == '\\') {
                    ++i;
                }
            }
        } else if (c == '`') {
            for (++i; i < t.size() && t[i] != '`'; ++i) {
                if (t[i] == '\\') {
                    ++i;
                }
            }
        } else if (c == '$' && i + 1 < t.size() && t[i + 1] == '(' && open != '(') {
            // The position returned is just past the ")", so one is taken off and the loop's own
            // increment steps over it. When the opener is "(" itself, this branch is left out and
            // nested parentheses are counted through the depth.
            i = substitutionEnd(t, i + 2) - 1;
        } else if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return i;
        }
    }
    return t.size();
}

// A cursor over the raw text. Each call of piece() consumes one construct and appends the part it
// makes, so a caller can evaluate while reading and stop early. Only a view of the text is kept,
// so the text must outlive the parser. Unclosed quotes and braces are not errors: they run to the
// end of the text.
class Parser {
public:
    explicit Parser(std::string_view raw) : t_(raw) {}

    // The whole text, read as an unquoted word (or, with `doubleQuoted`, as the inside of
    // double quotes).
    Parts parse(bool doubleQuoted) {
        Parts parts;
        while (piece(parts, doubleQuoted)) {
        }
        return parts;
    }

    // The next piece of the text, appended to `parts`; false at the end.
    bool piece(Parts &parts, bool doubleQuoted) {
        if (i_ >= t_.size()) {
            return false;
        }
        if (doubleQuoted) {
            doubleQuotedPiece(parts);
        } else {
            unquotedPiece(parts);
        }
        return true;
    }

private:
    void literal(Parts &parts, std::string_view text, bool quoted) {
        // Neighbouring literals of the same quoting are merged, so plain text read byte by byte
        // ends as one part. Quoted and unquoted text must stay apart, because patterns and
        // replacements treat their characters differently. The merge reaches only as far as
        // `parts` does: a caller that clears it between pieces gets them singly.
        if (!parts.empty() && parts.back().kind == PartKind::literal &&
            parts.back().quoted == quoted) {
            parts.back().text += text;
            return;
        }
        Part part;
        part.quoted = quoted;
        part.text = text;
        parts.push_back(std::move(part));
    }

    // Tests the two-byte openers "$'" and "$\"" before the single "$", since dollar() would
    // otherwise take that "$" for a plain character. Quotes are removed here and survive only as
    // the `quoted` flag of the parts.
    void unquotedPiece(Parts &parts) {
        const char c = t_[i_];
        const char next = i_ + 1 < t_.size() ? t_[i_ + 1] : '\0';
        if (c == '\\') {
            if (i_ + 1 < t_.size()) {
                // The escaped character becomes a quoted literal, so "\*" in a pattern stands for
                // a star and not for any text.
                literal(parts, t_.substr(i_ + 1, 1), true);
                i_ += 2;
            } else {
                // A backslash with nothing after it has nothing to escape and stands for itself.
                literal(parts, "\\", false);
                ++i_;
            }
        } else if (c == '\'') {
            // Nothing is special between single quotes, not even a backslash, so the next quote
            // ends them. An empty pair still appends an empty quoted literal, which is what later
            // makes an empty field.
            const std::size_t close = t_.find('\'', i_ + 1);
            const std::size_t end = close == std::string_view::npos ? t_.size() : close;
            literal(parts, t_.substr(i_ + 1, end - i_ - 1), true);
            i_ = std::min(end + 1, t_.size());
        } else if (c == '$' && next == '\'') {
            ansiC(parts);
        } else if (c == '$' && next == '"') {
            // The "$" of "$\"...\"" is dropped and the rest is read as an ordinary double-quoted
            // text.
            ++i_;
            doubleQuoted(parts);
        } else if (c == '"') {
            doubleQuoted(parts);
        } else if (c == '$') {
            dollar(parts, false);
        } else if (c == '`') {
            backtick(parts, false);
        } else if ((c == '<' || c == '>') && next == '(') {
            const std::size_t end = substitutionEnd(t_, i_ + 2);
            Part part;
            part.kind = PartKind::process;
            part.reads = c == '<';
            // The end lies just past the ")", so three bytes are taken off: the two of the opener
            // and the closing one. For "<(ls)" at 0 the end is 5 and the text is the 2 bytes "ls".
            // The test before the subtraction keeps the unsigned length from wrapping round.
            part.text = t_.substr(i_ + 2, end > i_ + 2 ? end - i_ - 3 : 0);
            parts.push_back(std::move(part));
            i_ = end;
        } else {
            literal(parts, t_.substr(i_, 1), false);
            ++i_;
        }
    }

    // "$'...'": read by the lexer, which knows every escape of bash's C strings.
    void ansiC(Parts &parts) {
        std::size_t end = i_ + 2;
        // An escape is stepped over as two bytes, so "\'" does not close the string. With a
        // backslash as the last byte this runs past the text, which the std::min() below brings
        // back.
        while (end < t_.size() && t_[end] != '\'') {
            end += t_[end] == '\\' ? 2 : 1;
        }
        end = std::min(end + 1, t_.size());
        // The lexer gets the string with its "$'" and closing quote, so that it sees a complete
        // word; the value is that of its first token. If it yields no token, the value stays empty
        // but is still a quoted literal.
        const Reading reading = read(t_.substr(i_, end - i_));
        std::string value;
        if (!reading.script.tokens.empty()) {
            value = reading.script.tokens[0].word.value.str();
        }
        literal(parts, value, true);
        i_ = end;
    }

    void doubleQuoted(Parts &parts) {
        ++i_; // the opening quote
        // An empty pair still makes a field.
        literal(parts, "", true);
        // Expansions inside the quotes are consumed whole by doubleQuotedPiece(), so a quote
        // within "${...}" or "$(...)" does not end this loop.
        while (i_ < t_.size() && t_[i_] != '"') {
            doubleQuotedPiece(parts);
        }
        i_ = std::min(i_ + 1, t_.size());
    }

    // Inside double quotes a backslash is removed only before the characters tested here. "\$"
    // gives "$", while "\a" keeps both of its characters. Single quotes have no case of their own,
    // so they are plain text.
    void doubleQuotedPiece(Parts &parts) {
        const char c = t_[i_];
        if (c == '\\' && i_ + 1 < t_.size()) {
            const char e = t_[i_ + 1];
            if (e == '$' || e == '`' || e == '"' || e == '\\' || e == '\n') {
                literal(parts, t_.substr(i_ + 1, 1), true);
            } else {
                literal(parts, t_.substr(i_, 2), true);
            }
            i_ += 2;
        } else if (c == '$') {
            dollar(parts, true);
        } else if (c == '`') {
            backtick(parts, true);
        } else {
            literal(parts, t_.substr(i_, 1), true);
            ++i_;
        }
    }

    // The body loses one level of backslashes before it is taken as a script: "\`" becomes "`",
    // which lets backticks nest, and a backslash before other characters is kept for the script
    // itself.
    void backtick(Parts &parts, bool quoted) {
        std::string body;
        std::size_t j = i_ + 1;
        for (; j < t_.size() && t_[j] != '`'; ++j) {
            if (t_[j] == '\\' && j + 1 < t_.size() &&
                (t_[j + 1] == '$' || t_[j + 1] == '`' || t_[j + 1] == '\\')) {
                ++j;
            }
            body += t_[j];
        }
        Part part;
        part.kind = PartKind::command;
        part.quoted = quoted;
        part.text = std::move(body);
        parts.push_back(std::move(part));
        i_ = std::min(j + 1, t_.size());
    }

    // Reads one expansion at a "$" and leaves the cursor just past it. The order of the tests
    // matters: "$((" must be seen before "$(", and a name before the special parameters.
    void dollar(Parts &parts, bool quoted) {
        const char next = i_ + 1 < t_.size() ? t_[i_ + 1] : '\0';
        Part part;
        part.quoted = quoted;
        if (next == '{') {
            const std::size_t close = closingOf(t_, i_ + 2, '{', '}');
            // For "${x:-a}" at 0 the brace closes at 6, so the inside is the 4 bytes from 2:
            // "x:-a".
            braced(part, t_.substr(i_ + 2, close - i_ - 2));
            i_ = std::min(close + 1, t_.size());
        } else if (next == '(' && i_ + 2 < t_.size() && t_[i_ + 2] == '(') {
            // The search starts after both opening parentheses and stops at the first of the
            // closing two, hence the step of 2 below. In "$((1+2))" it stops at 6, the expression
            // is the 3 bytes "1+2" and reading goes on at 8.
            const std::size_t close = closingOf(t_, i_ + 3, '(', ')');
            part.kind = PartKind::arithmetic;
            part.text = t_.substr(i_ + 3, close > i_ + 3 ? close - i_ - 3 : 0);
            i_ = std::min(close + 2, t_.size());
        } else if (next == '(') {
            const std::size_t end = substitutionEnd(t_, i_ + 2);
            part.kind = PartKind::command;
            part.text = t_.substr(i_ + 2, end > i_ + 2 ? end - i_ - 3 : 0);
            i_ = end;
        } else if (next == '[') {
            // "$[...]" is the older spelling of "$((...))" and gives the same kind of part.
            const std::size_t close = closingOf(t_, i_ + 2, '[', ']');
            part.kind = PartKind::arithmetic;
            part.text = t_.substr(i_ + 2, close - i_ - 2);
            i_ = std::min(close + 1, t_.size());
        } else if (isNameStart(next)) {
            std::size_t end = i_ + 1;
            // A name without braces takes as many bytes as it can: "$ab-c" reads "ab" and leaves
            // "-c" as text.
            while (end < t_.size() && isNameByte(t_[end])) {
                ++end;
            }
            part.kind = PartKind::parameter;
            part.name = t_.substr(i_ + 1, end - i_ - 1);
            i_ = end;
        } else if (isDigit(next) || isSpecialParameter(next)) {
            part.kind = PartKind::parameter;
            // Without braces a positional parameter has one digit: "$12" is "$1" followed by the
            // text "2". Only braced() reads a run of digits.
            part.name = std::string(1, next);
            i_ += 2;
        } else {
            // A "$" that begins no expansion is an ordinary character, as in "a$" or "$ ".
            literal(parts, "$", quoted);
            ++i_;
            return;
        }
        parts.push_back(std::move(part));
    }

    // The inside of "${...}".
    static void braced(Part &part, std::string_view in) {
        part.kind = PartKind::parameter;
        std::size_t i = 0;
        if (in.size() > 1 && (in[0] == '#' || in[0] == '!') &&
            (isNameStart(in[1]) || isDigit(in[1]) || isSpecialParameter(in[1]))) {
            // "${#}" and "${!}" are parameters of their own; "${#x}" and "${!x}" are not.
            part.prefix = in[0];
            i = 1;
        }
        if (i < in.size() && isNameStart(in[i])) {
            const std::size_t start = i;
            while (i < in.size() && isNameByte(in[i])) {
                ++i;
            }
            part.name = in.substr(start, i - start);
        } else if (i < in.size() && isDigit(in[i])) {
            const std::size_t start = i;
            while (i < in.size() && isDigit(in[i])) {
                ++i;
            }
            part.name = in.substr(start, i - start);
        } else if (i < in.size() && isSpecialParameter(in[i])) {
            part.name = std::string(1, in[i++]);
        } else {
            part.name = std::string(1, unknownText); // no parameter bash would read
            return;
        }
        if (i < in.size() && in[i] == '[') {
            // Brackets are counted, so "a[b[1]]" has the subscript "b[1]". It is kept raw and
            // expanded only when base() reads the value.
            const std::size_t close = closingOf(in, i + 1, '[', ']');
            part.subscript = std::string(in.substr(i + 1, close - i - 1));
            i = std::min(close + 1, in.size());
        }
        // The "*" or "@" has to be the last byte. "${!x@Q}" has more after it and goes on to the
        // operators, as an indirection with the operator "@".
        if (part.prefix == '!' && i < in.size() && (in[i] == '*' || in[i] == '@') &&
            i + 1 == in.size()) {
            part.op = "names"; // "${!prefix*}": the names that begin so
            return;
        }
        static constexpr std::string_view ops[] = {":-", ":=", ":+", ":?", "##", "%%", "//", "/#",
                                                   "/%", "^^", ",,", "~~", "-",  "=",  "+",  "?",
                                                   "#",  "%",  "/",  "^",  ",",  "~",  ":",  "@"};
        const std::string_view rest = in.substr(i);
        if (rest.empty()) {
            return;
        }
        for (const std::string_view op : ops) {
            if (rest.starts_with(op)) {
                part.op = op;
                std::string_view word = rest.substr(op.size());
                if (op[0] == '/') {
                    // Only the first slash divides: "${x/a/b/c}" has the pattern "a" and the
                    // replacement "b/c".
                    const std::size_t slash = unquotedSlash(word);
                    if (slash != std::string_view::npos) {
                        part.word2 = word.substr(slash + 1);
                        part.hasWord2 = true;
                        word = word.substr(0, slash);
                    }
                }
                part.word = word;
                return;
            }
        }
        // Text follows the name but begins with no operator, so the whole parameter is given up as
        // unknown.
        part.name = std::string(1, unknownText);
    }

    // Finds the slash between pattern and replacement. An escaped slash, one in single quotes and
    // one inside a nested "${...}" or "$(...)" belong to the pattern, as in "${x/\//-}", where the
    // pattern is "\/". Gives npos when no slash divides the text.
    static std::size_t unquotedSlash(std::string_view t) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            const char c = t[i];
            if (c == '\\') {
                ++i;
            } else if (c == '\'') {
                const std::size_t end = t.find('\'', i + 1);
                i = end == std::string_view::npos ? t.size() : end;
            } else if (c == '$' && i + 1 < t.size() && (t[i + 1] == '{' || t[i + 1] == '(')) {
                i = t[i + 1] == '{' ? closingOf(t, i + 2, '{', '}') : substitutionEnd(t, i + 2) - 1;
            } else if (c == '/') {
                return i;
            }
        }
        return std::string_view::npos;
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

// ----- Values

// One possible value of one part: a text, or separate items ("$@", "${a[@]}"), or what only
// the shell knows.
struct Result {
    // A scalar, an unknown and a missing value hold exactly one item, and the code for scalars
    // reads it without asking. Only a result with `multi` set may be empty.
    std::vector<std::string> items;
    bool multi = false; // the items are fields of their own
    bool star = false;  // "$*": quoted, the items joined by the first character of IFS
    bool unknown = false;
    // Such a value reads as empty text. The flag exists for operators like "${x-w}", which tell an
    // unset variable from one that is set but empty.
    bool unset = false; // a scalar the line never set, or an element past the end

    static Result text(std::string value) { return {{std::move(value)}, false, false, false}; }
    // The flag goes together with the text unknownText, so the mark is still found in a finished
    // word, where the flag is gone.
    static Result none() { return {{std::string(1, unknownText)}, false, false, true}; }
    static Result missing() { return {{std::string()}, false, false, false, true}; }
    bool operator==(const Result &) const = default;
};

using Results = std::vector<Result>;

// Keeps the order in which values were first found. The comparison covers the flags too, so an
// unset value and a set but empty one remain two results.
void addResult(Results &results, Result result) {
    if (std::find(results.begin(), results.end(), result) == results.end()) {
        results.push_back(std::move(result));
    }
}

// Counts the characters of UTF-8 text by leaving out continuation bytes, those of the form
// 10xxxxxx. "é" is the bytes C3 A9 and counts as 1.
std::size_t characters(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

// Only ASCII letters change, whatever the locale. Bytes of multi-byte characters pass through as
// they are.
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char asciiToggle(char c) {
    // asciiLower() leaves what is not a capital alone, so digits and signs come back unchanged.
    return c >= 'a' && c <= 'z' ? asciiUpper(c) : asciiLower(c);
}

// A small integer evaluator for offsets, lengths and subscripts: numbers, names of known
// integers, unary and binary + - * / %, parentheses.
class Arithmetic {
public:
    // A recursive descent over the text: sum() calls product(), which calls unary(), so "2+3*4"
    // gives 14. An empty optional means that the value cannot be told and is passed up through
    // each level. The text is only viewed and must outlive the object.
    Arithmetic(std::string_view text, ValueSource &values) : t_(text), values_(values) {}

    std::optional<long long> value() {
        const auto v = sum();
        blanks();
        // Anything left over means an expression beyond this grammar, such as "1<2" or "x=3". It
        // gives no value, since the part read so far would be a wrong answer. Empty text gives
        // none either.
        if (!v || i_ != t_.size()) {
            return std::nullopt;
        }
        return v;
    }

private:
    void blanks() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n')) {
            ++i_;
        }
    }
    std::optional<long long> sum() {
        auto left = product();
        // The loop folds from the left, so "7-2-1" is (7-2)-1 = 4 and not 6.
        for (;;) {
            blanks();
            if (!left || i_ >= t_.size() || (t_[i_] != '+' && t_[i_] != '-')) {
                return left;
            }
            const char op = t_[i_++];
            const auto right = product();
            // The builtins return true on overflow, and the sum is then given up instead of
            // wrapping round.
            if (!right || (op == '+' ? __builtin_add_overflow(*left, *right, &*left)
                                     : __builtin_sub_overflow(*left, *right, &*left))) {
                return std::nullopt;
            }
        }
    }
    std::optional<long long> product() {
        auto left = unary();
        for (;;) {
            blanks();
            if (!left || i_ >= t_.size() || (t_[i_] != '*' && t_[i_] != '/' && t_[i_] != '%')) {
                return left;
            }
            const char op = t_[i_++];
            const auto right = unary();
            // Division and remainder by zero have no value; a factor of zero is fine.
            if (!right || (op != '*' && *right == 0)) {
                return std::nullopt;
            }
            if (op == '*') {
                if (__builtin_mul_overflow(*left, *right, &*left)) {
                    return std::nullopt;
                }
            } else if (*left == std::numeric_limits<long long>::min() && *right == -1) {
                // The one quotient that does not fit: the smallest value divided by -1 is one more
                // than the largest. C++ leaves it undefined, for "%" as well, so it must be caught
                // before the division.
                return std::nullopt;
            } else {
                // Both round towards zero, as the shell does: -7/2 is -3 and -7%2 is -1.
                left = op == '/' ? *left / *right : *left % *right;
            }
        }
    }
    // Reads signs, a parenthesised sum, a number or a name. Signs recurse, so they may be stacked:
    // "- -5" gives 5.
    std::optional<long long> unary() {
        blanks();
        if (i_ < t_.size() && (t_[i_] == '-' || t_[i_] == '+')) {
            const char op = t_[i_++];
            const auto v = unary();
            // The smallest value has no positive counterpart, so its negation would overflow.
            if (!v || (op == '-' && *v == std::numeric_limits<long long>::min())) {
                return std::nullopt;
            }
            return op == '-' ? -*v : *v;
        }
        if (i_ < t_.size() && t_[i_] == '(') {
            ++i_;
            const auto v = sum();
            blanks();
            if (!v || i_ >= t_.size() || t_[i_] != ')') {
                return std::nullopt;
            }
            ++i_;
            return v;
        }
        if (i_ < t_.size() && t_[i_] == '$') {
            ++i_; // "$x" reads as "x" here
        }
        if (i_ < t_.size() && isDigit(t_[i_])) {
            // Only the digits are taken here. In "0x10" the reading stops after "0", and the "x10"
            // left over makes value() give nothing.
            long long v = 0;
            while (i_ < t_.size() && isDigit(t_[i_])) {
                if (__builtin_mul_overflow(v, 10LL, &v) ||
                    __builtin_add_overflow(v, static_cast<long long>(t_[i_] - '0'), &v)) {
                    return std::nullopt;
                }
                ++i_;
            }
            return v;
        }
        if (i_ < t_.size() && isNameStart(t_[i_])) {
            const std::size_t start = i_;
            while (i_ < t_.size() && isNameByte(t_[i_])) {
                ++i_;
            }
            // Bounds the chain from name to name. A variable whose text is its own name would
            // otherwise be followed for ever: the count is handed to the inner evaluator, so the
            // ninth name in a row gives up.
            if (++names_ > 8) {
                return std::nullopt;
            }
            const ParameterValues &v = values_.parameter(t_.substr(start, i_ - start));
            // With several possible values there is no single number to return, so the expression
            // counts as not known.
            if (v.unknown || v.known.size() != 1) {
                return std::nullopt;
            }
            const auto &items = v.known[0].items;
            // A variable that is unset or empty counts as 0 in shell arithmetic.
            if (items.empty() || items[0].empty()) {
                return 0;
            }
            // A variable's text is itself an expression; only plain numbers are read here.
            Arithmetic inner(items[0], values_);
            inner.names_ = names_;
            return inner.value();
        }
        return std::nullopt;
    }

    std::string_view t_;
    ValueSource &values_;
    std::size_t i_ = 0;
    int names_ = 0;
};

// The fields of one word as its parts come: literal text, and each expansion's value, split
// at IFS when it stands unquoted (with `split`), "$@" giving a field per item.
class FieldBuilder {
public:
    // `separators` is what unquoted values are split at and is empty when nothing is split. `ifs`
    // is passed apart from it because "$*" in quotes is joined by its first character even then.
    // An empty IFS gives an empty joiner, and the items run together.
    FieldBuilder(std::string separators, bool split, std::size_t maxBytes, std::string_view ifs)
        : separators_(std::move(separators)), split_(split), maxBytes_(maxBytes),
          joiner_(ifs.substr(0, 1)) {}

    // Literal text is not split at IFS, only the values of expansions are. Even an empty literal
    // marks the field as begun, which is how an empty pair of quotes comes to be a field of its
    // own.
    void literal(std::string_view text) {
        append(text);
        have_ = true;
    }

    // Appends one value to the word. The first and last item of a list join the text around them:
    // with the items 1 and 2, "a$@b" in double quotes gives the fields "a1" and "2b". Where the
    // word is not split, the same list becomes the single text "a1 2b".
    void add(const Result &r, bool quoted) {
        if (r.multi && (quoted || !split_) && !(r.star && quoted)) {
            for (std::size_t n = 0; n < r.items.size(); ++n) {
                if (n > 0) {
                    if (split_) {
                        push();
                    } else {
                        append(" ");
                    }
                }
                append(r.items[n]);
                have_ = true;
            }
            return;
        }
        if (r.multi && !quoted) {
            // An unquoted list is split twice: at the borders between items and at IFS within
            // each. The items "a b" and "c" give the three fields a, b and c, and an empty item
            // leaves no field because nothing was begun.
            for (std::size_t n = 0; n < r.items.size(); ++n) {
                if (n > 0 && have_) {
                    push();
                }
                splitAppend(r.items[n]);
            }
            return;
        }
        if (r.multi) { // "$*" quoted: the items joined by the first character of IFS
            for (std::size_t n = 0; n < r.items.size(); ++n) {
                append(n ? joiner_ : std::string_view());
                append(r.items[n]);
            }
            have_ = true;
            return;
        }
        const std::string_view value = r.items.empty() ? std::string_view() : r.items[0];
        // An unknown value is appended whole: where it would split cannot be told, so its mark
        // stays within one field.
        if (split_ && !quoted && !r.unknown) {
            splitAppend(value);
        } else {
            append(value);
            // An unquoted value that is empty does not begin a field, so a word that is only "$x"
            // vanishes when x is empty. The same word in quotes leaves one empty field.
            have_ = have_ || quoted || !value.empty();
        }
    }

    // Past the bytes a word may make: it is taken as unknown, whatever else it holds.
    bool full() const { return tooLong_; }

    // Hands over the fields and leaves the builder spent, which is why it is callable only on an
    // rvalue. Without splitting there is exactly one field, even if it is empty; with splitting
    // there may be none.
    std::vector<std::string> take() && {
        if (tooLong_) {
            return {std::string(1, unknownText)};
        }
        if (have_ || !split_) {
            fields_.push_back(std::move(current_));
        }
        return std::move(fields_);
    }

private:
    void append(std::string_view text) {
        // The count runs over the whole word, not over one field, and is not reduced when a field
        // is finished. Once it passes the limit the word stays marked as too long.
        bytes_ += text.size();
        if (bytes_ > maxBytes_) {
            tooLong_ = true;
            return;
        }
        current_ += text;
    }
    void push() {
        fields_.push_back(std::move(current_));
        // A string that was moved from has an unspecified content, so it is cleared before the
        // next field is built in it.
        current_.clear();
        have_ = false;
    }
    // Blanks among the separators only end a field that was begun, so runs of them collapse. Any
    // other separator ends a field even if it is empty: with ":" in IFS, "a::b" gives "a", an
    // empty field and "b", while the last colon of "a:" adds none.
    void splitAppend(std::string_view text) {
        for (const char c : text) {
            const bool separator = separators_.find(c) != std::string::npos;
            const bool white = c == ' ' || c == '\t' || c == '\n';
            if (!separator) {
                append(std::string_view(&c, 1));
                have_ = true;
            } else if (white) {
                if (have_) {
                    push();
                }
            } else {
                push();
            }
        }
    }

    std::string separators_;
    bool split_;
    std::size_t maxBytes_;
    // A string and not a view, because the constructor may be given a temporary.
    std::string joiner_;
    std::vector<std::string> fields_;
    std::string current_;
    bool have_ = false;
    std::size_t bytes_ = 0;
    bool tooLong_ = false;
};

class Evaluator {
public:
    // The counters below belong to one evaluation and are shared by all the expansions nested in
    // it. Both arguments are kept by reference and must outlive the object.
    Evaluator(ValueSource &values, const ExpansionLimits &limits)
        : values_(values), limits_(limits) {}

    // Each possible list of fields of a text, or, with `split` false, each possible text (one
    // field). A text whose parts each have one value is built as it is read; one with a part
    // of several values is read whole and built for each choice.
    std::vector<std::vector<std::string>> fields(std::string_view raw, bool doubleQuoted,
                                                 bool split, bool asPattern = false) {
        // Operands, subscripts and arithmetic come back here for their own text, so the depth
        // counts texts within texts. One past the limit is unknown as a whole. The counter is
        // taken back on each way out, so neighbours do not add up.
        if (++depth_ > maxNesting) {
            --depth_;
            return {{std::string(1, unknownText)}};
        }
        Parser parser(raw);
        Parts parts;
        // IFS is read once before the word, so an assignment made by a part of this word does not
        // change how the word is split on this path.
        FieldBuilder built(split ? ifs() : std::string(), split, limits_.maxBytes, ifs());
        bool several = false;
        while (!several && !built.full() && parser.piece(parts, doubleQuoted)) {
            for (auto &part : parts) {
                if (part.kind == PartKind::literal) {
                    built.literal(asPattern && part.quoted ? escapedPattern(part.text) : part.text);
                    continue;
                }
                Results r = results(part);
                // Other than one value cannot be appended to a single line of fields. What was
                // built so far is dropped, and choices() starts again from the whole text.
                if (r.size() != 1) {
                    several = true;
                    break;
                }
                built.add(r[0], part.quoted);
            }
            // The part is already in the builder; left in the list, it would be added again with
            // the next piece.
            parts.clear();
        }
        std::vector<std::vector<std::string>> out;
        if (!several) {
            out.push_back(std::move(built).take());
        } else {
            // A new parser is needed because the first has moved on. The parts before the one with
            // several values are evaluated a second time, so the ValueSource may be asked twice
            // for the same script or be given the same assignment twice.
            Parts all = Parser(raw).parse(doubleQuoted);
            if (asPattern) {
                for (auto &part : all) {
                    if (part.kind == PartKind::literal && part.quoted) {
                        part.text = escapedPattern(part.text);
                    }
                }
            }
            out = choices(all, split);
        }
        --depth_;
        return out;
    }

    // Each possible text of a word read as the value of an operator or an assignment.
    std::vector<std::string> texts(std::string_view raw, bool doubleQuoted) {
        std::vector<std::string> out;
        for (auto &f : fields(raw, doubleQuoted, false)) {
            out.push_back(f.empty() ? std::string() : std::move(f[0]));
        }
        return out;
    }

    // Each possible pattern a word gives: quoted characters are escaped, so that they match
    // only themselves.
    std::vector<std::string> patterns(std::string_view raw, bool doubleQuoted) {
        std::vector<std::string> out;
        for (auto &f : fields(raw, doubleQuoted, false, true)) {
            out.push_back(f.empty() ? std::string() : std::move(f[0]));
        }
        return out;
    }

private:
    // Puts a backslash before each character that patternMatches() would read as special, so the
    // quoted text "a*b" becomes "a\*b" and matches only itself.
    static std::string escapedPattern(std::string_view text) {
        std::string out;
        for (const char c : text) {
            if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        return out;
    }

    std::string ifs() {
        const ParameterValues &v = values_.parameter("IFS");
        // Unknown, ambiguous or unset, IFS counts as the shell's default. A set but empty IFS is
        // something else: it falls through to the empty string below, and nothing is split.
        if (v.unknown || v.known.size() != 1 || !v.known[0].set) {
            return " \t\n";
        }
        return v.known[0].items.empty() ? std::string() : v.known[0].items[0];
    }

    // Every choice of one value per part, at most maxAlternatives of them: the parts with the
    // most values count as unknown until the choices fit.
    std::vector<std::vector<std::string>> choices(const Parts &parts, bool split) {
        std::vector<Results> choices;
        choices.reserve(parts.size());
        std::size_t bytes = 0;
        for (const auto &part : parts) {
            // Each part is evaluated once here, before anything is combined, so the number of
            // choices does not multiply the calls to the ValueSource.
            choices.push_back(results(part));
            std::size_t widest = 0;
            for (const auto &r : choices.back()) {
                std::size_t size = 0;
                for (const auto &item : r.items) {
                    // One byte more per item allows for the character that may join it to the
                    // next. Adding up the widest value of each part bounds the size of the largest
                    // choice before any is built.
                    size += item.size() + 1;
                }
                widest = std::max(widest, size);
            }
            bytes += widest;
            if (bytes > limits_.maxBytes) {
                return {{std::string(1, unknownText)}}; // more text than a word may make
            }
        }
        for (;;) {
            std::size_t product = 1;
            std::size_t widest = 0;
            for (std::size_t k = 0; k < choices.size(); ++k) {
                // Capped at one past the limit on each step, which is enough to see that there are
                // too many and keeps the product from overflowing.
                product = std::min(product * choices[k].size(), limits_.maxAlternatives + 1);
                if (choices[k].size() > choices[widest].size()) {
                    widest = k;
                }
            }
            if (product <= limits_.maxAlternatives) {
                break;
            }
            // Each round reduces one part to a single value, so the loop ends. With a limit of 8
            // and parts of 4 and 3 values, the 12 choices are too many; the part of 4 becomes
            // unknown and 3 choices are left.
            choices[widest] = {Result::none()};
        }
        std::vector<std::vector<std::string>> out;
        // One index per part, counted up like the digits of a number with the first part turning
        // fastest. For 2 and 3 values the picks run 0-0, 1-0, 0-1, 1-1, 0-2, 1-2. A word without
        // parts has no index and is built once.
        std::vector<std::size_t> pick(choices.size(), 0);
        const std::string separators = split ? ifs() : std::string();
        const std::string joiner = ifs();
        for (;;) {
            FieldBuilder built(separators, split, limits_.maxBytes, joiner);
            for (std::size_t k = 0; k < parts.size(); ++k) {
                if (parts[k].kind == PartKind::literal) {
                    built.literal(parts[k].text);
                } else {
                    built.add(choices[k][pick[k]], parts[k].quoted);
                }
            }
            auto fields = std::move(built).take();
            // Different picks can give the same fields, for example when an unquoted value is only
            // blanks in one and empty in the other.
            if (std::find(out.begin(), out.end(), fields) == out.end()) {
                out.push_back(std::move(fields));
            }
            std::size_t k = 0;
            // An index that reaches its count goes back to 0 and carries into the next part. When
            // the carry leaves the last one, all choices have been made.
            while (k < pick.size() && ++pick[k] == choices[k].size()) {
                pick[k++] = 0;
            }
            if (k == pick.size()) {
                break;
            }
        }
        return out;
    }

    Results results(const Part &part) {
        // A budget for the whole evaluation, not for this part. Nesting alone does not bound the
        // work, since each level can hold many parts. Once it is spent, all further parts are
        // unknown.
        if (++steps_ > 4096) {
            return {Result::none()};
        }
        switch (part.kind) {
        case PartKind::literal:
            return {Result::text(part.text)};
        case PartKind::command: {
            auto printed = values_.printed(part.text);
            if (!printed || printed->size() > limits_.maxBytes) {
                return {Result::none()};
            }
            // Command substitution drops the line ends at the end of the output, however many
            // there are; those in the middle stay.
            while (!printed->empty() && printed->back() == '\n') {
                printed->pop_back();
            }
            return {Result::text(std::move(*printed))};
        }
        case PartKind::arithmetic: {
            // Its text is expanded first, then evaluated.
            Results out;
            // Read as inside double quotes, so "$x" and "$(...)" in the expression are replaced by
            // their text first. Each possible text is evaluated by itself, and equal numbers are
            // merged.
            for (const auto &text : texts(part.text, true)) {
                const auto v = Arithmetic(text, values_).value();
                addResult(out, v ? Result::text(std::to_string(*v)) : Result::none());
            }
            return out.empty() ? Results{Result::none()} : out;
        }
        case PartKind::process:
            // The word receives the name of a file that stands for the substitution; the source
            // chooses that name.
            return {Result::text(values_.substitutedFile(part.text, part.reads))};
        case PartKind::parameter:
            return parameter(part);
        }
        return {Result::none()};
    }

    // The values a parameter holds, before any operator.
    Results base(const Part &part) {
        Results out;
        const std::string &name = part.name;
        if (name.size() == 1 && name[0] == unknownText) {
            return {Result::none()};
        }
        const bool all = part.subscript && (*part.subscript == "@" || *part.subscript == "*");
        // These read the list of positional parameters. "0" is left out, because that list begins
        // with "$1".
        if (name == "@" || name == "*" || (isDigit(name[0]) && name != "0") || name == "#") {
            const ParameterValues &positional = values_.positional();
            if (positional.unknown) {
                // A parameter can be unknown and still have known values. Unknown is then one more
                // alternative beside them.
                out.push_back(Result::none());
            }
            for (const auto &value : positional.known) {
                if (name == "#") {
                    out.push_back(Result::text(std::to_string(value.items.size())));
                } else if (name == "@" || name == "*") {
                    out.push_back({value.items, true, name == "*", false});
                } else {
                    // Cut to nine digits, so the number fits and std::stoul cannot throw for its
                    // range.
                    const std::size_t n = std::stoul(name.substr(0, 9));
                    // "$1" is item 0. A number past the end gives a missing value, so that
                    // "${3:-w}" takes its word when there are two parameters.
                    out.push_back(n <= value.items.size() ? Result::text(value.items[n - 1])
                                                          : Result::missing());
                }
            }
            return out;
        }
        if (!isNameStart(name[0])) {
            return {Result::none()}; // "$?", "$$", "$!", "$-", "$0", "$_"
        }
        // A subscript is expanded while the values are read, which may change them: then a
        // copy is read.
        const ParameterValues &held = values_.parameter(name);
        const ParameterValues copy = part.subscript ? held : ParameterValues{};
        const ParameterValues &values = part.subscript ? copy : held;
        if (values.unknown) {
            out.push_back(Result::none());
        }
        for (const auto &value : values.known) {
            std::size_t size = 0;
            for (const auto &item : value.items) {
                size += item.size() + 1;
            }
            if (size > limits_.maxBytes) {
                out.push_back(Result::none()); // too long to be read as a word
                continue;
            }
            if (all) {
                // A variable that is not set gives an empty list here, not a list with one empty
                // item.
                out.push_back({value.set ? value.items : std::vector<std::string>{}, true,
                               *part.subscript == "*", false});
                continue;
            }
            // Without a subscript the first item is read, so "$a" of an array is "${a[0]}", and a
            // scalar is a list of one.
            std::optional<long long> index = 0;
            if (part.subscript) {
                const auto subscripts = texts(*part.subscript, true);
                // The subscript is expanded as text and then evaluated as arithmetic. If it has
                // several possible texts, no single item can be named and the value is unknown.
                index = subscripts.size() == 1 ? Arithmetic(subscripts[0], values_).value()
                                               : std::nullopt;
            }
            if (!index) {
                out.push_back(Result::none());
                continue;
            }
            long long at = *index;
            const auto count = static_cast<long long>(value.items.size());
            if (at < 0) {
                // A negative subscript counts from the end: with 3 items, -1 becomes 2. -4 becomes
                // -1, which is still outside and gives a missing value.
                at += count;
            }
            out.push_back(value.set && at >= 0 && at < count
                              ? Result::text(value.items[static_cast<std::size_t>(at)])
                              : Result::missing());
        }
        return out;
    }

    // Runs each value through three stages: base() reads it, withPrefix() applies "#" or "!", and
    // withOperator() applies the rest. An unknown value skips the last two, because neither a
    // length nor a trimmed text can be told from it. Equal results are merged, and more of them
    // than the limit allows become one unknown.
    Results parameter(const Part &part) {
        if (part.op == "names") {
            return {Result::none()};
        }
        Results values = base(part);
        Results out;
        for (auto &value : values) {
            if (value.unknown) {
                addResult(out, Result::none());
                continue;
            }
            for (auto &r : withPrefix(part, value)) {
                for (auto &done : withOperator(part, r)) {
                    addResult(out, std::move(done));
                }
            }
        }
        if (out.size() > limits_.maxAlternatives) {
            return {Result::none()};
        }
        return out;
    }

    // "#" turns a list into its number of items and a text into its number of characters, 0 for an
    // unset variable. "!" on a text follows it as the name of another parameter, which may itself
    // have several values.
    Results withPrefix(const Part &part, Result value) {
        if (part.prefix == '#') {
            if (value.multi) {
                return {Result::text(std::to_string(value.items.size()))};
            }
            return {Result::text(std::to_string(characters(value.items.at(0))))};
        }
        if (part.prefix == '!') {
            if (value.multi) {
                // "${!a[@]}": the indices of a plain array.
                std::vector<std::string> keys;
                for (std::size_t n = 0; n < value.items.size(); ++n) {
                    keys.push_back(std::to_string(n));
                }
                value.items = std::move(keys);
                return {value};
            }
            const std::string &target = value.items.at(0);
            // The count is not taken back, so it limits the indirections of the whole evaluation,
            // not only those that follow one another.
            if (target.empty() || ++indirections_ > 8) {
                return {Result::none()};
            }
            Part indirect;
            indirect.kind = PartKind::parameter;
            // The text may name an item as well as a variable: "a[2]" is divided into the name "a"
            // and the subscript "2", whose length is the 4 bytes less the position 1 and the two
            // brackets.
            const std::size_t open = target.find('[');
            indirect.name = target.substr(0, open);
            if (open != std::string::npos && target.ends_with("]")) {
                indirect.subscript = target.substr(open + 1, target.size() - open - 2);
            }
            // Only names and numbers are followed. A text such as "@" or "a b" gives an unknown
            // value.
            if (!std::all_of(indirect.name.begin(), indirect.name.end(), isNameByte) ||
                indirect.name.empty()) {
                return {Result::none()};
            }
            // base() looks at neither prefix nor operator, so exactly one step of indirection is
            // made. The operator of the outer part is applied afterwards to what was found.
            return base(indirect);
        }
        return {std::move(value)};
    }

    // One operator on one value; each item of a list on its own.
    Results withOperator(const Part &part, const Result &value) {
        const std::string &op = part.op;
        if (op.empty()) {
            return {value};
        }
        // Separates the colon that widens an operator from the operator ":" itself. ":-" gives the
        // kind "-" with the colon set; a lone ":" keeps its own kind and is taken for a substring
        // further down.
        const bool colon = op[0] == ':' && op.size() == 2;
        const char kind = colon ? op[1] : op[0];
        if (op.size() <= 2 && (kind == '-' || kind == '=' || kind == '+' || kind == '?') &&
            (op.size() == 1 || colon)) {
            // Without a value ("${x-w}" of an unset x, "${x:-w}" of an empty one) the word
            // stands, and for "+" the other way round.
            const bool unset = value.unset || (value.multi && value.items.empty());
            const bool empty = unset || (!value.multi && value.items[0].empty());
            const bool missing = colon ? empty : unset;
            // Both cases that do not use the word are caught at once. For "-" with a value present
            // the sides are false and false, and the value stands. For "+" without a value they
            // are true and true, and the result is empty.
            if ((kind == '+') == missing) {
                return kind == '+' ? Results{Result::text("")} : Results{value};
            }
            if (kind == '?') {
                return {value};
            }
            Results out;
            // The word is expanded only once it is known to be needed, so a command or an
            // assignment inside it has no effect when the value stands.
            for (auto &text : texts(part.word, part.quoted)) {
                if (kind == '=') {
                    // Done before the text is moved away below, and once for each possible text,
                    // so later reads of the parameter go through what the source made of the
                    // assignment.
                    values_.assign(part.name, text);
                }
                addResult(out, Result::text(std::move(text)));
            }
            return out;
        }
        Results out;
        if (kind == '#' || kind == '%') {
            for (const auto &pattern : patterns(part.word, part.quoted)) {
                addResult(out, eachItem(value, [&](const std::string &item) {
                              // A doubled operator asks for the longest match: "##" and "%%" have
                              // two bytes, "#" and "%" one.
                              return trimmed(item, pattern, kind == '#', op.size() == 2);
                          }));
            }
            return out;
        }
        if (kind == '/') {
            for (const auto &pattern : patterns(part.word, part.quoted)) {
                for (const auto &replacement : part.hasWord2 ? replacements(part.word2, part.quoted)
                                                             : std::vector<std::string>{""}) {
                    addResult(out, eachItem(value, [&](const std::string &item) {
                                  return replaced(item, pattern, replacement, op);
                              }));
                }
            }
            return out;
        }
        if (kind == '^' || kind == ',' || kind == '~') {
            // Without a pattern the change applies to any character, which "?" says. A pattern
            // limits it to the characters it matches.
            for (const auto &pattern : part.word.empty() ? std::vector<std::string>{"?"}
                                                         : patterns(part.word, part.quoted)) {
                addResult(out, eachItem(value, [&](const std::string &item) {
                              return caseChanged(item, pattern, kind, op.size() == 2);
                          }));
            }
            return out;
        }
        if (op == ":") {
            return {substring(part, value)};
        }
        if (op == "@") {
            return {transformed(part.word, value)};
        }
        return {Result::none()};
    }

    // Applies a change to each item and keeps the flags, so a list stays a list and "$*" is still
    // joined later. If the change fails for one item, the whole value is unknown, since a list
    // with a gap would pass for a known one.
    template <typename Change> Result eachItem(const Result &value, Change change) {
        Result out = value;
        for (auto &item : out.items) {
            const auto changed = change(item);
            if (!changed) {
                return Result::none();
            }
            item = *changed;
        }
        return out;
    }

    // The replacement of "${x/pat/rep}": an unquoted "&" stands for what matched (bash 5.2's
    // patsub_replacement), marked here by a byte of its own.
    std::vector<std::string> replacements(std::string_view raw, bool doubleQuoted) {
        // Parsed here instead of through fields(), because the "&" must be marked while quoted and
        // unquoted literals can still be told apart. An escaped "\&" is a quoted literal and keeps
        // its plain byte.
        Parts parts = Parser(raw).parse(doubleQuoted);
        for (auto &part : parts) {
            if (part.kind == PartKind::literal && !part.quoted) {
                std::replace(part.text.begin(), part.text.end(), '&', matchedMark);
            }
        }
        std::vector<std::string> out;
        for (auto &f : choices(parts, false)) {
            out.push_back(f.empty() ? std::string() : std::move(f[0]));
        }
        return out;
    }
    static constexpr char matchedMark = '\x1d';

    // Values past this size are not matched against patterns (each match may try every
    // start and end).
    static constexpr std::size_t maxPatternText = 4096;

    std::optional<std::string> trimmed(const std::string &item, const std::string &pattern,
                                       bool front, bool longest) {
        if (holdsUnknownText(pattern) || item.size() > maxPatternText) {
            return std::nullopt;
        }
        const std::size_t n = item.size();
        for (std::size_t k = 0; k <= n; ++k) {
            const std::size_t len = longest ? n - k : k;
            const std::string_view piece = front ? std::string_view(item).substr(0, len)
                                                 : std::string_view(item).substr(n - len);
            if (patternMatches(pattern, piece)) {
                return front ? item.substr(len) : item.substr(0, n - len);
            }
        }
        return item;
    }

    // Handles the four forms by the operator: "/" replaces the first match, "//" each match, "/#"
    // one at the start and "/%" one at the end. Where several lengths match, the longest is taken.
    // An unknown pattern or an oversized text gives no value.
    std::optional<std::string> replaced(const std::string &item, const std::string &pattern,
                                        const std::string &replacement, const std::string &op) {
        if (holdsUnknownText(pattern) || item.size() > maxPatternText) {
            return std::nullopt;
        }
        const auto fill = [&](std::string_view matched) {
            std::string out;
            for (const char c : replacement) {
                if (c == matchedMark) {
                    out += matched;
                } else {
                    out += c;
                }
            }
            return out;
        };
        const std::size_t n = item.size();
        if (op == "/#" || op == "/%") {
            // The index is lowered in the test, so the body sees n down to 0. An empty match
            // counts here: an empty pattern with "/#" matches at length 0 and puts the replacement
            // in front of the text, and with "/%" behind it.
            for (std::size_t k = n + 1; k-- > 0;) {
                const std::size_t from = op == "/#" ? 0 : n - k;
                if (patternMatches(pattern, std::string_view(item).substr(from, k))) {
                    return op == "/#" ? fill(item.substr(0, k)) + item.substr(k)
                                      : item.substr(0, n - k) + fill(item.substr(n - k));
                }
            }
            return item;
        }
        std::string out;
        std::size_t i = 0;
        bool done = false;
        // Walks the text once, copying bytes until a match begins, and goes on after the match, so
        // replaced text is not searched again. With "X" replaced by "-", "aXbX" becomes "a-bX" for
        // "/" and "a-b-" for "//".
        while (i <= n) {
            std::optional<std::size_t> length;
            if (!done && !pattern.empty()) {
                for (std::size_t k = n - i + 1; k-- > 0;) {
                    if (patternMatches(pattern, std::string_view(item).substr(i, k))) {
                        length = k;
                        break;
                    }
                }
            }
            // An empty match is not replaced: it would not move the position forward and the loop
            // would not end.
            if (length && *length > 0) {
                out += fill(item.substr(i, *length));
                i += *length;
                done = op == "/";
                continue;
            }
            if (i < n) {
                out += item[i];
            }
            ++i;
        }
        return out;
    }

    // The pattern is tested against single characters, not against the text as a whole. "abc"
    // becomes "Abc" for "^" and "ABC" for "^^", and "^^" with "[ab]" gives "ABc". Without `all`
    // the loop ends after the first character, whether it matched or not.
    static std::optional<std::string> caseChanged(const std::string &item,
                                                  const std::string &pattern, char kind, bool all) {
        std::string out = item;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (patternMatches(pattern, std::string_view(out).substr(i, 1))) {
                out[i] = kind == '^'   ? asciiUpper(out[i])
                         : kind == ',' ? asciiLower(out[i])
                                       : asciiToggle(out[i]);
            }
            if (!all) {
                break;
            }
        }
        return out;
    }

    Result substring(const Part &part, const Result &value) {
        const std::string &word = part.word;
        std::size_t colon = std::string::npos;
        int depth = 0;
        for (std::size_t i = 0; i < word.size(); ++i) {
            depth += word[i] == '(' ? 1 : word[i] == ')' ? -1 : 0;
            // Only a colon outside parentheses parts the offset from the length. With a "?" in the
            // word a colon may belong to "a ? b : c", so nothing is parted; Arithmetic does not
            // read a "?" left in the text, and the result is unknown.
            if (word[i] == ':' && depth == 0 && word.find('?') == std::string::npos) {
                colon = i;
                break;
            }
        }
        const auto number = [&](std::string_view text) -> std::optional<long long> {
            const auto expanded = texts(text, true);
            return expanded.size() == 1 ? Arithmetic(expanded[0], values_).value() : std::nullopt;
        };
        const auto offset = number(std::string_view(word).substr(0, colon));
        std::optional<long long> length;
        if (colon != std::string::npos) {
            length = number(std::string_view(word).substr(colon + 1));
            // A length that is written but cannot be evaluated must not be taken for an absent
            // one, which would mean the rest of the text.
            if (!length) {
                return Result::none();
            }
        }
        if (!offset) {
            return Result::none();
        }
        const auto slice = [&](long long size, long long &from, long long &count) {
            // The start is held between 0 and the size, and the count to what follows it, so the
            // range stays within the value. A negative length is a position counted from the end:
            // for "abcdef" with offset 1 and length -2 the count is 6-2-1 = 3, which gives "bcd".
            from = *offset < 0 ? std::max(0LL, size + *offset) : std::min(*offset, size);
            count = size - from;
            if (length) {
                count =
                    *length < 0 ? std::max(0LL, size + *length - from) : std::min(*length, count);
            }
        };
        long long from = 0;
        long long count = 0;
        if (value.multi) {
            // "${@:2}" counts from $0, which the list does not hold.
            const bool positional = part.name == "@" || part.name == "*";
            std::vector<std::string> items = value.items;
            if (positional) {
                items.insert(items.begin(), std::string(1, unknownText));
            }
            slice(static_cast<long long>(items.size()), from, count);
            Result out = value;
            out.items.assign(items.begin() + from, items.begin() + from + count);
            return out;
        }
        const std::string &text = value.items.at(0);
        if (!std::all_of(text.begin(), text.end(),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            return Result::none(); // counted in characters; ASCII only here
        }
        slice(static_cast<long long>(text.size()), from, count);
        return Result::text(
            text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
    }

    // Applies "${x@...}" to each item. The operand has to be a single letter; letters that are not
    // handled give an unknown value.
    Result transformed(std::string_view how, const Result &value) {
        if (how.size() != 1) {
            return Result::none();
        }
        const char c = how[0];
        if (c == 'P' || c == 'A' || c == 'a' || c == 'K' || c == 'k') {
            return Result::none(); // prompt expansion, declarations, attributes, pairs
        }
        Result out = value;
        for (auto &item : out.items) {
            if (c == 'U' || c == 'L' || c == 'u') {
                for (std::size_t i = 0; i < item.size(); ++i) {
                    // "u" raises only the first character, while "U" and "L" go through the whole
                    // item.
                    if (c == 'u' && i > 0) {
                        break;
                    }
                    item[i] = c == 'L' ? asciiLower(item[i]) : asciiUpper(item[i]);
                }
            } else if (c == 'E') {
                std::string expanded;
                appendEscaped(item, expanded);
                item = std::move(expanded);
            } else if (c == 'Q') {
                std::string quoted = "'";
                for (const char ch : item) {
                    // A single quote cannot stand inside single quotes, so it is written as an
                    // end, an escaped quote and a new start: it's becomes 'it'\''s'.
                    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
                }
                item = quoted + "'";
            } else {
                return Result::none();
            }
        }
        return out;
    }

    // Expansions nested in expansions are followed this deep.
    static constexpr int maxNesting = 16;

    ValueSource &values_;
    const ExpansionLimits &limits_;
    std::size_t steps_ = 0;
    int indirections_ = 0;
    int depth_ = 0;
};

// One bracket expression "[...]" at `p` (just after "["): whether it matches `c`, and where
// the pattern goes on; nothing when it does not close.
std::optional<std::pair<bool, std::size_t>> bracket(std::string_view p, std::size_t i, char c) {
    // For "[a-c]x" with the index 1 and the character b, the result is true and 5, the position of
    // the "x".
    bool negate = false;
    if (i < p.size() && (p[i] == '!' || p[i] == '^')) {
        negate = true;
        ++i;
    }
    bool matched = false;
    bool first = true;
    // A "]" in the first place is a member of the set and does not close it: "[]a]" matches "]" or
    // "a".
    while (i < p.size() && (first || p[i] != ']')) {
        first = false;
        if (p.substr(i, 2) == "[:") {
            const std::size_t close = p.find(":]", i + 2);
            // Without its ":]" the "[" is an ordinary member of the set. A class with a name that
            // is not listed matches nothing.
            if (close != std::string_view::npos) {
                const std::string_view name = p.substr(i + 2, close - i - 2);
                // The cctype functions are undefined for negative values, which a plain char may
                // have for bytes from 0x80 on.
                const auto u = static_cast<unsigned char>(c);
                const bool in = name == "alpha"    ? std::isalpha(u) != 0
                                : name == "digit"  ? std::isdigit(u) != 0
                                : name == "alnum"  ? std::isalnum(u) != 0
                                : name == "upper"  ? std::isupper(u) != 0
                                : name == "lower"  ? std::islower(u) != 0
                                : name == "space"  ? std::isspace(u) != 0
                                : name == "punct"  ? std::ispunct(u) != 0
                                : name == "xdigit" ? std::isxdigit(u) != 0
                                : name == "blank"  ? (c == ' ' || c == '\t')
                                : name == "cntrl"  ? std::iscntrl(u) != 0
                                : name == "print"  ? std::isprint(u) != 0
                                : name == "graph"  ? std::isgraph(u) != 0
                                                   : false;
                matched = matched || in;
                i = close + 2;
                continue;
            }
        }
        char low = p[i];
        if (low == '\\' && i + 1 < p.size()) {
            low = p[++i];
        }
        ++i;
        char high = low;
        // A "-" makes a range only if a character other than "]" follows. In "[a-]" it is a member
        // of the set like the "a".
        if (i + 1 < p.size() && p[i] == '-' && p[i + 1] != ']') {
            high = p[i + 1];
            if (high == '\\' && i + 2 < p.size()) {
                high = p[i + 2];
                ++i;
            }
            i += 2;
        }
        matched = matched || (c >= low && c <= high);
    }
    // The pattern ended before the closing "]", so this is no bracket expression, and
    // patternMatches() takes the "[" for an ordinary character.
    if (i >= p.size()) {
        return std::nullopt;
    }
    return std::pair{matched != negate, i + 1};
}

} // namespace

// Gives the alternatives of a command word, each a list of fields. If x may be "1" or "2 3" and
// IFS is the default, "a$x" gives the lists {a1} and {a2, 3}. A list may be empty, when the word
// is an unquoted expansion without text.
std::vector<std::vector<std::string>> expandWord(std::string_view raw, ValueSource &values,
                                                 const ExpansionLimits &limits) {
    return Evaluator(values, limits).fields(raw, false, true);
}

// As for the right side of an assignment: quotes are removed and expansions made, but nothing is
// split, so each alternative is one text. The items of "$@" are joined by spaces.
std::vector<std::string> expandValue(std::string_view raw, ValueSource &values,
                                     const ExpansionLimits &limits) {
    return Evaluator(values, limits).texts(raw, false);
}

std::vector<std::string> expandBody(std::string_view body, ValueSource &values,
                                    const ExpansionLimits &limits) {
    // Inside a body a backslash escapes only "$", "`", "\" and a line end, and quotes are
    // ordinary characters: as inside double quotes, less the double quote itself.
    std::string quoted;
    quoted.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        // Escaped, the quote comes out of the double-quoted reading as the plain character it is
        // in a body.
        if (body[i] == '"') {
            quoted += "\\\"";
        } else if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '"') {
            // The backslash is doubled so that it stays in the text, and the quote after it is
            // handled by the next round. The two bytes of \" become \\\" and are read back as \".
            quoted += "\\\\";
        } else {
            quoted += body[i];
        }
    }
    return Evaluator(values, limits).texts(quoted, true);
}

// The pattern has to cover the whole text, not a part of it. "*" and "?" match any byte, "/"
// included, and a backslash makes the next character stand for itself.
bool patternMatches(std::string_view p, std::string_view t) {
    // Backtracking to the last "*", as globs are matched: at most pattern times text steps.
    std::size_t pi = 0;
    std::size_t ti = 0;
    // Where the pattern goes on after the last "*"; `mark` is the position in the text up to which
    // that star has matched so far.
    std::optional<std::size_t> star;
    std::size_t mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = ++pi;
            mark = ti;
            continue;
        }
        bool step = false;
        // A pattern element is one byte long unless a bracket expression or an escape says
        // otherwise below. If the pattern is already used up, no step is made and only an earlier
        // star can help.
        std::size_t next = pi + 1;
        if (pi < p.size()) {
            if (p[pi] == '?') {
                step = true;
            } else if (p[pi] == '[') {
                if (const auto b = bracket(p, pi + 1, t[ti])) {
                    step = b->first;
                    next = b->second;
                } else {
                    step = t[ti] == '[';
                }
            } else if (p[pi] == '\\' && pi + 1 < p.size()) {
                step = p[pi + 1] == t[ti];
                next = pi + 2;
            } else {
                step = p[pi] == t[ti];
            }
        }
        if (step) {
            pi = next;
            ++ti;
        } else if (star) {
            // The star takes one more byte and the rest of the pattern is tried again. For "*ab"
            // and "aab", the "b" first meets the second "a"; the star then takes the first "a",
            // and "ab" matches. Going back to the last star is enough, as an earlier one could not
            // reach more.
            pi = *star;
            ti = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up; stars that are left can match nothing, anything else in the pattern
    // cannot.
    while (pi < p.size() && p[pi] == '*') {
        ++pi;
    }
    return pi == p.size();
}

std::size_t hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::size_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::size_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::size_t>(c - 'A' + 10);
    }
    // One more than the largest digit. Callers test for less than 16 to see whether the character
    // was a digit at all.
    return 16;
}

// Appends the text with its backslash escapes decoded. Returns false at "\c", which ends the
// output there; what came before it is already in `out`. True means that the whole text was read.
bool appendEscaped(std::string_view text, std::string &out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last character has nothing to escape and is copied like any other.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        case 'e':
        case 'E':
            out += '\x1b';
            break;
        case '\\':
        case '\'':
        case '"':
        case '`':
        case '$':
        case '?':
            out += e;
            break;
        case 'c':
            return false;
        case 'x': {
            std::size_t value = 0;
            std::size_t digits = 0;
            // Takes at most two digits: "\x41g" gives "A" and then "g". Without any digit the "\x"
            // is kept as written.
            while (digits < 2 && i + 1 < text.size() && hexDigitValue(text[i + 1]) < 16) {
                value = value * 16 + hexDigitValue(text[++i]);
                ++digits;
            }
            if (digits == 0) {
                out += "\\x";
            } else {
                out += static_cast<char>(value);
            }
            break;
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            std::size_t value = static_cast<std::size_t>(e - '0');
            // The digit that chose this case counts as the first, and up to three more follow. So
            // "\101" and "\0101" both give 65, the letter "A".
            for (int digits = 1;
                 digits < 4 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7';
                 ++digits) {
                value = value * 8 + static_cast<std::size_t>(text[++i] - '0');
            }
            // Four octal digits can exceed a byte, so only the low eight bits are kept: "\0777" is
            // 511 and gives 255.
            out += static_cast<char>(value & 0xff);
            break;
        }
        default:
            // An escape that is not listed is left as it was, with its backslash.
            out += '\\';
            out += e;
        }
    }
    return true;
}

// Splits plain text by the same rules as FieldBuilder::splitAppend(): blanks in `ifs` collapse,
// other separators each end a field, and a separator at the end adds no empty one. With an empty
// `ifs` the whole text is one field, and empty text gives none.
std::vector<std::string> splitFields(std::string_view text, std::string_view ifs) {
    std::vector<std::string> fields;
    std::string current;
    bool have = false;
    for (const char c : text) {
        const bool separator = ifs.find(c) != std::string_view::npos;
        if (!separator) {
            current += c;
            have = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (have) {
                fields.push_back(std::move(current));
                current.clear();
                have = false;
            }
        } else {
            fields.push_back(std::move(current));
            current.clear();
            have = false;
        }
    }
    if (have) {
        fields.push_back(std::move(current));
    }
    return fields;
}

} // namespace tarnwick::shell
