// The assignment step: finds assignments to secret-named keys in any text (shell and
// environment assignments, configuration lines, YAML, source code, JSON written as text) and
// replaces the value when it is a real secret.

#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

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

std::string_view trimmedBlanks(std::string_view s) {
    // Horizontal spaces only: the operator group holds at most spaces and tabs.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string redactAssignments(std::string_view u) {
    const auto &pats = patterns();
    const std::size_t n = u.size();
    std::size_t consumedUntil = 0;
    std::size_t scanEnd = 0;
    std::vector<Range> ranges;

    pats.assignment.enumerate(u, [&](const Match &m) {
        const std::size_t t = m.end();
        if (m.start() < consumedUntil || t >= n)
            return true;
        const auto keyRange = *m.group(2);
        const auto key = u.substr(keyRange.first, keyRange.second - keyRange.first);
        if (!SecretRedactor::isSecretKeyName(key))
            return true;
        const auto opRange = *m.group(4);
        const auto op = u.substr(opRange.first, opRange.second - opRange.first);
        const auto opTrim = trimmedBlanks(op);

        std::size_t k = 0;
        while (k < 3 && t + k < n && u[t + k] == '\\')
            ++k;
        const bool backslashesRunOut = t + k >= n;

        std::size_t valueStart, valueEnd;
        bool quoted = false;
        if (!backslashesRunOut && (u[t + k] == '"' || u[t + k] == '\'')) {
            const char q = u[t + k];
            quoted = true;
            valueStart = t + k + 1;
            if (valueStart >= n)
                return true;
            valueEnd = n;
            for (std::size_t i = valueStart; i < n; ++i) {
                const char c = u[i];
                if (c == '\r' || c == '\n') {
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
            valueStart = t;
            if (t >= scanEnd) {
                std::size_t i = t;
                while (i < n) {
                    const char c = u[i];
                    if (isValueTerminator(c))
                        break;
                    if (c == '\\' && i + 1 < n) {
                        const char e = u[i + 1];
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
            return true;

        Assignment a;
        a.key = std::string(key);
        a.quoted = quoted;

        // The key begins its line when only spaces, tabs and hyphens stand before it.
        std::size_t back = m.group(1)->first;
        while (back > 0 && (u[back - 1] == ' ' || u[back - 1] == '\t' || u[back - 1] == '-'))
            --back;
        const bool beginsLine = back == 0 || u[back - 1] == '\n' || u[back - 1] == '\r';
        a.startsLine = beginsLine && opTrim == ":";

        std::size_t after = valueEnd + (quoted ? 1 : 0);
        while (after < n && (u[after] == ' ' || u[after] == '\t'))
            ++after;
        a.endsLine = after >= n || u[after] == '\n' || u[after] == '\r' || u[after] == '#';

        const auto full = u.substr(valueStart, valueEnd - valueStart);
        a.value = std::string(full.substr(0, prefixWithinUnits(full, 4096)));
        a.tight = op == "=";
        a.comparison = opTrim == "==" || opTrim == "===" || opTrim == "!=" || opTrim == "!==";

        if (text::lowercased(key) == "pwd" &&
            (startsWithCharacters(a.value, "/") || startsWithCharacters(a.value, "~") ||
             startsWithCharacters(a.value, ".")))
            return true;
        if (isSecretLiteral(a)) {
            ranges.emplace_back(valueStart, valueEnd);
            consumedUntil = valueEnd;
        }
        return true;
    });
    return replacing(u, ranges, SecretRedactor::marker);
}

} // namespace tarnwick::redaction
