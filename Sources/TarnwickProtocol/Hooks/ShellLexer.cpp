#include "TarnwickProtocol/Hooks/ShellLexer.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tarnwick::shell {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The bytes that end a word outside quotes.
bool isMeta(char c) {
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '|':
    case '&':
    case ';':
    case '(':
    case ')':
    case '<':
    case '>':
        return true;
    default:
        return false;
    }
}

// A byte that neither ends a word nor starts a quote, an escape or an expansion.
bool isPlainInWord(char c) {
    return !isMeta(c) && c != '\\' && c != '\'' && c != '"' && c != '`' && c != '$';
}

bool isNameStart(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameChar(char c) {
    return isNameStart(c) || isDigit(c);
}

bool isSpecialParameter(char c) {
    return c == '@' || c == '*' || c == '#' || c == '?' || c == '$' || c == '!' || c == '-' ||
           isDigit(c);
}

// The end of what opens at `open` ("(" or "{" after a "$"): the byte after its closing
// bracket, or the text's size.
std::size_t bracketedEnd(std::string_view text, std::size_t open) {
    const char opening = text[open];
    const char closing = opening == '(' ? ')' : '}';
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == opening) {
            ++depth;
        } else if (text[i] == closing && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// "{a[i]}" in "{a[i]}>x": bash assigns the descriptor to an array element, whatever the
// subscript holds, when the subscript is not empty and its closing "]" is the last byte before
// the "}". It finds that "]" as it skips a subscript: brackets nest, and a backslash, quotes,
// backticks and "$(...)" or "${...}" hide the brackets inside them. Otherwise ("{a[]}",
// "{a[1][2]}") the word is a command's word like any other.
bool isElementDescriptorWord(std::string_view raw) {
    if (raw.size() < 5 || raw.front() != '{' || !raw.ends_with("]}") || !isNameStart(raw[1])) {
        return false;
    }
    std::size_t n = 1;
    while (n < raw.size() && isNameChar(raw[n])) {
        ++n;
    }
    if (raw[n] != '[') {
        return false;
    }
    const std::string_view inside = raw.substr(0, raw.size() - 1); // less the "}"
    int depth = 1;
    std::size_t i = n + 1;
    while (i < inside.size()) {
        const char c = inside[i];
        if (c == '\\') {
            i += 2;
        } else if (c == '`') {
            const std::size_t close = inside.find('`', i + 1);
            i = close == std::string_view::npos ? inside.size() : close + 1;
        } else if (c == '\'') {
            const std::size_t close = inside.find('\'', i + 1);
            i = close == std::string_view::npos ? inside.size() : close + 1;
        } else if (c == '"') {
            ++i;
            while (i < inside.size() && inside[i] != '"') {
                i += inside[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '$' && i + 1 < inside.size() &&
                   (inside[i + 1] == '(' || inside[i + 1] == '{')) {
            i = bracketedEnd(inside, i + 1);
        } else if (c == '[') {
            ++depth;
            ++i;
        } else if (c == ']' && --depth == 0) {
            return i > n + 1 && i + 1 == inside.size();
        } else {
            ++i;
        }
    }
    return false;
}

// "2" in "2>x", "{fd}" in "{fd}>x". A number is a descriptor only while it fits bash's int;
// a longer one is a word of its own.
bool isDescriptorWord(std::string_view raw) {
    if (raw.empty()) {
        return false;
    }
    if (std::all_of(raw.begin(), raw.end(), isDigit)) {
        const std::size_t first = std::min(raw.find_first_not_of('0'), raw.size());
        const std::string_view significant = raw.substr(first);
        return significant.size() < 10 || (significant.size() == 10 && significant <= "2147483647");
    }
    if (raw.size() < 3 || raw.front() != '{' || raw.back() != '}' || !isNameStart(raw[1])) {
        return false;
    }
    for (char c : raw.substr(1, raw.size() - 2)) {
        if (!isNameChar(c)) {
            return false;
        }
    }
    return true;
}

// Reserved words after which the next word is again a command word.
bool opensCommand(std::string_view word) {
    for (std::string_view w :
         {"then", "else", "elif", "do", "if", "while", "until", "!", "{", "time"}) {
        if (word == w) {
            return true;
        }
    }
    return false;
}

int hexDigit(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "${x@P}", "${a[1]@P}", "${!x@P}": a parameter, then the operator that expands its value as
// a prompt is expanded ("${x:-@P}" only yields the text "@P").
bool isPromptExpansion(std::string_view expansion) {
    if (!expansion.starts_with("${") || !expansion.ends_with("@P}")) {
        return false;
    }
    std::string_view parameter = expansion.substr(2, expansion.size() - 5);
    if (parameter.starts_with("!")) {
        parameter.remove_prefix(1);
    }
    if (parameter.size() == 1 && isSpecialParameter(parameter[0])) {
        return true;
    }
    if (parameter.ends_with("]")) {
        const std::size_t open = parameter.find('[');
        if (open == std::string_view::npos) {
            return false;
        }
        parameter = parameter.substr(0, open);
    }
    if (parameter.empty()) {
        return false;
    }
    const bool digits = std::all_of(parameter.begin(), parameter.end(), isDigit);
    return digits || (isNameStart(parameter[0]) &&
                      std::all_of(parameter.begin(), parameter.end(), isNameChar));
}

// Whether arithmetic reads values that only the running shell knows: bash evaluates the value
// of each variable it names as arithmetic in turn, so "a[$(cmd)]" held in one runs cmd, and
// so does such a text that an expansion or a substitution yields.
bool arithmeticReadsValues(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '$' || c == '`') {
            return true;
        }
        // "0x1f" and "16#ff" are numbers.
        if (isNameStart(c) && (i == 0 || !(isNameChar(text[i - 1]) || text[i - 1] == '#'))) {
            return true;
        }
    }
    return false;
}

// Whether "${...}" evaluates text that only the running shell knows: a subscript or an offset
// is arithmetic ("${a[i]}", "${s:i}"), "${!x}" expands the variable that x names, subscript
// included, and "${x:=a[$(cmd)]}" stores a name that a later arithmetic evaluation runs.
bool bracedEvaluatesValues(std::string_view expansion) {
    std::string_view in = expansion.substr(2, expansion.size() - 3);
    const bool indirect = in.size() > 1 && in.starts_with("!");
    if (indirect || (in.size() > 1 && in.starts_with("#"))) {
        in.remove_prefix(1);
    }
    std::size_t n = 0;
    if (!in.empty() && isNameStart(in[0])) {
        while (n < in.size() && isNameChar(in[n])) {
            ++n;
        }
    } else if (!in.empty() && isDigit(in[0])) {
        while (n < in.size() && isDigit(in[n])) {
            ++n;
        }
    } else if (!in.empty() && isSpecialParameter(in[0])) {
        n = 1;
    } else {
        return false;
    }
    std::string_view rest = in.substr(n);
    bool listsAll = false;
    if (rest.starts_with("[")) {
        int depth = 0;
        std::size_t close = 0;
        for (; close < rest.size(); ++close) {
            depth += rest[close] == '[' ? 1 : rest[close] == ']' ? -1 : 0;
            if (depth == 0) {
                break;
            }
        }
        const std::string_view subscript = rest.substr(1, close > 0 ? close - 1 : 0);
        listsAll = subscript == "@" || subscript == "*";
        if (!listsAll && arithmeticReadsValues(subscript)) {
            return true;
        }
        rest = close < rest.size() ? rest.substr(close + 1) : std::string_view();
    }
    // "${!x*}", "${!x@}" and "${!a[@]}" list names and keys.
    if (indirect && !listsAll && rest != "*" && rest != "@") {
        return true;
    }
    if (rest.starts_with(":") &&
        (rest.size() == 1 || std::string_view("-=+?").find(rest[1]) == std::string_view::npos)) {
        return arithmeticReadsValues(rest.substr(1));
    }
    if (rest.starts_with(":=") || rest.starts_with("=")) {
        const std::string_view value = rest.substr(rest.find('=') + 1);
        const std::size_t open = value.find('[');
        return open != std::string_view::npos &&
               value.find_first_of("$`", open) != std::string_view::npos;
    }
    return false;
}

// A token of an operator, a parenthesis or a line end.
Token operatorAt(TokenKind kind, std::string_view op, std::size_t begin, std::size_t end) {
    Token token;
    token.kind = kind;
    token.op = op;
    token.begin = begin;
    token.end = end;
    return token;
}

// A command that only the running shell knows: it runs the value of `text`.
Script unknownCommand(std::string_view text, std::size_t begin, std::size_t end) {
    Token unknown;
    unknown.word.raw = text;
    unknown.word.value = text;
    unknown.word.expands = true;
    unknown.begin = begin;
    unknown.end = end;
    Script run;
    run.tokens.push_back(std::move(unknown));
    return run;
}

// The bytes of `text` as bash reads them as commands: each backslash-newline outside a pair
// of backslashes dropped.
std::string spliced(std::string_view text) {
    if (text.find("\\\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            if (text[i + 1] != '\n') {
                out += text[i];
                out += text[i + 1];
            }
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::size_t trailingBackslashes(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == '\\') {
        ++n;
    }
    return n;
}

struct Flags {
    bool complete = true;
    bool balanced = true;
    bool tooDeep = false;
    bool bareCarriageReturn = false;

    void add(const Flags &inner) {
        complete = complete && inner.complete;
        balanced = balanced && inner.balanced;
        tooDeep = tooDeep || inner.tooDeep;
        bareCarriageReturn = bareCarriageReturn || inner.bareCarriageReturn;
    }
};

struct PendingDocument {
    std::string delimiter;
    bool literal = false; // a quoted delimiter: the body is data
    bool stripTabs = false;
};

// Where a `case` command stands: waiting for its subject, for "in", in a pattern, or in the
// commands of a branch.
enum class CaseState : std::uint8_t { subject, in, pattern, body };

// How an arithmetic text ends: "$((...))" and "((...))" at "))", "$[...]" at "]".
enum class ArithmeticEnd : std::uint8_t { parentheses, bracket };

// A backtick as read once, for a second reading of the text around it (after a "$((" that
// turned out to be no arithmetic) to take as it was.
struct BacktickReading {
    std::size_t end = 0;
    Script script;
    Flags flags;
};

// A word as it is read: its value grows as the bytes are read, and is kept as a word's once
// the word ends.
struct Draft {
    std::string value;
    CompactList<Script> runs;
    bool quoted = false;
    bool expands = false;

    Word word(std::string_view raw) && {
        Word w;
        w.raw = raw;
        w.value = value;
        w.runs = std::move(runs);
        w.quoted = quoted;
        w.expands = expands;
        return w;
    }
};

class Lexer {
public:
    enum class Stop : std::uint8_t { end, paren };

    Lexer(std::string_view text, int depth, Flags &flags) : t_(text), depth_(depth), f_(flags) {
        if (text.find("\\\n") == std::string_view::npos) {
            return;
        }
        joins_.resize(text.size());
        for (std::size_t i = text.size(); i-- > 0;) {
            const bool continuation = text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\n';
            joins_[i] = !continuation ? i : i + 2 < text.size() ? joins_[i + 2] : i + 2;
        }
    }

    // `expected`: how many tokens to make room for at once.
    Script script(Stop stop, std::size_t expected = 0);
    // Reads the commands of a substitution from `body` to its ")"; the position after it.
    std::size_t nestedEnd(std::size_t body) {
        p_ = body;
        script(Stop::paren);
        return std::min(p_, t_.size());
    }
    // A here-document body: only its expansions are read.
    void bodyExpansions(CompactList<Script> &runs);
    // The expansions of `text`, read as a here-document body is, into `runs`; nesting too deep
    // there ends this line too.
    void readExpansionsOf(std::string_view text, CompactList<Script> &runs);

private:
    // bash drops a backslash-newline wherever it reads the line as commands: between and
    // inside words, inside operators, after "$", in double quotes, substitutions and
    // expansions. It keeps one in single quotes and $'...', in a comment, after another
    // backslash and in the body of a here-document. `joined(i)` is the first position from i
    // on that does not start a backslash-newline.
    std::size_t joined(std::size_t i) const { return i < joins_.size() ? joins_[i] : i; }
    // Where the byte read after the one at i is.
    std::size_t after(std::size_t i) const { return joined(i + 1); }
    // The position `offset` bytes on from p_, as bash reads the line.
    std::size_t ahead(std::size_t offset) const {
        std::size_t i = joined(p_);
        for (std::size_t k = 0; k < offset && i < t_.size(); ++k) {
            i = after(i);
        }
        return i;
    }
    bool at(char c, std::size_t offset = 0) const {
        const std::size_t i = ahead(offset);
        return i < t_.size() && t_[i] == c;
    }
    // Moves past `count` bytes as bash reads them.
    void take(std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            p_ = joined(p_) + 1;
        }
    }
    bool enter();
    void leave() { --depth_; }

    void operatorToken(Script &s, std::vector<CaseState> &cases, bool &commandStart);
    void readBodies(Token &lineEnd);
    Word readWord();
    void readSingle(Draft &w);
    void readDollarSingle(Draft &w, std::size_t body);
    void readDouble(Draft &w);
    void readBacktick(Draft &w, bool inDouble);
    void readDollar(Draft &w, bool inDouble);
    bool readArithmetic(Draft &w, std::size_t start, std::size_t body, ArithmeticEnd end);
    void readBraced(Draft &w, bool inDouble, std::size_t start, std::size_t body);
    void readNested(Draft &w, std::size_t start, std::size_t body);

    std::string_view t_;
    std::size_t p_ = 0;
    int depth_;
    Flags &f_;
    std::vector<std::size_t> joins_; // empty when the text holds no backslash-newline
    std::vector<PendingDocument> pending_;
    // Whether a ")" ends the commands being read (a command or process substitution).
    bool inSubstitution_ = false;
    // Positions where "$((" or "((" turned out not to be arithmetic, so that a second reading
    // goes straight to the substitution or subshell (otherwise nested failures would double
    // the work).
    std::unordered_set<std::size_t> notArithmetic_;
    // Backticks read while a "$((" was tried as arithmetic, by position and by whether
    // double quotes hold them.
    std::unordered_map<std::size_t, BacktickReading> backticks_[2];
    int arithmeticAttempts_ = 0;
};

bool Lexer::enter() {
    if (depth_ >= maxNesting) {
        f_.tooDeep = true;
        p_ = t_.size();
        return false;
    }
    ++depth_;
    return true;
}

Script Lexer::script(Stop stop, std::size_t expected) {
    Script s;
    s.tokens.reserve(expected);
    // Here-documents belong to the line they were named on: one named before a substitution
    // is read after the line end that follows the substitution, not after one inside it.
    std::vector<PendingDocument> outerPending;
    std::swap(outerPending, pending_);
    const bool outerSubstitution = inSubstitution_;
    inSubstitution_ = stop == Stop::paren;
    std::vector<CaseState> cases;
    int parens = 0;
    bool commandStart = true;
    // After `function` or `coproc` comes a name, and a compound command may follow it.
    bool expectName = false;
    // After `for` an arithmetic "((...))" may stand in place of the name.
    bool afterFor = false;
    bool closed = false;

    while (!f_.tooDeep) {
        p_ = joined(p_);
        if (p_ >= t_.size()) {
            break;
        }
        const char c = t_[p_];
        if (isBlank(c)) {
            ++p_;
            continue;
        }
        const bool arithmeticAllowed = commandStart || afterFor;
        afterFor = false;
        if (c == '#') {
            // A word that starts with "#" is a comment to the line end; quotes in it open
            // nothing, and a backslash before its line end joins nothing.
            const std::size_t end = t_.find('\n', p_);
            p_ = end == std::string_view::npos ? t_.size() : end;
            continue;
        }
        if (c == '\n') {
            expectName = false;
            Token end = operatorAt(TokenKind::control, "\n", p_, p_ + 1);
            ++p_;
            readBodies(end);
            s.tokens.push_back(std::move(end));
            if (cases.empty() || cases.back() == CaseState::body) {
                commandStart = true;
            }
            continue;
        }
        if (c == '(') {
            const std::size_t start = p_;
            // "((...))" where a command may start is arithmetic, unless it does not close as
            // "))": then it is a subshell in a subshell.
            if (arithmeticAllowed && at('(', 1) && !notArithmetic_.contains(start)) {
                Draft body;
                if (readArithmetic(body, start, ahead(2), ArithmeticEnd::parentheses)) {
                    Token arithmetic = operatorAt(TokenKind::paren, "((", start, p_);
                    arithmetic.word = std::move(body).word({});
                    s.tokens.push_back(std::move(arithmetic));
                    commandStart = false;
                    continue;
                }
            }
            s.tokens.push_back(operatorAt(TokenKind::paren, "(", p_, p_ + 1));
            ++p_;
            // In a pattern of `case` a "(" may open the pattern; it nests nothing.
            if (cases.empty() || cases.back() != CaseState::pattern) {
                ++parens;
            }
            commandStart = true;
            continue;
        }
        if (c == ')') {
            if (!cases.empty() && cases.back() == CaseState::pattern) {
                s.tokens.push_back(operatorAt(TokenKind::paren, ")", p_, p_ + 1));
                ++p_;
                cases.back() = CaseState::body;
                commandStart = true;
                continue;
            }
            if (parens == 0) {
                if (stop == Stop::paren) {
                    ++p_;
                    closed = true;
                    break;
                }
                f_.balanced = false;
            } else {
                --parens;
            }
            s.tokens.push_back(operatorAt(TokenKind::paren, ")", p_, p_ + 1));
            ++p_;
            commandStart = true; // "f() case ... esac": a function's body
            continue;
        }
        if ((c == '<' || c == '>') && at('(', 1)) {
            // a process substitution: a word
        } else if (c == '|' || c == '&' || c == ';' || c == '<' || c == '>') {
            operatorToken(s, cases, commandStart);
            expectName = false;
            continue;
        }

        Token word;
        word.begin = p_;
        word.word = readWord();
        word.end = p_;
        const std::string_view bare = word.word.quoted ? std::string_view() : word.word.raw.view();
        if (!cases.empty() && cases.back() == CaseState::subject) {
            cases.back() = CaseState::in;
        } else if (!cases.empty() && cases.back() == CaseState::in) {
            if (bare == "in") {
                cases.back() = CaseState::pattern;
            }
        } else if (!cases.empty() && cases.back() == CaseState::pattern) {
            if (bare == "esac") {
                cases.pop_back();
                commandStart = false;
            }
        } else if (commandStart && bare == "case") {
            cases.push_back(CaseState::subject);
            commandStart = false;
            expectName = false;
        } else if (commandStart && bare == "esac" && !cases.empty()) {
            cases.pop_back();
            commandStart = false;
        } else if (expectName) {
            expectName = false;
            commandStart = true;
        } else if (commandStart && (bare == "function" || bare == "coproc")) {
            expectName = true;
            commandStart = bare == "coproc"; // `coproc case ...` names nothing
        } else {
            afterFor = commandStart && bare == "for";
            commandStart = commandStart && opensCommand(bare);
        }
        s.tokens.push_back(std::move(word));
    }

    if (parens > 0 || !cases.empty()) {
        f_.complete = false; // a subshell or a `case` left open
    }
    if (stop == Stop::paren) {
        if (!closed) {
            f_.complete = false;
        }
        // A here-document named inside a substitution whose line has not ended yet has its
        // body after the enclosing line end.
        outerPending.insert(outerPending.end(), pending_.begin(), pending_.end());
    } else if (!pending_.empty()) {
        f_.complete = false;
    }
    pending_ = std::move(outerPending);
    inSubstitution_ = outerSubstitution;
    return s;
}

void Lexer::operatorToken(Script &s, std::vector<CaseState> &cases, bool &commandStart) {
    const std::size_t start = p_;
    const char c = t_[p_];
    std::string_view op;
    TokenKind kind = TokenKind::control;
    switch (c) {
    case '|':
        op = at('|', 1) ? "||" : at('&', 1) ? "|&" : "|";
        break;
    case '&':
        if (at('&', 1)) {
            op = "&&";
        } else if (at('>', 1)) {
            op = at('>', 2) ? "&>>" : "&>";
            kind = TokenKind::redirect;
        } else {
            op = "&";
        }
        break;
    case ';':
        if (at(';', 1)) {
            op = at('&', 2) ? ";;&" : ";;";
        } else {
            op = at('&', 1) ? ";&" : ";";
        }
        break;
    case '<':
        kind = TokenKind::redirect;
        if (at('<', 1)) {
            op = at('<', 2) ? "<<<" : at('-', 2) ? "<<-" : "<<";
        } else {
            op = at('&', 1) ? "<&" : at('>', 1) ? "<>" : "<";
        }
        break;
    default: // '>'
        kind = TokenKind::redirect;
        op = at('>', 1) ? ">>" : at('&', 1) ? ">&" : at('|', 1) ? ">|" : ">";
        break;
    }
    take(op.size());

    if (kind == TokenKind::control) {
        if (!cases.empty() && cases.back() == CaseState::body &&
            (op == ";;" || op == ";&" || op == ";;&")) {
            cases.back() = CaseState::pattern;
        } else {
            commandStart = true;
        }
        s.tokens.push_back(operatorAt(kind, op, start, p_));
        return;
    }

    Token redirect = operatorAt(kind, op, start, p_);
    CompactList<Script> descriptorRuns;
    // A descriptor written right before the operator belongs to it.
    if (redirect.op[0] != '&' && !s.tokens.empty()) {
        Token &last = s.tokens.back();
        const bool element = isElementDescriptorWord(last.word.raw);
        if (last.kind == TokenKind::word && last.end == start &&
            ((!last.word.quoted && isDescriptorWord(last.word.raw)) || element)) {
            redirect.extras().fd = last.word.raw;
            redirect.begin = last.begin;
            descriptorRuns = std::move(last.word.runs);
            // The subscript is evaluated as arithmetic once its quotes are removed.
            const std::string_view value = last.word.value;
            const std::size_t open = value.find('[');
            if (element && open != std::string_view::npos && value.size() >= open + 3 &&
                arithmeticReadsValues(value.substr(open + 1, value.size() - open - 3))) {
                descriptorRuns.push_back(unknownCommand(last.word.raw, last.begin, last.end));
            }
            s.tokens.pop_back();
        }
    }
    while (true) {
        p_ = joined(p_);
        if (p_ >= t_.size() || !isBlank(t_[p_])) {
            break;
        }
        ++p_;
    }
    const bool process = (at('<') || at('>')) && at('(', 1);
    if (p_ >= t_.size() || t_[p_] == '#' || (isMeta(t_[p_]) && !process)) {
        f_.complete = false; // a redirection without its target
    } else if ((redirect.op == "<&" || redirect.op == ">&") && t_[p_] == '-') {
        // bash reads a "-" right after "<&" or ">&" as a token of its own (the descriptor is
        // closed); what follows it starts the next word.
        redirect.word.raw = "-";
        redirect.word.value = "-";
        ++p_;
    } else {
        const std::size_t targetBegin = p_;
        redirect.word = readWord();
        if (redirect.op == "<<" || redirect.op == "<<-") {
            pending_.push_back(
                {redirect.word.value.str(), redirect.word.quoted, redirect.op == "<<-"});
        }
        // bash expands the target of ">&word" again when it is quoted, to see whether it
        // names a descriptor.
        if (redirect.op == ">&" && redirect.fd().empty() && redirect.word.quoted) {
            if (redirect.word.expands) {
                redirect.word.runs.push_back(unknownCommand(redirect.word.raw, targetBegin, p_));
            } else {
                Flags againFlags;
                Lexer again(redirect.word.value, depth_, againFlags);
                again.bodyExpansions(redirect.word.runs);
                if (againFlags.tooDeep) {
                    f_.tooDeep = true;
                    p_ = t_.size();
                }
            }
        }
    }
    for (auto &run : descriptorRuns) {
        redirect.word.runs.push_back(std::move(run));
    }
    redirect.end = p_;
    s.tokens.push_back(std::move(redirect));
}

void Lexer::readBodies(Token &lineEnd) {
    std::vector<PendingDocument> documents;
    std::swap(documents, pending_);
    for (std::size_t d = 0; d < documents.size(); ++d) {
        const PendingDocument &doc = documents[d];
        std::string body;
        bool found = false;
        while (p_ < t_.size()) {
            const std::size_t lineStart = p_;
            // Where each physical line joined into `line` starts, in `line` and in the text.
            std::vector<std::pair<std::size_t, std::size_t>> pieces;
            std::size_t eol = t_.find('\n', p_);
            if (eol == std::string_view::npos) {
                eol = t_.size();
            }
            std::string line(t_.substr(p_, eol - p_));
            std::size_t next = eol < t_.size() ? eol + 1 : eol;
            if (!doc.literal) {
                // Where the delimiter is unquoted a backslash before the line end joins the
                // next line, unless that backslash is itself escaped: "a\" and "EOF" read as
                // "aEOF", which ends nothing. The backslashes that end the joined line are
                // counted as pieces are added, so that a long run of joined lines costs no
                // more than reading them.
                std::size_t trailing = trailingBackslashes(line);
                while (eol < t_.size() && trailing % 2 == 1) {
                    line.pop_back();
                    --trailing;
                    pieces.emplace_back(line.size(), next);
                    eol = t_.find('\n', next);
                    if (eol == std::string_view::npos) {
                        eol = t_.size();
                    }
                    const std::string_view piece = t_.substr(next, eol - next);
                    const std::size_t pieceTrailing = trailingBackslashes(piece);
                    trailing =
                        pieceTrailing == piece.size() ? trailing + pieceTrailing : pieceTrailing;
                    line.append(piece);
                    next = eol < t_.size() ? eol + 1 : eol;
                }
            }
            p_ = next;
            std::string_view candidate = line;
            if (doc.stripTabs) {
                while (!candidate.empty() && candidate.front() == '\t') {
                    candidate.remove_prefix(1);
                }
            }
            if (candidate == doc.delimiter) {
                found = true;
                break;
            }
            // In a substitution a line that starts with the delimiter ends the body when a
            // ")" follows anywhere on it, the lines a backslash joins read as one ("EOF)a \",
            // "EO\" and "F)"); bash reads the rest of that line as commands.
            if (inSubstitution_ && candidate.starts_with(doc.delimiter) &&
                candidate.find(')', doc.delimiter.size()) != std::string_view::npos) {
                const std::size_t rest = (line.size() - candidate.size()) + doc.delimiter.size();
                p_ = lineStart + rest;
                for (const auto &[inLine, inText] : pieces) {
                    if (inLine <= rest) {
                        p_ = inText + (rest - inLine);
                    }
                }
                if (d + 1 < documents.size()) {
                    // bash reads the next documents' bodies from the next line and that rest
                    // only after them, out of the text's order: the rest is left unread.
                    f_.tooDeep = true;
                    p_ = t_.size();
                    return;
                }
                found = true;
                break;
            }
            body.append(candidate);
            body += '\n';
        }
        if (!found) {
            f_.complete = false; // the shell takes the end of the text as the delimiter
        }
        lineEnd.extras().bodies.push_back(body);
        if (!doc.literal && !body.empty()) {
            // A body's expansions are read when the command runs; one that does not close
            // fails then and leaves the script itself well formed.
            readExpansionsOf(body, lineEnd.extras().bodyRuns);
        }
    }
}

void Lexer::readExpansionsOf(std::string_view text, CompactList<Script> &runs) {
    Flags flags;
    Lexer expansions(text, depth_, flags);
    expansions.bodyExpansions(runs);
    if (flags.tooDeep) {
        f_.tooDeep = true;
        p_ = t_.size();
    }
}

void Lexer::bodyExpansions(CompactList<Script> &runs) {
    Draft scratch;
    while (!f_.tooDeep) {
        p_ = joined(p_);
        if (p_ >= t_.size()) {
            break;
        }
        const char c = t_[p_];
        if (c == '\\') {
            // A backslash pairs with the byte right after it.
            const char e = p_ + 1 < t_.size() ? t_[p_ + 1] : '\0';
            p_ += e == '$' || e == '`' || e == '\\' ? 2 : 1;
        } else if (c == '$') {
            readDollar(scratch, true);
        } else if (c == '`') {
            readBacktick(scratch, false);
        } else {
            ++p_;
        }
    }
    for (auto &run : scratch.runs) {
        runs.push_back(std::move(run));
    }
}

Word Lexer::readWord() {
    const std::size_t begin = p_;
    Draft w;
    while (!f_.tooDeep) {
        p_ = joined(p_);
        if (p_ >= t_.size()) {
            break;
        }
        const char c = t_[p_];
        if (c == '\\') {
            if (p_ + 1 >= t_.size()) {
                f_.complete = false; // a backslash at the end escapes nothing
                w.value += c;
                ++p_;
                break;
            }
            w.value += t_[p_ + 1];
            w.quoted = true;
            p_ += 2;
            continue;
        }
        if (c == '\'') {
            readSingle(w);
            continue;
        }
        if (c == '"') {
            readDouble(w);
            continue;
        }
        if (c == '`') {
            readBacktick(w, false);
            continue;
        }
        if (c == '$') {
            readDollar(w, false);
            continue;
        }
        if ((c == '<' || c == '>') && at('(', 1)) {
            readNested(w, p_, ahead(2)); // a process substitution
            continue;
        }
        if (isMeta(c)) {
            break;
        }
        // A run of bytes that mean nothing special is taken whole.
        std::size_t end = p_ + 1;
        while (end < t_.size() && isPlainInWord(t_[end])) {
            ++end;
        }
        if (t_.substr(p_, end - p_).find('\r') != std::string_view::npos) {
            f_.bareCarriageReturn = true;
        }
        w.value.append(t_.substr(p_, end - p_));
        p_ = end;
    }
    const std::string_view raw = t_.substr(begin, p_ - begin);
    return std::move(w).word(joins_.empty() ? raw : spliced(raw));
}

void Lexer::readSingle(Draft &w) {
    w.quoted = true;
    const std::size_t close = t_.find('\'', p_ + 1);
    if (close == std::string_view::npos) {
        f_.complete = false;
        w.value.append(t_.substr(p_ + 1));
        p_ = t_.size();
        return;
    }
    w.value.append(t_.substr(p_ + 1, close - p_ - 1));
    p_ = close + 1;
}

// $'...' from the byte after its quote: a backslash escapes as in C, the quote included. bash
// keeps a C string: what the quote gives ends at the first NUL it makes ("$'a\0b'x" is "ax").
void Lexer::readDollarSingle(Draft &w, std::size_t body) {
    w.quoted = true;
    p_ = body;
    const std::size_t start = w.value.size();
    const auto endAtNul = [&w, start] {
        if (const auto nul = w.value.find('\0', start); nul != std::string::npos) {
            w.value.resize(nul);
        }
    };
    while (p_ < t_.size()) {
        const char c = t_[p_];
        if (c == '\'') {
            ++p_;
            endAtNul();
            return;
        }
        if (c != '\\' || p_ + 1 >= t_.size()) {
            w.value += c;
            ++p_;
            continue;
        }
        const char e = t_[p_ + 1];
        p_ += 2;
        switch (e) {
        case 'a':
            w.value += '\a';
            break;
        case 'b':
            w.value += '\b';
            break;
        case 'e':
        case 'E':
            w.value += '\x1b';
            break;
        case 'f':
            w.value += '\f';
            break;
        case 'n':
            w.value += '\n';
            break;
        case 'r':
            w.value += '\r';
            break;
        case 't':
            w.value += '\t';
            break;
        case 'v':
            w.value += '\v';
            break;
        case '\\':
        case '\'':
        case '"':
        case '?':
            w.value += e;
            break;
        case 'c':
            // bash finds the closing quote before it reads escapes, pairing each backslash
            // with the byte after it. "\c" at the end stays as it is; before a pair it takes
            // the pair's backslash, and the byte after it stays a character ("\c\'" is
            // 0x1c and a quote, "\c\\" 0x1c alone).
            if (p_ >= t_.size() || t_[p_] == '\'') {
                w.value += "\\c";
            } else if (t_[p_] == '\\') {
                w.value += '\x1c';
                const bool pair = p_ + 1 < t_.size() && (t_[p_ + 1] == '\\' || t_[p_ + 1] == '\'');
                if (pair && t_[p_ + 1] == '\'') {
                    w.value += '\'';
                }
                p_ += pair ? 2 : 1;
            } else {
                w.value += static_cast<char>(t_[p_] & 0x1f);
                ++p_;
            }
            break;
        case 'x':
        case 'u':
        case 'U': {
            const std::size_t most = e == 'x' ? 2 : e == 'u' ? 4 : 8;
            std::uint32_t code = 0;
            std::size_t n = 0;
            while (n < most && p_ < t_.size() && hexDigit(t_[p_]) >= 0) {
                code = code * 16 + static_cast<std::uint32_t>(hexDigit(t_[p_]));
                ++p_;
                ++n;
            }
            if (n == 0) {
                w.value += '\\';
                w.value += e;
            } else if (e == 'x') {
                w.value += static_cast<char>(code);
            } else if (code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                text::appendUTF8(w.value, static_cast<char32_t>(code));
            }
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                std::uint32_t code = static_cast<std::uint32_t>(e - '0');
                for (int n = 1; n < 3 && p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '7'; ++n) {
                    code = code * 8 + static_cast<std::uint32_t>(t_[p_] - '0');
                    ++p_;
                }
                w.value += static_cast<char>(code & 0xff);
            } else {
                w.value += '\\';
                w.value += e;
            }
            break;
        }
    }
    endAtNul();
    f_.complete = false;
}

// From the opening quote, as p_ stands on it.
void Lexer::readDouble(Draft &w) {
    w.quoted = true;
    ++p_;
    while (!f_.tooDeep) {
        p_ = joined(p_);
        if (p_ >= t_.size()) {
            break;
        }
        const char c = t_[p_];
        if (c == '"') {
            ++p_;
            return;
        }
        if (c == '\\') {
            const char e = p_ + 1 < t_.size() ? t_[p_ + 1] : '\0';
            if (e == '$' || e == '`' || e == '"' || e == '\\') {
                w.value += e;
                p_ += 2;
            } else {
                w.value += c; // any other backslash is itself
                ++p_;
            }
            continue;
        }
        if (c == '$') {
            readDollar(w, true);
            continue;
        }
        if (c == '`') {
            readBacktick(w, true);
            continue;
        }
        std::size_t end = p_ + 1;
        while (end < t_.size() && t_[end] != '"' && t_[end] != '\\' && t_[end] != '$' &&
               t_[end] != '`') {
            ++end;
        }
        w.value.append(t_.substr(p_, end - p_));
        p_ = end;
    }
    f_.complete = false;
}

// A backtick ends at the next backtick that no backslash escapes, whatever quotes stand
// between; inside, a backslash before "$", "`" or "\" (and before '"' within double quotes)
// is dropped before the command is read, and so is every backslash-newline, in quotes too.
void Lexer::readBacktick(Draft &w, bool inDouble) {
    const std::size_t start = p_;
    auto &memory = backticks_[inDouble ? 1 : 0];
    if (const auto known = memory.find(start); known != memory.end()) {
        p_ = known->second.end;
        f_.add(known->second.flags);
        w.expands = true;
        w.value.append(t_.substr(start, p_ - start));
        w.runs.push_back(known->second.script);
        return;
    }
    ++p_;
    std::string inner;
    bool closed = false;
    while (p_ < t_.size()) {
        const char c = t_[p_];
        if (c == '\\' && p_ + 1 < t_.size()) {
            const char e = t_[p_ + 1];
            if (e != '\n') {
                if (e != '$' && e != '`' && e != '\\' && !(inDouble && e == '"')) {
                    inner += c;
                }
                inner += e;
            }
            p_ += 2;
            continue;
        }
        if (c == '`') {
            ++p_;
            closed = true;
            break;
        }
        std::size_t end = p_ + 1;
        while (end < t_.size() && t_[end] != '\\' && t_[end] != '`') {
            ++end;
        }
        inner.append(t_.substr(p_, end - p_));
        p_ = end;
    }
    BacktickReading reading;
    reading.flags.complete = closed;
    w.expands = true;
    w.value.append(t_.substr(start, p_ - start));
    if (!enter()) {
        return;
    }
    Lexer nested(inner, depth_, reading.flags);
    reading.script = nested.script(Stop::end);
    leave();
    reading.end = p_;
    f_.add(reading.flags);
    if (reading.flags.tooDeep) {
        f_.tooDeep = true;
        p_ = t_.size();
        return;
    }
    // Only a "$((" being tried as arithmetic may read this backtick again.
    if (arithmeticAttempts_ > 0) {
        w.runs.push_back(reading.script);
        memory.emplace(start, std::move(reading));
    } else {
        w.runs.push_back(std::move(reading.script));
    }
}

void Lexer::readDollar(Draft &w, bool inDouble) {
    const std::size_t start = p_;
    const std::size_t next = after(start);
    const char d = next < t_.size() ? t_[next] : '\0';
    if (d == '(') {
        const std::size_t second = after(next);
        if (second < t_.size() && t_[second] == '(' && !notArithmetic_.contains(start) &&
            readArithmetic(w, start, after(second), ArithmeticEnd::parentheses)) {
            return;
        }
        readNested(w, start, after(next)); // command substitution
        return;
    }
    if (d == '[') {
        // bash's older spelling of arithmetic expansion
        readArithmetic(w, start, after(next), ArithmeticEnd::bracket);
        return;
    }
    if (d == '{') {
        readBraced(w, inDouble, start, after(next));
        return;
    }
    if (!inDouble && d == '\'') {
        readDollarSingle(w, next + 1);
        return;
    }
    if (!inDouble && d == '"') {
        p_ = next; // $"..." is a double-quoted word
        readDouble(w);
        return;
    }
    if (isNameStart(d)) {
        p_ = next + 1;
        while (true) {
            const std::size_t i = joined(p_);
            if (i >= t_.size() || !isNameChar(t_[i])) {
                break;
            }
            p_ = i + 1;
        }
    } else if (isSpecialParameter(d)) {
        p_ = next + 1;
    } else {
        w.value += '$'; // a "$" that starts nothing is itself
        p_ = start + 1;
        return;
    }
    w.expands = true;
    w.value.append(spliced(t_.substr(start, p_ - start)));
}

// Arithmetic from `body` on: for parentheses, when they close as "))"; otherwise the shell
// reads a substitution or a subshell, and so does the caller. A "$[" that does not close at
// its "]" is left open.
bool Lexer::readArithmetic(Draft &w, std::size_t start, std::size_t body, ArithmeticEnd end) {
    const Flags flags = f_;
    const std::size_t pending = pending_.size();
    if (!enter()) {
        return true;
    }
    Draft scratch;
    p_ = body;
    int depth = 0;
    bool closed = false;
    std::size_t bodyEnd = t_.size();
    ++arithmeticAttempts_;
    const char open = end == ArithmeticEnd::bracket ? '[' : '(';
    const char close = end == ArithmeticEnd::bracket ? ']' : ')';
    while (!f_.tooDeep) {
        p_ = joined(p_);
        if (p_ >= t_.size()) {
            break;
        }
        const char c = t_[p_];
        if (c == open) {
            ++depth;
            ++p_;
        } else if (c == close) {
            if (depth > 0) {
                --depth;
                ++p_;
                continue;
            }
            bodyEnd = p_;
            if (end == ArithmeticEnd::bracket) {
                ++p_;
                closed = true;
            } else if (at(')', 1)) {
                take(2);
                closed = true;
            }
            break;
        } else if (c == '\\') {
            p_ += p_ + 1 < t_.size() ? 2 : 1;
        } else if (c == '\'') {
            readSingle(scratch);
        } else if (c == '"') {
            readDouble(scratch);
        } else if (c == '`') {
            readBacktick(scratch, false);
        } else if (c == '$') {
            readDollar(scratch, false);
        } else {
            ++p_;
        }
    }
    leave();
    --arithmeticAttempts_;
    if (f_.tooDeep) {
        return true;
    }
    if (!closed && end == ArithmeticEnd::parentheses) {
        p_ = start;
        f_ = flags;
        pending_.resize(pending);
        notArithmetic_.insert(start);
        return false;
    }
    if (!closed) {
        f_.complete = false;
    }
    for (auto &run : scratch.runs) {
        w.runs.push_back(std::move(run));
    }
    const std::string_view text = t_.substr(start, p_ - start);
    if (arithmeticReadsValues(spliced(t_.substr(body, bodyEnd - std::min(bodyEnd, body))))) {
        w.runs.push_back(unknownCommand(spliced(text), start, p_));
    }
    w.expands = true;
    w.value.append(spliced(text));
    return true;
}

// "${...}" from `body` on ends at the first "}" outside quotes; quotes, escapes and
// substitutions inside are read as they are outside double quotes, also when the whole stands
// in double quotes (where single-quoted text is read for substitutions as well).
void Lexer::readBraced(Draft &w, bool inDouble, std::size_t start, std::size_t body) {
    if (!enter()) {
        return;
    }
    Draft scratch;
    p_ = body;
    bool closed = false;
    while (!f_.tooDeep) {
        p_ = joined(p_);
        if (p_ >= t_.size()) {
            break;
        }
        const char c = t_[p_];
        if (c == '}') {
            ++p_;
            closed = true;
            break;
        }
        if (c == '\\') {
            p_ += p_ + 1 < t_.size() ? 2 : 1;
        } else if (c == '\'') {
            const std::size_t open = p_;
            readSingle(scratch);
            if (inDouble) {
                // Within double quotes these quotes still hide a "}" from the brace, but the
                // word of "${x:-...}" (and of "-", "+", "=", "?") keeps them as characters and
                // expands what stands between them.
                const std::size_t end = p_ > open + 1 && t_[p_ - 1] == '\'' ? p_ - 1 : p_;
                const std::string quoted(t_.substr(open + 1, end - open - 1));
                readExpansionsOf(quoted, scratch.runs);
            }
        } else if (c == '"') {
            readDouble(scratch);
        } else if (c == '`') {
            readBacktick(scratch, false);
        } else if (c == '$') {
            readDollar(scratch, false);
        } else if ((c == '<' || c == '>') && at('(', 1)) {
            readNested(scratch, p_, ahead(2));
        } else {
            ++p_;
        }
    }
    leave();
    if (!closed) {
        f_.complete = false;
    }
    for (auto &run : scratch.runs) {
        w.runs.push_back(std::move(run));
    }
    const std::string expansion = spliced(t_.substr(start, p_ - start));
    // Expanded as a prompt, or evaluated as a subscript, an offset or a name, a value's own
    // command substitutions run: a command that only the running shell knows.
    if (closed && (isPromptExpansion(expansion) || bracedEvaluatesValues(expansion))) {
        w.runs.push_back(unknownCommand(expansion, start, p_));
    }
    w.expands = true;
    w.value.append(expansion);
}

// A substitution whose command runs, from `body` on, to the ")" that closes it.
void Lexer::readNested(Draft &w, std::size_t start, std::size_t body) {
    if (!enter()) {
        return;
    }
    p_ = body;
    Script inner = script(Stop::paren);
    leave();
    w.runs.push_back(std::move(inner));
    w.expands = true;
    w.value.append(spliced(t_.substr(start, p_ - start)));
}

} // namespace

// About how many tokens the top level of a text holds: a token begins after a blank or next
// to an operator byte, except the word after "<" or ">", which the redirection holds. Room for
// them all is made at once, so that a line of many words is not moved again and again as its
// tokens grow; room that is not used is never touched. (A text that holds more only makes the
// list grow as it would have without the room.)
std::size_t tokenBound(std::string_view text) {
    const auto isOperator = [](char c) {
        return c == ';' || c == '&' || c == '|' || c == '<' || c == '>' || c == '(' || c == ')' ||
               c == '\n';
    };
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t bound = 1;
    char lastSeen = text.empty() ? ' ' : text[0]; // the last byte before `i` that is no blank
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        const char before = text[i - 1];
        if (!isBlank(c) && (isBlank(before) || isOperator(c) || isOperator(before)) &&
            (isOperator(c) || (lastSeen != '<' && lastSeen != '>'))) {
            ++bound;
        }
        if (!isBlank(c)) {
            lastSeen = c;
        }
    }
    return bound;
}

Reading read(std::string_view text) {
    Reading reading;
    // Tokens keep their place in the text in 32 bits: a longer text is left unread, as the
    // rest of one nested too deep is, and the reading says so.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
        reading.complete = false;
        reading.tooDeep = true;
        return reading;
    }
    Flags flags;
    Lexer lexer(text, 0, flags);
    reading.script = lexer.script(Lexer::Stop::end, tokenBound(text));
    reading.complete = flags.complete && !flags.tooDeep;
    reading.balanced = flags.balanced;
    reading.tooDeep = flags.tooDeep;
    reading.bareCarriageReturn = flags.bareCarriageReturn;
    return reading;
}

std::vector<CommandSpan> commands(const Script &script) {
    std::vector<CommandSpan> spans;
    std::size_t first = 0;
    for (std::size_t i = 0; i < script.tokens.size(); ++i) {
        if (script.tokens[i].kind == TokenKind::control) {
            if (i > first) {
                spans.push_back({first, i});
            }
            first = i + 1;
        }
    }
    if (first < script.tokens.size()) {
        spans.push_back({first, script.tokens.size()});
    }
    return spans;
}

bool holdsUnquotedPattern(std::string_view raw) {
    std::size_t i = 0;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '*' || c == '?' || c == '[') {
            return true;
        }
        if (c == '\\') {
            i += 2;
        } else if (c == '\'' || (c == '$' && i + 1 < raw.size() && raw[i + 1] == '\'')) {
            // '...' and $'...' (where a backslash escapes the quote)
            const bool ansi = c == '$';
            i += ansi ? 2 : 1;
            while (i < raw.size() && raw[i] != '\'') {
                i += ansi && raw[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '"' || c == '`') {
            ++i;
            while (i < raw.size() && raw[i] != c) {
                i += raw[i] == '\\' ? 2 : 1;
            }
            ++i;
        } else if (c == '$' && i + 1 < raw.size() && (raw[i + 1] == '(' || raw[i + 1] == '{')) {
            // What an expansion yields is the running shell's to know.
            i = bracketedEnd(raw, i + 1);
        } else {
            ++i;
        }
    }
    return false;
}

std::string withoutNulBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\0') {
            out += c;
        }
    }
    return out;
}

std::size_t substitutionEnd(std::string_view text, std::size_t body) {
    Flags flags;
    Lexer lexer(text, 0, flags);
    return lexer.nestedEnd(body);
}

bool runsSubstitutions(const Script &script) {
    for (const auto &token : script.tokens) {
        if (!token.word.runs.empty() || !token.bodyRuns().empty()) {
            return true;
        }
    }
    return false;
}

} // namespace tarnwick::shell
