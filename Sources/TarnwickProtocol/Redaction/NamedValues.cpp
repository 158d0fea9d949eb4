// Values that a secret name marks in the syntaxes of code, SQL and configuration files, where
// no "=" or ":" joins the name to its value: a subscript (config["password"] = "S"), a call's
// arguments (define('DB_PASSWORD', 'S'), setPassword("S"), HTTPBasicAuth('bob', 'S')), a macro
// (#define API_SECRET "S"), a blank (ENV DB_PASSWORD S, set -gx API_TOKEN S, a properties line,
// PASSWORD 'S'), SQL (IDENTIFIED BY 'S', SET PASSWORD ... = 'S', a column of INSERT's values),
// HCL (a heredoc, a secret variable's default), ODBC braces (Pwd={S}), Oracle's JDBC URLs
// (jdbc:oracle:thin:scott/S@h) and SMTP's AUTH LOGIN exchange.

#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/NamedSecrets.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarnwick::redaction {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool isQuote(char c) {
    return c == '"' || c == '\'' || c == '`';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A byte of a name as code and configuration files write one: DB_PASSWORD, db.password, api-key.
bool isNameByte(char c) {
    return isAlnumASCII(c) || c == '_' || c == '.' || c == '-';
}

bool isBase64Byte(char c) {
    return isAlnumASCII(c) || c == '+' || c == '/' || c == '=';
}

// Where the words begin, in lower-cased bytes: at v, with w and x the two bytes after it.
#define HINT_BEGINNINGS(v, w, x)                                                                   \
    (((v == 'p') & (((w == 'a') & (x == 's')) | (w == 'w'))) |                                     \
     ((v == 's') & (((w == 'e') & (x == 'c')) | ((w == 'i') & (x == 'g')))) |                      \
     ((v == 't') & (w == 'o') & (x == 'k')) | ((v == 'k') & (w == 'e') & (x == 'y')) |             \
     ((v == 'c') & (((w == 'r') & (x == 'e')) | ((w == 'o') & ((x == 'o') | (x == 'n'))))) |       \
     ((v == 'a') & (w == 'u') & (x == 't')) | ((v == 'i') & (w == 'd') & (x == 'e')) |             \
     ((v == 'j') & (w == 'd') & (x == 'b')))

#ifdef TARNWICK_WIDE_SWEEPS
// The sweep below, thirty-two bytes at a time, by table: each lower-cased first letter gives the
// second letters it may have as bits, each second letter its own bit, each third letter the
// bits of the pairs it may follow, and three letters that share a bit may begin a word (a, w
// after p; e, i after s; o after t and c; e after k; r after c; u after a; d after i and j).
// Where it stopped.
template <typename Check>
[[gnu::target("avx2")]] std::size_t hintSweep32(std::string_view text, Check &check) {
    using Q = char __attribute__((vector_size(32)));
    enum : char { A = 1, W = 2, E = 4, I = 8, O = 16, R = 32, U = 64 };
    constexpr char D = static_cast<char>(0x80);
    // By the low half of the byte, for bytes 0x60 to 0x6F and 0x70 to 0x7F.
    const Q first6 = {0, U, 0, R | O, 0, 0, 0, 0, 0, D, D, E, 0, 0, 0, 0,
                      0, U, 0, R | O, 0, 0, 0, 0, 0, D, D, E, 0, 0, 0, 0};
    const Q first7 = {A | W, 0, 0, E | I, O, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      A | W, 0, 0, E | I, O, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Q second6 = {0, A, 0, 0, D, E, 0, 0, 0, I, 0, 0, 0, 0, 0, O,
                       0, A, 0, 0, D, E, 0, 0, 0, I, 0, 0, 0, 0, 0, O};
    const Q second7 = {0, 0, R, 0, 0, U, 0, W, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, R, 0, 0, U, 0, W, 0, 0, 0, 0, 0, 0, 0, 0};
    // The third letters: s after pa; c after se, y after ke; g after si; k after to, o and n
    // after co; e after cr and id; t after au; b after jd; any after pw.
    const Q third6 = {0, 0, D, E, 0, R | D, 0, I, 0, 0, 0, O, 0, 0, O, O,
                      0, 0, D, E, 0, R | D, 0, I, 0, 0, 0, O, 0, 0, O, O};
    const Q third7 = {0, 0, 0, A, U, 0, 0, 0, 0, E, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, A, U, 0, 0, 0, 0, E, 0, 0, 0, 0, 0, 0};
    const std::size_t n = text.size();
    const char *d = text.data();
    std::size_t p = 0;
    for (; p + 34 <= n; p += 32) {
        Q v, w, x;
        std::memcpy(&v, d + p, sizeof v);
        std::memcpy(&w, d + p + 1, sizeof w);
        std::memcpy(&x, d + p + 2, sizeof x);
        v |= 0x20;
        w |= 0x20;
        x |= 0x20;
        const Q vLow = v & 0x0F, vHigh = v & static_cast<char>(0xF0);
        const Q wLow = w & 0x0F, wHigh = w & static_cast<char>(0xF0);
        const Q xLow = x & 0x0F, xHigh = x & static_cast<char>(0xF0);
        const Q firsts = (__builtin_ia32_pshufb256(first6, vLow) & (Q)(vHigh == 0x60)) |
                         (__builtin_ia32_pshufb256(first7, vLow) & (Q)(vHigh == 0x70));
        const Q seconds = (__builtin_ia32_pshufb256(second6, wLow) & (Q)(wHigh == 0x60)) |
                          (__builtin_ia32_pshufb256(second7, wLow) & (Q)(wHigh == 0x70));
        const Q thirds = (__builtin_ia32_pshufb256(third6, xLow) & (Q)(xHigh == 0x60)) |
                         (__builtin_ia32_pshufb256(third7, xLow) & (Q)(xHigh == 0x70)) |
                         static_cast<char>(W);
        const Q none = (Q)((firsts & seconds & thirds) == 0);
        for (auto bits = ~static_cast<unsigned>(__builtin_ia32_pmovmskb256(none)); bits;
             bits &= bits - 1)
            check(p + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
    return p;
}
#endif

// Calls visit(position), in ascending order, wherever one of the words begins that every name
// the steps below look at holds (compared without case: pass, pw, secret, signature, token,
// key, cred, cookie, connection, auth), or one of the two that introduce a value without a name
// (SQL's IDENTIFIED, Oracle's jdbc URLs): one sweep finds the letters they begin with, and each
// is compared in full.
template <typename Visit> void eachHint(std::string_view text, Visit &&visit) {
    const std::size_t n = text.size();
    const char *d = text.data();
    const auto check = [&](std::size_t q) {
        const auto is = [&](std::string_view hint) { return startsCaseless(text, q, hint); };
        bool hit = false;
        switch (asciiLower(d[q])) {
        case 'p':
            hit = is("pass") || is("pw");
            break;
        case 's':
            hit = is("secret") || is("signature");
            break;
        case 't':
            hit = is("token");
            break;
        case 'k':
            hit = is("key");
            break;
        case 'c':
            hit = is("cred") || is("cookie") || is("connection");
            break;
        case 'a':
            hit = is("auth");
            break;
        case 'i':
            hit = is("identified");
            break;
        case 'j':
            hit = is("jdbc:oracle:");
            break;
        default:
            break;
        }
        if (hit)
            visit(q);
    };
    std::size_t p = 0;
#ifdef TARNWICK_WIDE_SWEEPS
    if (hasAVX2())
        p = hintSweep32(text, check);
#endif
    for (; p + 18 <= n; p += 16) {
        const Bytes16 v = load16(d + p) | 0x20;
        const Bytes16 w = load16(d + p + 1) | 0x20;
        const Bytes16 x = load16(d + p + 2) | 0x20;
        const Bytes16 hits = HINT_BEGINNINGS(v, w, x);
        for (unsigned bits = bitsOf(hits); bits; bits &= bits - 1)
            check(p + static_cast<std::size_t>(__builtin_ctz(bits)));
    }
    for (; p + 1 < n; ++p)
        check(p);
}

#undef HINT_BEGINNINGS

// How far the readers look along a line for its start or end: a line longer than this is read
// as if it were cut there, so that a long line of names is not read again for each.
constexpr std::size_t kLine = 4096;

// A literal at `at`: a quoted string on its line (its contents), or a bare word up to what
// ends a value in code or a statement.
struct Literal {
    Range value;
    bool quoted = false;
    std::size_t end = 0; // past it, its closing quote included
};

std::optional<Literal> literalAt(std::string_view u, std::size_t at) {
    const std::size_t n = u.size();
    if (at >= n)
        return std::nullopt;
    const char q = u[at];
    if (isQuote(q)) {
        // A string longer than a line is read is no value these readers take.
        for (std::size_t i = at + 1; i < n && i - at < kLine; ++i) {
            const char c = u[i];
            if (c == '\n' || c == '\r')
                return std::nullopt;
            if (c == '\\' && q != '`') {
                ++i;
                continue;
            }
            if (c == q) {
                if (q == '\'' && i + 1 < n && u[i + 1] == '\'') { // SQL writes a quote twice
                    ++i;
                    continue;
                }
                return Literal{{at + 1, i}, true, i + 1};
            }
        }
        return std::nullopt;
    }
    std::size_t e = at;
    while (e < n && !isBlank(u[e]) && u[e] != '\n' && u[e] != '\r' &&
           std::strchr(",;)]}(\"'`", u[e]) == nullptr)
        ++e;
    if (e == at)
        return std::nullopt;
    return Literal{{at, e}, false, e};
}

std::size_t skipBlanks(std::string_view u, std::size_t at) {
    while (at < u.size() && isBlank(u[at]))
        ++at;
    return at;
}

// Blanks and line breaks, as SQL and HCL allow between their tokens.
std::size_t skipSpace(std::string_view u, std::size_t at) {
    while (at < u.size() && (isBlank(u[at]) || u[at] == '\n' || u[at] == '\r'))
        ++at;
    return at;
}

std::size_t lineStart(std::string_view u, std::size_t at) {
    const std::size_t floor = at > kLine ? at - kLine : 0;
    while (at > floor && u[at - 1] != '\n' && u[at - 1] != '\r')
        --at;
    return at;
}

std::size_t lineEnd(std::string_view u, std::size_t at) {
    const std::size_t limit = std::min(u.size(), at + kLine);
    while (at < limit && u[at] != '\n' && u[at] != '\r')
        ++at;
    return at;
}

// Whether a line begins at `at` (lineStart stops short of a line's start on a long line).
bool beginsLine(std::string_view u, std::size_t at) {
    return at == 0 || u[at - 1] == '\n' || u[at - 1] == '\r';
}

// Whether the word at `at` is `word` (ASCII, lower case) as a whole word, compared without case.
bool wordAt(std::string_view u, std::size_t at, std::string_view word) {
    if (!startsCaseless(u, at, word))
        return false;
    const std::size_t end = at + word.size();
    return (at == 0 || !isNameByte(u[at - 1])) && (end >= u.size() || !isNameByte(u[end]));
}

// The word that ends right before `at` (blanks skipped), lower-cased; empty when there is none.
std::string wordBefore(std::string_view u, std::size_t at, std::size_t *start = nullptr) {
    std::size_t e = at;
    while (e > 0 && isBlank(u[e - 1]))
        --e;
    std::size_t s = e;
    while (s > 0 && e - s < 32 && (isNameByte(u[s - 1]) || u[s - 1] == '#'))
        --s;
    if (start)
        *start = s;
    return lowerASCII(u.substr(s, e - s));
}

// The value of a name given as a literal: judged as an assignment to the name is, tight when the
// syntax leaves no doubt that it assigns (a subscript, ENV, set, #define); a value that names a
// secret itself is another name, not a value.
bool isSecretValue(std::string_view name, std::string_view value, bool quoted, bool tight,
                   bool ownLine = false) {
    if (value.empty() || isMasked(value) || isProse(value))
        return false;
    // A template's text with expressions in it ("Basic ${token}"): the code gives the secret.
    if (value.find("${") != npos || value.find("#{") != npos || value.find("{{") != npos)
        return false;

    if (value.size() <= 128 && SecretRedactor::isSecretKeyName(value) &&
        patterns().identifierPath.matches(value))
        return false;
    return isSecretLeaf(name, value, quoted, ownLine, tight);
}

// A number as code writes one: decimal or hexadecimal digits, with a sign and the suffixes of
// C's integer and floating types.
bool isNumberLiteral(std::string_view v) {
    if (!v.empty() && (v.front() == '-' || v.front() == '+'))
        v.remove_prefix(1);
    if (v.empty() || !isDigit(v.front()))
        return false;
    const bool hex = v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
    for (std::size_t i = hex ? 2 : 0; i < v.size(); ++i) {
        const char c = v[i];
        const bool digit = isDigit(c) || (hex && std::strchr("abcdefABCDEF", c) != nullptr) ||
                           (!hex && (c == '.' || c == 'e' || c == 'E'));
        if (!digit && std::strchr("uUlLfF", c) == nullptr)
            return false;
    }
    return true;
}

// The words of a call's name that make it give a secret rather than ask for one.
bool isSetterName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> kVerbs = {"set", "with",  "use",  "put",
                                                               "add", "store", "save", "update"};
    if (std::none_of(kVerbs.begin(), kVerbs.end(),
                     [&](std::string_view verb) { return startsCaseless(name, 0, verb); }))
        return false;
    const auto words = splitWords(name);
    if (words.empty() || !SecretRedactor::isSecretKeyName(name))
        return false;
    return std::find(kVerbs.begin(), kVerbs.end(), words.front()) != kVerbs.end();
}

// The body of a heredoc that starts at `at` ("<<EOT" or "<<-EOT"): the lines up to the one
// that holds only the marker, without the blanks before the first. The lines it reads are taken
// from `budget`; none is read once it is spent.
std::optional<Range> heredocBody(std::string_view u, std::size_t at, std::size_t &budget) {
    const std::size_t n = u.size();
    std::size_t p = at + 2;
    if (p < n && u[p] == '-')
        ++p;
    if (p < n && (u[p] == '\'' || u[p] == '"'))
        ++p;
    const std::size_t s = p;
    while (p < n && (isAlnumASCII(u[p]) || u[p] == '_'))
        ++p;
    const auto marker = u.substr(s, p - s);
    if (marker.empty())
        return std::nullopt;
    std::size_t body = lineEnd(u, p);
    if (body >= n)
        return std::nullopt;
    body += u[body] == '\r' && body + 1 < n && u[body + 1] == '\n' ? 2 : 1;
    body = skipSpace(u, body);
    std::size_t line = body, last = body;
    for (int lines = 0; line < n && lines < 256; ++lines) {
        const std::size_t e = lineEnd(u, line);
        if (e - line + 1 > budget)
            return std::nullopt;
        budget -= e - line + 1;
        const std::size_t content = skipBlanks(u, line);
        if (u.substr(content, e - content) == marker) {
            const Range r{body, last};
            if (last > body && !isPlaceholder(slice(u, r)) && !isMasked(slice(u, r)))
                return r;
            return std::nullopt;
        }
        if (e > content)
            last = e;
        line = e + (e < n && u[e] == '\r' && e + 1 < n && u[e + 1] == '\n' ? 2 : 1);
    }
    return std::nullopt;
}

class Reader {
public:
    explicit Reader(std::string_view text)
        : u_(text), n_(text.size()), budget_(16 * text.size() + 65536) {}

    std::vector<Range> run() {
        std::size_t identEnd = 0;
        eachHint(u_, [&](std::size_t h) {
            if (h < identEnd)
                return;
            if (startsCaseless(u_, h, "jdbc:oracle:")) {
                oracleURL(h);
                return;
            }
            // The name around the hint.
            std::size_t a = h, b = h;
            while (a > 0 && h - a < 128 && isNameByte(u_[a - 1]))
                --a;
            while (b < n_ && b - h < 128 && isNameByte(u_[b]))
                ++b;
            identEnd = b;
            while (a < b && u_[a] == '-')
                ++a; // an option's hyphens: the option steps read those
            if (a == b || a > h || (a > 0 && u_[a - 1] == '-'))
                return;
            name(a, b);
        });
        std::sort(found_.begin(), found_.end());
        return std::move(found_);
    }

private:
    void add(Range r) {
        if (r.first < r.second)
            found_.push_back(r);
    }

    void addLiteral(std::string_view key, const Literal &l, bool tight, bool ownLine = false,
                    bool asQuoted = true) {
        if (isSecretValue(key, slice(u_, l.value), l.quoted && asQuoted, tight, ownLine))
            add(l.value);
    }

    // The name [a, b) and what stands around it.
    void name(std::size_t a, std::size_t b) {
        const auto key = u_.substr(a, b - a);
        const char before = a > 0 ? u_[a - 1] : '\0';
        const char after = b < n_ ? u_[b] : '\0';
        const auto is = [&](std::string_view word) {
            return key.size() == word.size() && startsCaseless(key, 0, word);
        };
        if (is("identified")) {
            identifiedBy(a, b);
            return;
        }
        if (is("auth") && smtpLogin(b))
            return;
        if (after == '(' && !isQuote(before)) {
            call(b, key);
            return;
        }
        if (!nameIsSecret(key))
            return;
        const bool quoted = isQuote(before) && after == before;
        const std::size_t start = quoted ? a - 1 : a, end = quoted ? b + 1 : b;
        // The value of an object's member: a name that marks the object's other member, or
        // the kind of a Kubernetes object that holds secrets.
        if (const auto member = memberOfObject(start)) {
            objectMember(*member, key, is("secret"));
            return;
        }
        if (explicitKey(start, end, key))
            return;
        if (is("secret") && yamlSecret(start, end))
            return;
        // A column of INSERT's list, quoted or not.
        if (insertColumn(a, b, before))
            return;
        if (quoted) {
            if (!acrossLines(end, key))
                quotedName(a, b, key);
            return;
        }
        if (isQuote(before) || isQuote(after))
            return;
        if (is("password") && sqlSetPassword(a, b))
            return;
        std::size_t v = skipBlanks(u_, b);
        if (v < n_ && u_[v] == '=' && v + 1 < n_ && u_[v + 1] != '=' && u_[v + 1] != '>') {
            afterEquals(skipBlanks(u_, v + 1), v == b && skipBlanks(u_, v + 1) == v + 1);
            return;
        }
        if (v == b || v >= n_)
            return;
        // A blank between the name and its value: after a keyword that assigns (ENV, set,
        // setenv, #define), or a quoted one.
        if (isQuote(u_[v]) && u_[v] != '`' && !afterKeyword(a)) {
            // A quoted word after a name is a value where SQL creates or alters a user; in
            // prose ("the token 'foo' is parsed") only what looks like a secret is one. A
            // section header ([credential "https://..."]) names, it gives nothing.
            const auto l = literalAt(u_, v);
            if (l && before != '[' && slice(u_, l->value).find("://") == npos)
                addLiteral(key, *l, false, false, inUserStatement(a));
            return;
        }
        blankSeparated(a, key, v);
    }

    bool holdsBlank(Range r) const {
        return std::memchr(u_.data() + r.first, ' ', r.second - r.first) != nullptr;
    }

    // Whether a value that ends at `at` ends its statement, argument or member.
    bool endsValue(std::size_t at) const {
        const std::size_t e = skipBlanks(u_, at);
        return e >= n_ || std::strchr(";,)]}\r\n#", u_[e]) != nullptr || u_.substr(e, 2) == "//";
    }

    // ----- Lines, for names taken in ascending order: what was read for one name is kept for
    // the next, so that a long line of names is read once.

    bool isBreak(char c) const { return c == '\n' || c == '\r'; }

    // The start of the line that holds `at`, read back no further than kLine.
    std::size_t startOfLine(std::size_t at) {
        if (at < scannedTo_)
            return lineStart(u_, at);
        if (at - scannedTo_ > kLine) {
            scannedTo_ = at;
            lineFrom_ = lineStart(u_, at);
            return lineFrom_;
        }
        for (; scannedTo_ < at; ++scannedTo_)
            if (isBreak(u_[scannedTo_]))
                lineFrom_ = scannedTo_ + 1;
        return lineFrom_;
    }

    // The end of the line that holds `at`.
    std::size_t endOfLine(std::size_t at) {
        if (at >= endFrom_ && at <= lineTo_)
            return lineTo_;
        std::size_t e = at;
        while (e < n_ && !isBreak(u_[e]))
            ++e;
        endFrom_ = at;
        lineTo_ = e;
        return e;
    }

    // Whether the line holds `word` (ASCII, lower case) before `at`, compared without case: the
    // first place of each word on the line is kept.
    bool lineHolds(std::size_t at, std::string_view word) {
        const std::size_t line = startOfLine(at);
        auto &known = wordsOnLine_[word == "create " ? 0 : word == "alter " ? 1 : 2];
        if (known.line != line || known.word != word) {
            const std::size_t end = std::min(endOfLine(at), line + kLine);
            const auto found = CaselessFinder(u_.substr(line, end - line), word).find(0);
            known = {line, word, found == CaselessFinder::npos ? npos : line + found};
        }
        return known.at < at;
    }

    // Whether the line holds CREATE or ALTER before `at`: a statement that gives a user or a
    // role its password.
    bool inUserStatement(std::size_t at) {
        return lineHolds(at, "create ") || lineHolds(at, "alter ");
    }

    // An HCL variable whose label names a secret: the value of its default.
    void variableDefault(std::string_view key, std::size_t afterLabel) {
        std::size_t p = skipSpace(u_, afterLabel);
        if (p >= n_ || u_[p] != '{')
            return;
        // The block's members at its first level, up to its closing brace.
        int depth = 1;
        const std::size_t limit = std::min({n_, p + 8192, p + budget_});
        std::size_t i = p + 1;
        struct Spend {
            std::size_t &budget, open;
            const std::size_t &at;
            ~Spend() { budget -= std::min(budget, at - open); }
        } spend{budget_, p, i};
        for (; i < limit && depth > 0; ++i) {
            const char c = u_[i];
            if (c == '"') {
                if (const auto s = literalAt(u_, i))
                    i = s->end - 1;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
                continue;
            }
            if (c == '}' || c == ']') {
                --depth;
                continue;
            }
            if (depth != 1 || !wordAt(u_, i, "default"))
                continue;
            std::size_t v = skipBlanks(u_, i + 7);
            if (v >= n_ || u_[v] != '=')
                continue;
            v = skipBlanks(u_, v + 1);
            if (v < n_ && (u_[v] == '{' || u_[v] == '[')) {
                (void)readSecretStructure(u_, v, 0, SecretScope::value, key, found_);
            } else if (v + 1 < n_ && u_[v] == '<' && u_[v + 1] == '<') {
                if (const auto body = heredocBody(u_, v, budget_))
                    add(*body);
            } else if (const auto l = literalAt(u_, v)) {
                addLiteral(key, *l, true);
            }
        }
    }

    // ----- Objects of JSON and YAML's flow style, members of which name the others.

    struct Member {
        Range key, value;
        bool quoted = false, scalar = false;
    };

    // A key or a scalar value of a flow object at `p`: quoted, or a bare word.
    std::optional<Literal> flowScalar(std::size_t p) const {
        if (p >= n_)
            return std::nullopt;
        if (u_[p] == '"' || u_[p] == '\'')
            return literalAt(u_, p);
        std::size_t e = p;
        while (e < n_ && std::strchr(",:{}[]\r\n\"", u_[e]) == nullptr)
            ++e;
        Range r{p, e};
        while (r.second > r.first && isBlank(u_[r.second - 1]))
            --r.second;
        if (r.first == r.second)
            return std::nullopt;
        return Literal{r, false, e};
    }

    // The members of the object that opens at `open`, one level deep, nested structures passed
    // over; nothing when it is no object of one of these syntaxes.
    std::optional<std::vector<Member>> objectAt(std::size_t open) {
        std::vector<Member> members;
        std::size_t p = open + 1;
        const std::size_t limit = std::min({n_, open + 65536, open + budget_});
        struct Spend {
            std::size_t &budget, open;
            const std::size_t &at;
            ~Spend() { budget -= std::min(budget, at - open); }
        } spend{budget_, open, p};
        while (true) {
            p = skipSpace(u_, p);
            if (p >= limit)
                return std::nullopt;
            if (u_[p] == '}')
                return members;
            const auto key = flowScalar(p);
            if (!key)
                return std::nullopt;
            p = skipSpace(u_, key->end);
            if (p >= limit || u_[p] != ':')
                return std::nullopt;
            p = skipSpace(u_, p + 1);
            if (p >= limit)
                return std::nullopt;
            Member m{key->value, {p, p}};
            if (u_[p] == '{' || u_[p] == '[') {
                // Passed over to its closing bracket, strings read whole.
                int depth = 0;
                for (; p < limit; ++p) {
                    const char c = u_[p];
                    if (c == '"') {
                        const auto str = literalAt(u_, p);
                        if (!str)
                            return std::nullopt;
                        p = str->end - 1;
                    } else if (c == '{' || c == '[') {
                        ++depth;
                    } else if ((c == '}' || c == ']') && --depth == 0) {
                        ++p;
                        break;
                    }
                }
                m.value.second = p;
            } else {
                const auto value = flowScalar(p);
                if (!value)
                    return std::nullopt;
                m.value = value->value;
                m.quoted = value->quoted;
                m.scalar = true;
                p = value->end;
            }
            members.push_back(m);
            p = skipSpace(u_, p);
            if (p < limit && u_[p] == ',')
                ++p;
            else if (p >= limit || u_[p] != '}')
                return std::nullopt;
        }
    }

    // Where the object whose member's value starts at `at` opens, with the index of that
    // member: the value follows a key and ":", and the "{" before it encloses it.
    struct Place {
        std::size_t open = 0;
        std::size_t index = 0;
        const std::vector<Member> *members = nullptr;
    };

    std::optional<Place> memberOfObject(std::size_t at) {
        std::size_t p = at;
        while (p > 0 && isBlank(u_[p - 1]))
            --p;
        if (p == 0 || u_[p - 1] != ':')
            return std::nullopt;
        // The innermost bracket open before the value, brackets in strings not told apart:
        // the object's own reading below says whether it encloses the value.
        for (; bracketsRead_ < at; ++bracketsRead_) {
            const char c = u_[bracketsRead_];
            if (c == '{' || c == '[')
                open_.push_back(bracketsRead_);
            else if ((c == '}' || c == ']') && !open_.empty())
                open_.pop_back();
        }
        if (open_.empty() || u_[open_.back()] != '{')
            return std::nullopt;
        const std::size_t open = open_.back();
        // Each object is read once for all the names among its values.
        if (open != objectOpen_) {
            objectOpen_ = open;
            objectMembers_ = objectAt(open);
        }
        if (!objectMembers_)
            return std::nullopt;
        // A quoted value's contents begin after its quote.
        const auto &members = *objectMembers_;
        const auto it =
            std::lower_bound(members.begin(), members.end(), at,
                             [](const Member &m, std::size_t pos) { return m.value.first < pos; });
        for (auto i = it; i != members.end() && i->value.first <= at + 1; ++i)
            if (i->value.first == at || i->value.first == at + 1)
                return Place{open, static_cast<std::size_t>(i - members.begin()), &members};
        return std::nullopt;
    }

    // The name is the value of a member: of "kind" in a Kubernetes Secret, whose data and
    // stringData members are secrets; of a name member, whose value members hold the secret;
    // of the one of two members whose other holds it ({"key": "password", "val": "S"}).
    void objectMember(const Place &place, std::string_view name, bool secretKind) {
        const Member &own = (*place.members)[place.index];
        const auto ownKey = lowerASCII(slice(u_, own.key));
        if (ownKey == "kind" && secretKind) {
            for (const auto &m : *place.members) {
                const auto k = slice(u_, m.key);
                if ((k == "data" || k == "stringData") && !m.scalar)
                    (void)readSecretStructure(u_, m.value.first, 0, SecretScope::collection, k,
                                              found_);
            }
            return;
        }
        if (isFieldDescriptor(ownKey) || SecretRedactor::isSecretKeyName(slice(u_, own.key)))
            return;
        // A bare word is a name only after a name member (YAML's {name: DB_PASSWORD, ...}):
        // elsewhere it may be code's variable ({old: current, new: newpassword}).
        const bool named = isNameMember(ownKey);
        if (!named && !own.quoted)
            return;
        for (std::size_t i = 0; i < place.members->size(); ++i) {
            const Member &m = (*place.members)[i];
            if (i == place.index || !m.scalar)
                continue;
            const auto k = lowerASCII(slice(u_, m.key));
            const bool value = named && isValueMember(k);
            const bool other = place.members->size() == 2 && !isFieldDescriptor(k) &&
                               !isNameMember(k) && !holdsBlank(m.value);
            if ((value || other) &&
                isSecretValue(name, slice(u_, m.value), m.quoted, false, value && !m.quoted))
                add(m.value);
        }
    }

    // ----- A Kubernetes Secret written as YAML: "kind: Secret" in a mapping whose "data" and
    // "stringData" members hold secrets under any names, before or after the kind.

    struct YAMLLine {
        std::size_t start = 0, end = 0, content = 0;
        std::size_t column = 0, keyColumn = 0;
        bool dash = false;
    };

    YAMLLine yamlLine(std::size_t start) const {
        YAMLLine l;
        l.start = start;
        l.end = lineEnd(u_, start);
        l.content = skipBlanks(u_, start);
        l.column = l.content - start;
        l.keyColumn = l.column;
        if (l.content + 1 < l.end && u_[l.content] == '-' && isBlank(u_[l.content + 1])) {
            l.dash = true;
            l.keyColumn = skipBlanks(u_, l.content + 1) - start;
        }
        return l;
    }

    std::optional<std::size_t> previousLine(std::size_t start) const {
        if (start == 0)
            return std::nullopt;
        std::size_t e = start - 1;
        if (e > 0 && u_[e] == '\n' && u_[e - 1] == '\r')
            --e;
        return lineStart(u_, e);
    }

    std::optional<std::size_t> nextLine(std::size_t end) const {
        if (end >= n_)
            return std::nullopt;
        return end + (u_[end] == '\r' && end + 1 < n_ && u_[end + 1] == '\n' ? 2 : 1);
    }

    bool yamlSecret(std::size_t start, std::size_t end) {
        const YAMLLine kind = yamlLine(startOfLine(start));
        if (!beginsLine(u_, kind.start) || kind.start < mappingEnd_ ||
            !startsCaseless(u_, kind.start + kind.keyColumn, "kind:") ||
            skipBlanks(u_, kind.start + kind.keyColumn + 5) != start ||
            skipBlanks(u_, end) != kind.end)
            return false;
        const std::size_t c = kind.keyColumn;
        const auto skipped = [&](const YAMLLine &l) {
            return l.content >= l.end || u_[l.content] == '#';
        };
        const auto documentEnd = [&](const YAMLLine &l) {
            return l.column == 0 && u_.substr(l.content, 3) == "---";
        };
        // The lines of the mapping: up to the item's or the mapping's first line, and down to
        // where it ends.
        std::size_t first = kind.start;
        if (!kind.dash)
            for (auto p = previousLine(kind.start); p; p = previousLine(*p)) {
                const auto l = yamlLine(*p);
                if (skipped(l))
                    continue;
                if (documentEnd(l) || l.keyColumn < c || (l.keyColumn == c && l.dash)) {
                    if (l.keyColumn == c && l.dash)
                        first = l.start;
                    break;
                }
                first = l.start;
                if (kind.start - first > 65536)
                    break;
            }
        for (std::size_t at = first; at < n_;) {
            const auto l = yamlLine(at);
            if (at != first && !skipped(l) &&
                (documentEnd(l) || l.keyColumn < c || (l.keyColumn == c && l.dash)))
                break;
            if (!skipped(l) && l.keyColumn == c) {
                const std::size_t k = l.start + c;
                const bool data = startsCaseless(u_, k, "data:") && u_[k] == 'd';
                const bool stringData = u_.substr(k, 11) == "stringData:";
                if (data || stringData) {
                    const std::size_t v = skipBlanks(u_, k + (data ? 5 : 11));
                    if (v < l.end && (u_[v] == '{' || u_[v] == '['))
                        (void)readSecretStructure(u_, v, 0, SecretScope::collection, "data",
                                                  found_);
                    else if (v >= l.end || u_[v] == '#')
                        at = secretLines(l, c);
                }
            }
            const auto next = nextLine(l.end);
            mappingEnd_ = next ? *next : n_;
            if (!next || *next > kind.start + 65536)
                break;
            if (*next > at)
                at = *next;
        }
        return true;
    }

    // The members below a data key at column `c`: each value, and every line of a block
    // scalar. The start of the last line read.
    std::size_t secretLines(const YAMLLine &data, std::size_t c) {
        std::size_t last = data.start;
        std::size_t block = npos; // the column a block scalar's lines stand deeper than
        for (auto p = nextLine(data.end); p; p = nextLine(yamlLine(*p).end)) {
            const auto l = yamlLine(*p);
            if (l.content >= l.end)
                continue;
            if (l.column <= c)
                break;
            last = l.start;
            if (block != npos && l.column > block) {
                add({l.content, l.end});
                continue;
            }
            block = npos;
            // key: value
            std::size_t colon = l.content;
            while (colon < l.end &&
                   !(u_[colon] == ':' && (colon + 1 == l.end || isBlank(u_[colon + 1]))))
                ++colon;
            if (colon >= l.end)
                continue;
            const auto key = slice(u_, {l.content, colon});
            const std::size_t v = skipBlanks(u_, colon + 1);
            if (v < l.end && (u_[v] == '|' || u_[v] == '>')) {
                block = l.column;
                continue;
            }
            auto value = literalAt(u_, v);
            if (value && !value->quoted) {
                value->value.second = l.end;
                while (value->value.second > v && isBlank(u_[value->value.second - 1]))
                    --value->value.second;
            }
            if (value && isSecretValue(key.empty() ? "data" : key, slice(u_, value->value),
                                       value->quoted, false, true))
                add(value->value);
        }
        return last;
    }

    // A quoted key whose ":" and value stand on the lines after it, as some printers write
    // JSON: {⏎"password"⏎:⏎"S"⏎}.
    bool acrossLines(std::size_t end, std::string_view key) {
        std::size_t p = skipSpace(u_, end);
        if (p >= n_ || u_[p] != ':')
            return false;
        const bool broken = p > skipBlanks(u_, end);
        const std::size_t v = skipSpace(u_, p + 1);
        if (!broken && v == skipBlanks(u_, p + 1))
            return false; // on one line: the assignment step's
        if (const auto l = literalAt(u_, v); l && l->quoted)
            addLiteral(key, *l, false);
        return true;
    }

    // YAML's explicit key: "? password" on its line and ": S" on the next.
    bool explicitKey(std::size_t start, std::size_t end, std::string_view key) {
        std::size_t mark = start;
        while (mark > 0 && isBlank(u_[mark - 1]))
            --mark;
        if (mark == start || mark == 0 || u_[mark - 1] != '?' || !firstOnLine(mark - 1))
            return false;
        --mark;
        const std::size_t line = lineStart(u_, mark);
        if (skipBlanks(u_, end) != endOfLine(end))
            return false;
        std::size_t next = endOfLine(end);
        if (next >= n_)
            return true;
        next += u_[next] == '\r' && next + 1 < n_ && u_[next + 1] == '\n' ? 2 : 1;
        const std::size_t colon = skipBlanks(u_, next);
        if (colon >= n_ || u_[colon] != ':' || colon - next != mark - line)
            return true;
        const std::size_t v = skipBlanks(u_, colon + 1);
        const auto l = literalAt(u_, v);
        if (l && skipBlanks(u_, l->end) >= endOfLine(v))
            addLiteral(key, *l, false, true);
        return true;
    }

    // Whether only blanks stand between the start of its line and `at`.
    bool firstOnLine(std::size_t at) const {
        while (at > 0 && isBlank(u_[at - 1]))
            --at;
        return at == 0 || u_[at - 1] == '\n' || u_[at - 1] == '\r';
    }

    bool nameIsSecret(std::string_view key) {
        if (key.size() > 128)
            return false;
        auto bare = key;
        while (!bare.empty() && (bare.back() == '.' || bare.back() == '-'))
            bare.remove_suffix(1);
        if (bare.empty())
            return false;
        // A text repeats its names ("token", "key" in prose): the answers for the names seen
        // last are kept by a hash of their bytes.
        const auto byte = [&](std::size_t k) {
            return static_cast<std::size_t>(static_cast<unsigned char>(bare[k]));
        };
        auto &slot = answers_[(bare.size() * 31 + byte(0) * 7 + byte(bare.size() / 2) * 3 +
                               byte(bare.size() - 1)) &
                              63];
        if (slot.name.data() == nullptr || slot.name != bare)
            slot = {bare, SecretRedactor::isSecretKeyName(bare) || lowerASCII(bare) == "pass"};
        return slot.secret;
    }

    // A name in quotes: a subscript set to a value, or the first of a pair in a call or a list.
    void quotedName(std::size_t a, std::size_t b, std::string_view key) {
        const std::size_t open = a - 1;
        const std::size_t close = b + 1; // past the closing quote
        if (wordBefore(u_, open) == "variable") {
            variableDefault(key, close);
            return;
        }
        if (open > 0 && u_[open - 1] == '[' && close < n_ && u_[close] == ']') {
            // config["password"] = "S", os.environ['DB_PASSWORD'] = 'S', $cfg['pw'] := ...
            std::size_t v = skipBlanks(u_, close + 1);
            std::size_t op = 0;
            if (v < n_ && u_[v] == '=' && (v + 1 >= n_ || (u_[v + 1] != '=' && u_[v + 1] != '>')))
                op = 1;
            else if (v + 1 < n_ && (u_[v] == ':' || u_[v] == '|' || u_[v] == '?') &&
                     u_[v + 1] == '=')
                op = 2;
            else if (v + 2 < n_ && (u_.substr(v, 3) == "||=" || u_.substr(v, 3) == "?\?="))
                op = 3;
            if (op == 0)
                return;
            // A string that is the whole value: a bare word is a variable, and a string that an
            // operator goes on from ("Basic %s" % auth) is a format.
            const auto l = literalAt(u_, skipBlanks(u_, v + op));
            if (l && l->quoted && endsValue(l->end) && !holdsBlank(l->value))
                addLiteral(key, *l, true);
            return;
        }
        // The first element after "(" or "[", or an argument after another in a call.
        std::size_t p = open;
        while (p > 0 && isBlank(u_[p - 1]))
            --p;
        const char lead = p > 0 ? u_[p - 1] : '\0';
        bool inCall = lead == '(';
        if (lead == ',') {
            // Some argument of a call before it: its "(" stands earlier on the line.
            std::size_t k = p - 1;
            int depth = 0;
            while (k > 0 && u_[k - 1] != '\n' && p - k < 512) {
                const char c = u_[--k];
                if (c == ')' || c == ']')
                    ++depth;
                else if ((c == '(' || c == '[') && depth-- == 0)
                    break;
            }
            // A call's parenthesis follows its name; a tuple's or a list's holds names.
            if (u_[k] != '(' || depth >= 0 || k == 0 || !isNameByte(u_[k - 1]))
                return;
            inCall = true;
        } else if (lead != '[' && lead != '(') {
            return;
        }
        std::size_t c = skipBlanks(u_, close);
        if (c >= n_ || u_[c] != ',')
            return;
        const auto l = literalAt(u_, skipBlanks(u_, c + 1));
        if (!l || !nameIsSecret(key))
            return;
        // The value ends the list; a call may go on with other arguments, not strings.
        const std::size_t e = skipBlanks(u_, l->end);
        if (e >= n_)
            return;
        const bool ends = u_[e] == ')' || u_[e] == ']';
        const bool moreArguments =
            inCall && u_[e] == ',' && e + 1 < n_ && !isQuote(u_[skipBlanks(u_, e + 1)]);
        if (!ends && !moreArguments)
            return;
        if (l->quoted && holdsBlank(l->value))
            return; // a label, not a password
        // Pairs of names and words fill code ('AUTH', 'SELECTED'), so the value must look like
        // a secret unless the name is an environment variable's.
        addLiteral(key, *l, false, false, false);
    }

    // A call: a setter given the secret (setPassword("S"), .withApiKey('S')): its last string;
    // HTTP basic and digest authentication given a user and a password: the last of them.
    void call(std::size_t b, std::string_view key) {
        auto callName = key;
        if (const auto dot = callName.rfind('.'); dot != npos)
            callName.remove_prefix(dot + 1);
        const auto lowerName = lowerASCII(callName);
        const bool auth = lowerName.ends_with("basicauth") || lowerName.ends_with("digestauth") ||
                          lowerName.ends_with("proxyauth") || lowerName.ends_with("basic_auth") ||
                          lowerName.ends_with("digest_auth");
        if (!auth && !isSetterName(callName))
            return;
        std::optional<Literal> last;
        int strings = 0;
        std::size_t p = b + 1;
        const std::size_t end = endOfLine(p);
        while (p < end) {
            p = skipBlanks(u_, p);
            if (p >= end || u_[p] == ')')
                break;
            const auto l = literalAt(u_, p);
            if (!l)
                return; // a nested call or an expression: not a call this reads
            if (l->quoted) {
                last = l;
                ++strings;
            } else if (!isDigit(u_[l->value.first])) {
                last.reset(); // a variable after the string: the string is not the value
            }
            p = skipBlanks(u_, l->end);
            if (p < end && u_[p] == ',')
                ++p;
            else if (p < end && u_[p] != ')')
                return;
        }
        if (last && (!auth || strings >= 2))
            addLiteral(key, *last, true);
    }

    // name = ... : a tuple of a user and a password, an HCL heredoc, an ODBC value in braces.
    void afterEquals(std::size_t v, bool tight) {
        if (v >= n_)
            return;
        if (u_[v] == '(') {
            // auth = ('bob', 'S'): the last string of a pair.
            const auto first = literalAt(u_, skipBlanks(u_, v + 1));
            if (!first || !first->quoted)
                return;
            const std::size_t c = skipBlanks(u_, first->end);
            if (c >= n_ || u_[c] != ',')
                return;
            const auto second = literalAt(u_, skipBlanks(u_, c + 1));
            if (second && second->quoted) {
                const std::size_t e = skipBlanks(u_, second->end);
                if (e < n_ && u_[e] == ')')
                    addLiteral("password", *second, true);
            }
            return;
        }
        if (u_[v] == '<' && v + 1 < n_ && u_[v + 1] == '<') {
            if (const auto body = heredocBody(u_, v, budget_))
                add(*body);
            return;
        }
        if (u_[v] == '{' && tight && v + 1 < n_ && u_[v + 1] != '"') {
            // ODBC: a value in braces right after "=", "}}" for a brace inside; a ";" or the end
            // after it.
            std::size_t i = v + 1;
            while (i < n_ && u_[i] != '\n' && u_[i] != '\r') {
                if (u_[i] == '}') {
                    if (i + 1 < n_ && u_[i + 1] == '}') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            if (i >= n_ || u_[i] != '}')
                return;
            const std::size_t after = skipBlanks(u_, i + 1);
            if (after < n_ && u_[after] != ';' && u_[after] != '"' && u_[after] != '\'' &&
                u_[after] != '\n' && u_[after] != '\r')
                return;
            const Range r{v + 1, i};
            const auto value = slice(u_, r);
            if (!value.empty() && !isPlaceholder(value) && !isMasked(value) &&
                value.find(':') == npos)
                add(r);
        }
    }

    // A blank between a name and its bare value: Dockerfile's ENV, fish's set, csh's setenv
    // (and launchctl's, Apache's SetEnv), a macro, and a line of a properties file.
    // Whether a keyword that assigns stands right before the name at `a`.
    bool afterKeyword(std::size_t a) const {
        std::size_t start1 = 0, start2 = 0;
        const auto word1 = wordBefore(u_, a, &start1);
        if (word1 == "env" || word1 == "set" || word1 == "setenv" || word1 == "#define")
            return true;
        const auto word2 = word1.empty() ? std::string() : wordBefore(u_, start1, &start2);
        return (word1 == "define" && word2 == "#") || (word1.starts_with("-") && word2 == "set");
    }

    void blankSeparated(std::size_t a, std::string_view key, std::size_t v) {
        std::size_t start1 = 0, start2 = 0;
        const auto word1 = wordBefore(u_, a, &start1);
        const bool wordFirst = !word1.empty() && firstOnLine(start1);
        const auto word2 =
            !word1.empty() && !wordFirst ? wordBefore(u_, start1, &start2) : std::string();
        const bool macro = word1 == "#define" || (word1 == "define" && word2 == "#");
        const bool keyword = afterKeyword(a);
        // Otherwise only a properties line, the name first on it, reads a value after a blank.
        if (!keyword && (!word1.empty() || !firstOnLine(a)))
            return;
        const std::size_t end = endOfLine(v);
        if (word1 == "env" && wordFirst) {
            // The older form of ENV: the whole rest of the line is the value.
            Range r{v, end};
            while (r.second > r.first && isBlank(u_[r.second - 1]))
                --r.second;
            Literal l{r, false, r.second};
            if (r.second - r.first >= 2 && u_[r.first] == '"' && u_[r.second - 1] == '"') {
                l.value = {r.first + 1, r.second - 1};
                l.quoted = true;
            }
            if (r.first < r.second && slice(u_, r).find('=') == npos)
                addLiteral(key, l, true);
            return;
        }
        // fish's set with its scope flags, or without them for an environment variable's name.
        const bool envName =
            key.find('_') != npos && std::all_of(key.begin(), key.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
            });
        const bool fish =
            (word1 == "set" && wordFirst && envName) || (word1.starts_with("-") && word2 == "set");
        if (macro || fish || word1 == "setenv") {
            const auto l = literalAt(u_, v);
            // A macro whose value is a number or goes on on the next line is a constant or
            // code (#define ERR_NO_KEY 114, #define EVP_PKEY_PRIVATE_KEY \).
            // Its string of letters alone names a parameter ("pass", "DataVersion").
            const auto value = l ? slice(u_, l->value) : std::string_view();
            const bool word = std::all_of(value.begin(), value.end(), [](char c) {
                return isAlphaASCII(c) || c == '-' || c == '_' || c == '.';
            });
            if (l && value != "\\" &&
                (!macro || (skipBlanks(u_, l->end) >= end && !word &&
                            (l->quoted || !isNumberLiteral(value)))))
                addLiteral(key, *l, true);
            return;
        }
        // A properties line: the name first on its line, one value after it and nothing else.
        // The name looks like a setting's (dotted, with underscores, or of several words), so
        // that a heading such as "Password reset" stays.
        if (!word1.empty() || splitWords(key).size() < 2)
            return;
        // Its value begins as a word or a string does ("this.x ||" is code).
        const auto l = literalAt(u_, v);
        if (l && skipBlanks(u_, l->end) >= end && (isAlnumASCII(u_[v]) || isQuote(u_[v])))
            addLiteral(key, *l, false, true);
    }

    // IDENTIFIED BY 'S', IDENTIFIED WITH plugin BY 'S' (also AS 'hash'), on one line. A bare
    // word after it is a password only in a statement that creates, alters or grants to a user:
    // in prose "identified by" is followed by anything.
    void identifiedBy(std::size_t a, std::size_t b) {
        std::size_t p = skipBlanks(u_, b);
        if (wordAt(u_, p, "with")) {
            p = skipBlanks(u_, p + 4);
            while (p < n_ && (isNameByte(u_[p]) || u_[p] == '\'' || u_[p] == '"'))
                ++p;
            p = skipBlanks(u_, p);
        }
        if (!wordAt(u_, p, "by") && !wordAt(u_, p, "as"))
            return;
        p = skipBlanks(u_, p + 2);
        // Oracle's BY VALUES 'hash', MySQL's older BY PASSWORD 'hash'.
        if (wordAt(u_, p, "values"))
            p = skipBlanks(u_, p + 6);
        else if (wordAt(u_, p, "password"))
            p = skipBlanks(u_, p + 8);
        if (p >= n_ || u_[p] == '`')
            return;
        const auto l = literalAt(u_, p);
        // In prose "identified by" is followed by anything, quoted too: outside a statement
        // about a user only SQL's single-quoted string is a password.
        const bool statement = inUserStatement(a) || lineHolds(a, "grant ");
        if (!l || (!statement && (!l->quoted || u_[p] != '\'')))
            return;
        const auto value = slice(u_, l->value);
        const auto lower = lowerASCII(value);
        if (value.empty() || isPlaceholder(value) || isMasked(value) || value.starts_with(":") ||
            value.starts_with("?") || value.starts_with("@") ||
            (!l->quoted && (lower == "externally" || lower == "globally")))
            return;
        add(l->value);
    }

    // SET PASSWORD [FOR user] = 'S', and MySQL's older = PASSWORD('S').
    bool sqlSetPassword(std::size_t a, std::size_t b) {
        if (wordBefore(u_, a) != "set")
            return false;
        std::size_t p = b;
        const std::size_t end = endOfLine(b);
        while (p < end && u_[p] != '=' && u_[p] != ';')
            ++p;
        if (p >= end || u_[p] != '=')
            return true;
        p = skipBlanks(u_, p + 1);
        if (wordAt(u_, p, "password") && p + 8 < n_ && u_[skipBlanks(u_, p + 8)] == '(')
            p = skipBlanks(u_, skipBlanks(u_, p + 8) + 1);
        if (const auto l = literalAt(u_, p); l && l->quoted)
            addLiteral("password", *l, true);
        return true;
    }

    // A column of INSERT INTO t (..., password, ...) VALUES (...), (...): the values at its
    // place in each row.
    bool insertColumn(std::size_t a, std::size_t b, char before) {
        // A list read already, with every secret column in it, or one that did not close.
        if (a > insertList_.first && a < insertList_.second)
            return true;
        if (a > unclosedList_.first && a < unclosedList_.second)
            return false;
        std::size_t s = a, e = b;
        if (isQuote(before) || before == '[') {
            if (e >= n_ || (u_[e] != before && !(before == '[' && u_[e] == ']')))
                return false;
            --s;
            ++e;
        }
        std::size_t p = s;
        while (p > 0 && isBlank(u_[p - 1]))
            --p;
        if (p == 0 || (u_[p - 1] != '(' && u_[p - 1] != ','))
            return false;
        const std::size_t next = skipSpace(u_, e);
        if (next >= n_ || (u_[next] != ',' && u_[next] != ')'))
            return false;
        // The list's opening parenthesis.
        std::size_t open = p - 1;
        while (u_[open] != '(') {
            if (open == 0 || p - open > 1024 || u_[open] == ')' || u_[open] == ';')
                return false;
            --open;
        }
        // INSERT [INTO] table before it.
        std::size_t t = open;
        while (t > 0 && isBlank(u_[t - 1]))
            --t;
        std::size_t tableStart = t;
        while (tableStart > 0 && t - tableStart < 128 &&
               (isNameByte(u_[tableStart - 1]) || isQuote(u_[tableStart - 1]) ||
                u_[tableStart - 1] == '[' || u_[tableStart - 1] == ']'))
            --tableStart;
        const auto verb = wordBefore(u_, tableStart);
        if (verb != "into" && verb != "insert" && verb != "replace")
            return false;
        // The columns, up to the end of the list; the places of those that name secrets.
        std::vector<std::pair<std::size_t, std::string_view>> secretColumns;
        std::size_t column = 0, close = open + 1;
        for (std::size_t start = open + 1;; ++close) {
            if (close >= n_ || close - open > 8192) {
                unclosedList_ = {open, close};
                return false;
            }
            const char c = u_[close];
            if (c != ',' && c != ')')
                continue;
            Range name = {skipSpace(u_, start), close};
            while (name.second > name.first && std::strchr(" \t\r\n", u_[name.second - 1]))
                --name.second;
            if (name.second - name.first >= 2 &&
                (isQuote(u_[name.first]) || u_[name.first] == '[')) {
                ++name.first;
                --name.second;
            }
            if (nameIsSecret(slice(u_, name)))
                secretColumns.emplace_back(column, slice(u_, name));
            ++column;
            start = close + 1;
            if (c == ')')
                break;
        }
        insertList_ = {open, close};
        std::size_t row = skipSpace(u_, close + 1);
        if (!wordAt(u_, row, "values"))
            return true;
        row = skipSpace(u_, row + 6);
        for (int rows = 0; row < n_ && u_[row] == '(' && rows < 4096; ++rows) {
            std::size_t q = row + 1;
            for (std::size_t at = 0;; ++at) {
                q = skipSpace(u_, q);
                const auto l = literalAt(u_, q);
                if (!l)
                    return true;
                for (const auto &[index, name] : secretColumns)
                    if (index == at)
                        addLiteral(name, *l, true);
                q = skipSpace(u_, l->end);
                if (q < n_ && u_[q] == '(') { // a call such as NOW(): its parenthesis
                    while (q < n_ && u_[q] != ')' && u_[q] != '\n')
                        ++q;
                    q = skipSpace(u_, q + 1);
                }
                if (q >= n_ || u_[q] != ',')
                    break;
                ++q;
            }
            if (q >= n_ || u_[q] != ')')
                return true;
            row = skipSpace(u_, q + 1);
            if (row >= n_ || u_[row] != ',')
                return true;
            row = skipSpace(u_, row + 1);
        }
        return true;
    }

    // jdbc:oracle:thin:scott/S@host:1521/orcl (and the oci drivers).
    void oracleURL(std::size_t h) {
        std::size_t p = h + std::string_view("jdbc:oracle:").size();
        while (p < n_ && isAlnumASCII(u_[p]))
            ++p;
        if (p >= n_ || u_[p] != ':')
            return;
        const std::size_t user = ++p;
        while (p < n_ && (isAlnumASCII(u_[p]) || u_[p] == '_' || u_[p] == '$' || u_[p] == '#'))
            ++p;
        if (p == user || p >= n_ || u_[p] != '/')
            return;
        const std::size_t start = ++p;
        while (p < n_ && !isBlank(u_[p]) && u_[p] != '@' && u_[p] != '\n' && u_[p] != '"' &&
               u_[p] != '\'')
            ++p;
        if (p >= n_ || u_[p] != '@' || p == start)
            return;
        const auto value = slice(u_, {start, p});
        if (!isPlaceholder(value) && !isMasked(value))
            add({start, p});
    }

    // SMTP's AUTH LOGIN: the user and the password that the client sends in base64, on the
    // command's line and on the lines after it, between the server's 334 prompts.
    bool smtpLogin(std::size_t b) {
        std::size_t p = skipBlanks(u_, b);
        if (p == b || !wordAt(u_, p, "login"))
            return false;
        int tokens = 0;
        const auto token = [&](std::size_t at, std::size_t end) {
            std::size_t e = at;
            while (e < end && isBase64Byte(u_[e]))
                ++e;
            if (e - at < 4 || skipBlanks(u_, e) < end)
                return false;
            add({at, e});
            ++tokens;
            return true;
        };
        std::size_t end = endOfLine(p);
        (void)token(skipBlanks(u_, p + 5), end);
        for (int lines = 0; lines < 6 && tokens < 2 && end < n_; ++lines) {
            std::size_t line = end + 1;
            if (u_[end] == '\r' && line < n_ && u_[line] == '\n')
                ++line;
            end = endOfLine(line);
            std::size_t q = skipBlanks(u_, line);
            // A transcript's mark of who speaks: "C:", "S:", "->", "<-", ">", "<".
            for (const std::string_view mark : {"C:", "S:", "->", "<-", "~>", "<~", ">", "<"})
                if (u_.substr(q, mark.size()) == mark) {
                    q = skipBlanks(u_, q + mark.size());
                    break;
                }
            if (q + 3 <= end && isDigit(u_[q]) && isDigit(u_[q + 1]) && isDigit(u_[q + 2])) {
                if (u_[q] != '3')
                    break; // the exchange ended
                continue;  // the server's prompt
            }
            if (!token(q, end))
                break;
        }
        return true;
    }

    std::string_view u_;
    std::size_t n_;
    std::vector<Range> found_;
    // The brackets open before bracketsRead_, and the object read last.
    std::vector<std::size_t> open_;
    std::size_t bracketsRead_ = 0;
    std::size_t objectOpen_ = npos;
    std::optional<std::vector<Member>> objectMembers_;
    std::size_t mappingEnd_ = 0; // the end of the last Secret's mapping read
    Range insertList_{0, 0};     // the last column list of an INSERT read
    Range unclosedList_{0, 0};   // the last one that did not close
    // What the readers that look ahead of a name (objects, blocks, heredocs, a Secret's
    // mapping) may still read: a fixed multiple of the text, so that names repeated over a
    // structure left open are not each read to its end.
    std::size_t budget_ = 0;
    std::size_t scannedTo_ = 0, lineFrom_ = 0; // lines read forward up to scannedTo_
    std::size_t endFrom_ = 1, lineTo_ = 0;     // [endFrom_, lineTo_] holds no line break
    struct WordOnLine {
        std::size_t line = npos;
        std::string_view word;
        std::size_t at = npos;
    };
    std::array<WordOnLine, 3> wordsOnLine_{};
    struct Answer {
        std::string_view name;
        bool secret = false;
    };
    std::array<Answer, 64> answers_{};
};

} // namespace

Edit redactNamedValues(std::string_view text) {
    return {Reader(text).run(), SecretRedactor::marker};
}

} // namespace tarnwick::redaction
