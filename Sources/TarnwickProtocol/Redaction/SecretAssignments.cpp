// The assignment step: finds assignments to secret-named keys in any text (shell and
// environment assignments, configuration lines, YAML, source code, JSON written as text) and
// replaces the value when it is a real secret.

#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/NamedSecrets.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarnwick::redaction {

namespace {

bool isValueTerminator(char c) {
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case '"':
    case '\'':
    case '`':
    case ',':
    case ';':
    case '&':
    case '|':
    case '<':
    case '>':
    case ')':
    case '}':
    case ']':
        return true;
    default:
        return false;
    }
}

constexpr auto kKeyBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                             (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                                             c == '-';
    return table;
}();

bool isKeyByte(char c) {
    return kKeyBytes[static_cast<unsigned char>(c)];
}

// What may stand between a key and the first "=" or ":" of its operator: a closing quote with
// up to three backslashes, blanks, and the "!", "??", "||" or "+" that begin some operators.
bool isOperatorLead(char c) {
    return c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == '!' || c == '?' ||
           c == '|' || c == '+';
}

// The first position at or after `from` of either of two bytes, for calls whose `from` never
// goes back: sixteen bytes are compared at once and their hits kept for the next calls.
class NextOfTwo {
public:
    NextOfTwo(std::string_view text, char a, char b) : text_(text), a_(a), b_(b) {}
    std::size_t at(std::size_t from) {
        if (from >= text_.size())
            return std::string_view::npos;
        if (from >= base_ && from < base_ + 16) {
            bits_ &= ~0u << (from - base_);
        } else {
            base_ = from;
            bits_ = scan(base_);
        }
        while (bits_ == 0) {
            base_ += 16;
            if (base_ >= text_.size())
                return std::string_view::npos;
            bits_ = scan(base_);
        }
        return base_ + static_cast<std::size_t>(__builtin_ctz(bits_));
    }

private:
    unsigned scan(std::size_t at) const {
        if (at + 16 <= text_.size()) {
            const Bytes16 v = load16(text_.data() + at);
            return bitsOf(static_cast<Bytes16>((v == static_cast<unsigned char>(a_)) |
                                               (v == static_cast<unsigned char>(b_))));
        }
        unsigned bits = 0;
        for (std::size_t k = 0; at + k < text_.size(); ++k)
            if (text_[at + k] == a_ || text_[at + k] == b_)
                bits |= 1u << k;
        return bits;
    }
    std::string_view text_;
    char a_, b_;
    std::size_t base_ = std::string_view::npos - 16;
    unsigned bits_ = 0;
};

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// One match of the assignment pattern: its start and end and the ranges of the opening quote
// of the key, the key and the operator with its blanks.
struct Found {
    std::size_t start = 0, end = 0;
    Range keyQuote, key, op;
};

// An optional quote preceded by at most three backslashes at `at`: its end, or `at`.
std::size_t pastQuote(std::string_view u, std::size_t at) {
    std::size_t r = 0;
    while (at + r < u.size() && u[at + r] == '\\' && r < 4)
        ++r;
    return r <= 3 && at + r < u.size() && isQuote(u[at + r]) ? at + r + 1 : at;
}

// The assignment pattern matched at `s`, as the regular-expression engine would match it, for a
// start whose preceding byte is ASCII: each of its parts has one way to match that can lead to
// a whole match (the quotes and blanks give back nothing that an operator could begin with,
// and the key is possessive).
// `keyEnd`: where the run of key bytes that the start lies in ends, when the caller knows it.
std::optional<Found> assignmentAt(std::string_view u, std::size_t s,
                                  std::size_t keyEnd = std::string_view::npos) {
    const std::size_t n = u.size();
    if (s > 0 && (isKeyByte(u[s - 1]) && u[s - 1] != '-'))
        return std::nullopt;
    Found f;
    f.start = s;
    const std::size_t k0 = pastQuote(u, s);
    f.keyQuote = {s, k0};
    if (k0 >= n ||
        !((u[k0] >= 'a' && u[k0] <= 'z') || (u[k0] >= 'A' && u[k0] <= 'Z') || u[k0] == '_'))
        return std::nullopt;
    std::size_t ke = k0 + 1;
    if (keyEnd != std::string_view::npos && keyEnd > k0) {
        ke = std::min(keyEnd, k0 + 128);
    } else {
        while (ke < n && ke - k0 < 128 && isKeyByte(u[ke]))
            ++ke;
    }
    f.key = {k0, ke};
    const std::size_t opStart = pastQuote(u, ke);
    std::size_t j = opStart;
    for (int b = 0; b < 8 && j < n && isBlank(u[j]); ++b)
        ++j;
    if (j >= n || isBlank(u[j]))
        return std::nullopt;
    // The operators in the pattern's order of trial: the first that stands here is taken.
    const auto at = [&](std::size_t k) { return j + k < n ? u[j + k] : '\0'; };
    std::size_t length = 0;
    switch (u[j]) {
    case '=':
        length = at(1) == '=' ? (at(2) == '=' ? 3 : 2) : (at(1) == '>' ? 2 : 1);
        break;
    case '!':
        length = at(1) == '=' ? (at(2) == '=' ? 3 : 2) : 0;
        break;
    case ':':
        length = at(1) == '=' ? 2 : (at(1) == ':' || at(1) == '/' ? 0 : 1);
        break;
    case '?':
        length = at(1) == '?' && at(2) == '=' ? 3 : 0;
        break;
    case '|':
        length = at(1) == '|' && at(2) == '=' ? 3 : 0;
        break;
    case '+':
        length = at(1) == '=' ? 2 : 0;
        break;
    default:
        break;
    }
    if (length == 0)
        return std::nullopt;
    j += length;
    for (int b = 0; b < 8 && j < n && isBlank(u[j]); ++b)
        ++j;
    f.op = {opStart, j};
    f.end = j;
    return f;
}

std::string_view trimmedBlanks(std::string_view s) {
    // Horizontal spaces only: the operator group holds at most spaces and tabs.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

Edit redactAssignments(std::string_view u) {
    const auto &pats = patterns();
    const std::size_t n = u.size();
    std::size_t consumedUntil = 0;
    std::size_t scanEnd = 0;
    std::vector<Range> ranges;

    // Every match holds an operator whose first "=" or ":" is the first one after the match's
    // start, and the key ends at most 14 bytes before it; so only the key that ends there can
    // start a match, and the text between operators is never searched.
    NextOfTwo operators(u, '=', ':');
    const auto window = [&](std::size_t from) -> std::optional<Pattern::Window> {
        while (true) {
            const std::size_t p = operators.at(from);
            if (p == std::string_view::npos)
                return std::nullopt;
            std::size_t e = p;
            while (e > 0 && p - e < 14 && isOperatorLead(u[e - 1]))
                --e;
            if (e == 0 || !isKeyByte(u[e - 1])) {
                from = p + 1;
                continue;
            }
            // The key is at most 128 bytes and possessive: it ends at e only when it starts
            // within them, and an opening quote can only stand before the whole run.
            std::size_t a = e;
            while (a > 0 && e - a <= 128 && isKeyByte(u[a - 1]))
                --a;
            // A match starts at the key or at the backslashes and quote right before it.
            std::size_t quote = a;
            if (quote > 0 && isQuote(u[quote - 1])) {
                --quote;
                for (int b = 0; b < 3 && quote > 0 && u[quote - 1] == '\\'; ++b)
                    --quote;
            }
            const std::size_t first = e - a > 128 ? e - 128 : quote;
            return Pattern::Window{first, e - 1, p};
        }
    };

    // The value is judged on its first 4096 units. Values of a long run of assignments reach
    // far into the same text, so where the text is ASCII (one unit per byte, and a cut needs
    // only the CR LF rule) it is not read again for every value.
    std::size_t nextNonASCII = 0;
    bool nonASCIIKnown = false;
    const auto valuePrefix = [&](std::size_t start, std::string_view full) -> std::size_t {
        constexpr std::size_t units = 4096;
        if (full.size() <= units)
            return full.size();
        if (!nonASCIIKnown || (nextNonASCII != std::string_view::npos && nextNonASCII < start)) {
            nextNonASCII = firstNonASCII(u, start);
            nonASCIIKnown = true;
        }
        if (nextNonASCII != std::string_view::npos && nextNonASCII <= start + units)
            return prefixWithinUnits(full, units);
        return full[units - 1] == '\r' && full[units] == '\n' ? units + 1 : units;
    };

    // A text repeats its keys (a log's fields, a JSON array's members): the answers for the
    // keys seen last are kept by a hash of the key's bytes.
    struct Answer {
        std::string_view key;
        bool secret = false;
    };
    std::array<Answer, 64> answers{};
    const auto isSecretKey = [&answers](std::string_view key) {
        const std::size_t size = key.size();
        const auto byte = [&](std::size_t k) {
            return static_cast<std::size_t>(static_cast<unsigned char>(key[k]));
        };
        auto &slot = answers[(size * 31 + byte(0) * 7 + byte(size / 2) * 3 + byte(size - 1)) & 63];
        if (slot.key.data() == nullptr || slot.key != key)
            slot = {key, SecretRedactor::isSecretKeyName(key)};
        return slot.secret;
    };
    bool lastKeySecret = false;
    Assignment a;
    std::string joinedValue;
    // Where a structure read under a secret name gave up: no read starts before it again, so
    // that nested openings of a broken structure are not each read to its end.
    std::size_t structureFailedUntil = 0;
    const auto judge = [&](const Found &m) {
        const std::size_t t = m.end;
        if (m.start < consumedUntil || t >= n)
            return;
        const auto keyRange = m.key;
        const auto key = u.substr(keyRange.first, keyRange.second - keyRange.first);
        lastKeySecret = isSecretKey(key);
        // A bracket that a combining mark makes another character opens nothing.
        const bool opensStructure =
            (u[t] == '[' || u[t] == '{') && startsWithCharacters(u.substr(t, 8), u.substr(t, 1));
        // The name of a set of secrets ("secrets", "passwords") marks only a structure.
        const bool collection = opensStructure && namesSecretCollection(key);
        if (!lastKeySecret && !collection)
            return;
        const auto opRange = m.op;
        const auto op = u.substr(opRange.first, opRange.second - opRange.first);
        const auto opTrim = trimmedBlanks(op);

        if (opensStructure) {
            // A JSON or flow structure: its scalars are judged under the key, its strings
            // quoted as the key is.
            if (t >= structureFailedUntil) {
                const auto quote = m.keyQuote.second - m.keyQuote.first;
                const int level = quote > 0 ? static_cast<int>(quote - 1) : 0;
                std::size_t stopped = t;
                const auto end = readSecretStructure(
                    u, t, level, collection ? SecretScope::collection : SecretScope::value, key,
                    ranges, &stopped);
                if (!end)
                    structureFailedUntil = std::max(structureFailedUntil, stopped);
            }
            return;
        }

        // A YAML tag or anchor before the value ("password: !!str S", "password: &pw S").
        std::size_t v = t;
        if (opTrim == ":" && (u[v] == '!' || u[v] == '&')) {
            std::size_t lineStart = m.start;
            while (lineStart > 0 && u[lineStart - 1] != '\n' && u[lineStart - 1] != '\r')
                --lineStart;
            v = yamlValueStart(u, v, m.start - lineStart);
            if (v >= n || u[v] == '\n' || u[v] == '\r' || u[v] == '#')
                return;
        }

        std::size_t k = 0;
        while (k < 3 && v + k < n && u[v + k] == '\\')
            ++k;
        const bool backslashesRunOut = v + k >= n;
        // Where the quote of a quoted value stands: after the shell's "$" of $'...' and $"...".
        std::size_t q0 = v + k;
        if (k == 0 && q0 + 1 < n && u[q0] == '$' && (u[q0 + 1] == '\'' || u[q0 + 1] == '"'))
            ++q0;

        std::size_t valueStart, valueEnd;
        bool quoted = false;
        bool continued = false; // a line break escaped by a backslash runs through the value
        std::size_t closeLength = 1;
        const auto three = q0 + 3 <= n ? u.substr(q0, 3) : std::string_view();
        if (k == 0 && (three == "\"\"\"" || three == "'''")) {
            // A string over several lines (TOML, Python): up to the same three quotes; a line
            // break right after the opening ones is not part of it.
            quoted = true;
            closeLength = 3;
            valueStart = q0 + 3;
            if (valueStart < n && u[valueStart] == '\r')
                ++valueStart;
            if (valueStart < n && u[valueStart] == '\n')
                ++valueStart;
            const auto close = findBytes(u, three, valueStart);
            if (close == std::string_view::npos) {
                valueEnd = valueStart;
                while (valueEnd < n && u[valueEnd] != '\n' && u[valueEnd] != '\r')
                    ++valueEnd;
            } else {
                valueEnd = close;
            }
            while (valueEnd > valueStart && (u[valueEnd - 1] == '\n' || u[valueEnd - 1] == '\r'))
                --valueEnd;
        } else if (!backslashesRunOut && (u[q0] == '"' || u[q0] == '\'')) {
            const char q = u[q0];
            quoted = true;
            valueStart = q0 + 1;
            if (valueStart >= n)
                return;
            valueEnd = n;
            for (std::size_t i = valueStart; i < n; ++i) {
                const char c = u[i];
                if (c == '\r' || c == '\n') {
                    // Inside double quotes a backslash before the line break continues the
                    // value on the next line.
                    const std::size_t at =
                        c == '\n' && i > valueStart && u[i - 1] == '\r' ? i - 1 : i;
                    if (k == 0 && q == '"' && backslashesBefore(u, at, valueStart) % 2 == 1) {
                        continued = true;
                        continue;
                    }
                    valueEnd = i;
                    break;
                }
                if (c != q)
                    continue;
                std::size_t escapes = 0;
                while (i - escapes > valueStart && u[i - escapes - 1] == '\\')
                    ++escapes;
                const bool closes = k > 0 ? escapes == k : escapes % 2 == 0;
                if (closes) {
                    const std::size_t back = std::min(escapes, k);
                    valueEnd = i - back < valueStart ? valueStart : i - back;
                    break;
                }
            }
        } else {
            valueStart = v;
            if (v >= scanEnd) {
                std::size_t i = v;
                while (i < n) {
                    const char c = u[i];
                    if (isValueTerminator(c))
                        break;
                    if (c == '\\' && i + 1 < n) {
                        const char e = u[i + 1];
                        // A shell line continued on the next one: the value goes on there.
                        const std::size_t feed = e == '\r' && i + 2 < n && u[i + 2] == '\n' ? 2
                                                 : e == '\n'                                ? 1
                                                                                            : 0;
                        if (feed > 0) {
                            i += 1 + feed;
                            while (i < n && isBlank(u[i]))
                                ++i;
                            continued = true;
                            continue;
                        }
                        if (e == 't' || e == 'r' || e == 'n' || e == '"' || e == '\'')
                            break;
                    }
                    ++i;
                }
                scanEnd = i;
            }
            valueEnd = scanEnd;
        }
        if (valueEnd <= valueStart)
            return;

        // One record for every match, so that its texts keep their storage.
        a.key.assign(key);
        a.quoted = quoted;

        // The key begins its line when only spaces, tabs and hyphens stand before it.
        std::size_t back = m.keyQuote.first;
        while (back > 0 && (u[back - 1] == ' ' || u[back - 1] == '\t' || u[back - 1] == '-'))
            --back;
        const bool beginsLine = back == 0 || u[back - 1] == '\n' || u[back - 1] == '\r';
        a.startsLine = beginsLine && opTrim == ":";

        std::size_t after = valueEnd + (quoted ? closeLength : 0);
        while (after < n && (u[after] == ' ' || u[after] == '\t'))
            ++after;
        a.endsLine = after >= n || u[after] == '\n' || u[after] == '\r' || u[after] == '#';

        auto full = u.substr(valueStart, valueEnd - valueStart);
        if (continued) {
            // The value as the shell reads it: without the escaped line breaks and the blanks
            // after them.
            joinedValue.clear();
            for (std::size_t i = 0; i < full.size(); ++i) {
                const bool feed =
                    i + 1 < full.size() && full[i] == '\\' &&
                    (full[i + 1] == '\n' ||
                     (full[i + 1] == '\r' && i + 2 < full.size() && full[i + 2] == '\n'));
                if (feed) {
                    i += full[i + 1] == '\r' ? 2 : 1;
                    while (i + 1 < full.size() && isBlank(full[i + 1]))
                        ++i;
                    continue;
                }
                joinedValue += full[i];
            }
            full = joinedValue;
            a.value.assign(full.substr(0, prefixWithinUnits(full, 4096)));
        } else {
            a.value.assign(full.substr(0, valuePrefix(valueStart, full)));
        }
        a.tight = op == "=";
        a.comparison = opTrim == "==" || opTrim == "===" || opTrim == "!=" || opTrim == "!==";

        if (text::lowercased(key) == "pwd" &&
            (startsWithCharacters(a.value, "/") || startsWithCharacters(a.value, "~") ||
             startsWithCharacters(a.value, ".")))
            return;
        if (isSecretLiteral(a)) {
            ranges.emplace_back(valueStart, valueEnd);
            consumedUntil = valueEnd;
        }
    };

    // The matches in text order, as the pattern's own search would find them: in each window
    // the first start that matches; where a start follows a byte outside ASCII, the engine
    // decides how to read what stands before it.
    Match engineMatch(pats.assignment);
    std::size_t done = 0;
    while (done <= n) {
        const auto w = window(done);
        if (!w)
            break;
        std::optional<Found> found;
        for (std::size_t s = std::max(done, w->first); s <= w->last; ++s) {
            if (s > 0 && static_cast<unsigned char>(u[s - 1]) >= 0x80) {
                while (s <= w->last && (static_cast<unsigned char>(u[s]) & 0xC0) == 0x80)
                    ++s;
                if (s <= w->last && pats.assignment.findStartingWithin(u, s, w->last, engineMatch))
                    found = Found{engineMatch.start(), engineMatch.end(), *engineMatch.group(1),
                                  *engineMatch.group(2), *engineMatch.group(4)};
                break;
            }
            if ((found = assignmentAt(u, s, w->last + 1)))
                break;
        }
        if (found) {
            judge(*found);
            done = found->end;
        } else {
            done = w->anchor + 1;
        }
    }
    // The scalars of a structure come before the assignments found inside it.
    std::sort(ranges.begin(), ranges.end());
    return {std::move(ranges), SecretRedactor::marker};
}

} // namespace tarnwick::redaction
