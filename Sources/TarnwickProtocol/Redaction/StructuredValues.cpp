// Secrets that a name marks by the structure around the value rather than by an operator right
// after it: the lines of a YAML block under a secret key ("password: |", the value on the next
// line, a map of secrets), a YAML or JSON object whose "name" names a secret and whose "value"
// holds it, markup whose attribute or neighbouring element names its content, and TOML or INI
// sections of secrets. Every reader goes through the text once.

#include "TarnwickProtocol/Redaction/NamedSecrets.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarnwick::redaction {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

Range trimmed(std::string_view text, Range r) {
    while (r.first < r.second && isBlank(text[r.first]))
        ++r.first;
    while (r.second > r.first && isBlank(text[r.second - 1]))
        --r.second;
    return r;
}

} // namespace

std::string lowerASCII(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        c = asciiLower(c);
    return out;
}

std::size_t backslashesBefore(std::string_view text, std::size_t at, std::size_t floor) {
    std::size_t b = 0;
    while (at - b > floor && text[at - b - 1] == '\\')
        ++b;
    return b;
}

bool isNameMember(std::string_view lower) {
    return lower == "name" || lower == "key" || lower == "header" || lower == "parametername" ||
           lower == "parameterkey" || lower == "secretname" || lower == "variable" ||
           lower == "settingname";
}

bool isValueMember(std::string_view lower) {
    return lower == "value" || lower == "parametervalue" || lower == "secretvalue" ||
           lower == "settingvalue";
}

bool isFieldDescriptor(std::string_view lower) {
    static constexpr std::array<std::string_view, 20> kDescriptors = {
        "type",   "kind",    "label",  "title",  "description", "desc",      "message",
        "msg",    "error",   "errors", "code",   "hint",        "help",      "placeholder",
        "format", "pattern", "reason", "status", "rule",        "validation"};
    return std::find(kDescriptors.begin(), kDescriptors.end(), lower) != kDescriptors.end();
}

SecretScope scopeOfMember(SecretScope parent, std::string_view key) {
    if (namesSecretCollection(key))
        return SecretScope::collection;
    if (parent == SecretScope::collection || namesSecretMember(key))
        return SecretScope::value;
    if (parent == SecretScope::value && key.size() <= 16 && isValueMember(lowerASCII(key)))
        return SecretScope::value;
    return SecretScope::none;
}

SecretScope scopeOfElement(SecretScope parent) {
    return parent == SecretScope::none ? SecretScope::none : SecretScope::value;
}

bool isProse(std::string_view value) {
    int gaps = 0;
    for (std::size_t i = 1; i < value.size(); ++i)
        if (isBlank(value[i]) && !isBlank(value[i - 1]))
            ++gaps;
    return gaps >= 2;
}

bool isSecretLeaf(std::string_view key, std::string_view value, bool quoted, bool ownLine,
                  bool tight) {
    if (value.empty() || isMasked(value))
        return false;
    Assignment a;
    a.key.assign(key);
    a.value.assign(value.substr(0, prefixWithinUnits(value, 4096)));
    a.quoted = quoted;
    a.tight = tight;
    a.startsLine = ownLine;
    a.endsLine = ownLine;
    return isSecretLiteral(a);
}

namespace {

// ----- JSON and flow structures under a secret name.

class StructureReader {
public:
    StructureReader(std::string_view text, int backslashes)
        : u_(text), n_(text.size()), bs_(static_cast<std::size_t>(backslashes)) {}

    std::optional<std::size_t> read(std::size_t at, SecretScope scope, std::string_view key,
                                    std::vector<Range> &out, std::size_t *stoppedAt) {
        pos_ = at;
        found_.clear();
        broken_ = false;
        const bool whole = value(scope, key, 0) && !broken_;
        // What was read before a fault still stood under the name.
        out.insert(out.end(), found_.begin(), found_.end());
        if (!whole) {
            if (stoppedAt)
                *stoppedAt = std::max(pos_, at + 1);
            return std::nullopt;
        }
        return pos_;
    }

private:
    static constexpr int kDepth = 32;

    // White space between tokens, up to a blank line: a structure does not run on into the
    // next paragraph, and the reading ends there.
    void blanks() {
        bool feed = false;
        while (!broken_ && pos_ < n_ && isSpace(u_[pos_])) {
            if (u_[pos_] == '\n') {
                if (feed) {
                    broken_ = true; // every token fails at this line feed
                    return;
                }
                feed = true;
            }
            ++pos_;
        }
    }

    // A string opens here: the level's backslashes, then a quote (single quotes only as
    // written).
    bool opensString() const {
        if (pos_ + bs_ >= n_)
            return false;
        for (std::size_t k = 0; k < bs_; ++k)
            if (u_[pos_ + k] != '\\')
                return false;
        const char q = u_[pos_ + bs_];
        return q == '"' || (q == '\'' && bs_ == 0);
    }

    // The string that opens here: its contents; the position moves past its closing quote.
    std::optional<Range> string() {
        const char q = u_[pos_ + bs_];
        const std::size_t start = pos_ + bs_ + 1;
        for (std::size_t i = start; i < n_; ++i) {
            const char c = u_[i];
            if (c == '\n' || c == '\r')
                return std::nullopt;
            if (c != q)
                continue;
            if (q == '\'' && bs_ == 0) {
                if (i + 1 < n_ && u_[i + 1] == '\'') {
                    ++i; // a quote written twice
                    continue;
                }
                if (backslashesBefore(u_, i, start) % 2 != 0)
                    continue;
                pos_ = i + 1;
                return Range{start, i};
            }
            // A quote of this level closes: its own backslashes, after any number of escaped
            // backslashes of the level.
            const std::size_t b = backslashesBefore(u_, i, start);
            if (b >= bs_ && (b - bs_) % (2 * (bs_ + 1)) == 0) {
                pos_ = i + 1;
                return Range{start, i - bs_};
            }
        }
        return std::nullopt;
    }

    // A scalar written without quotes, up to what ends it in a structure.
    std::optional<Range> bare(bool key) {
        const std::size_t start = pos_;
        while (pos_ < n_) {
            const char c = u_[pos_];
            if (c == ',' || c == ']' || c == '}' || c == '[' || c == '{' || c == '\n' ||
                c == '\r' || c == '"' || c == '\'' || c == ';' || c == '(' || c == '=' ||
                (c == '\\' && bs_ > 0))
                break;
            if (c == ':' && (key || pos_ + 1 >= n_ || isSpace(u_[pos_ + 1])))
                break;
            if (c == '#' && pos_ > start && isBlank(u_[pos_ - 1]))
                break;
            ++pos_;
        }
        const Range r = trimmed(u_, {start, pos_});
        if (r.first == r.second)
            return std::nullopt;
        return r;
    }

    void leaf(SecretScope scope, std::string_view key, Range r, bool quoted) {
        if (scope != SecretScope::none && isSecretLeaf(key, slice(u_, r), quoted, false))
            found_.push_back(r);
    }

    bool value(SecretScope scope, std::string_view key, int depth) {
        if (depth > kDepth)
            return false;
        blanks();
        if (pos_ >= n_)
            return false;
        const char c = u_[pos_];
        // A value replaced already: its marker is no structure.
        for (const auto marker : {SecretRedactor::privateKeyMarker, SecretRedactor::marker})
            if (u_.substr(pos_).starts_with(marker)) {
                if (depth == 0)
                    return false;
                pos_ += marker.size();
                return true;
            }
        if (c == '{')
            return object(scope, key, depth);
        if (c == '[')
            return array(scope, key, depth);
        if (opensString()) {
            const auto r = string();
            if (!r)
                return false;
            leaf(scope, key, *r, true);
            return true;
        }
        const auto r = bare(false);
        if (!r)
            return false;
        leaf(scope, key, *r, false);
        return true;
    }

    bool object(SecretScope scope, std::string_view key, int depth) {
        ++pos_;
        while (true) {
            blanks();
            if (pos_ >= n_)
                return false;
            if (u_[pos_] == '}') {
                ++pos_;
                return true;
            }
            std::optional<Range> name = opensString() ? string() : bare(true);
            if (!name)
                return false;
            blanks();
            if (pos_ < n_ && u_[pos_] == ':') {
                ++pos_;
                const auto memberKey = slice(u_, *name);
                const auto memberScope = scopeOfMember(scope, memberKey);
                // A member that holds the secret's value is judged under the secret's name.
                const bool holdsValue =
                    scope == SecretScope::value && !namesSecretMember(memberKey);
                if (!value(memberScope, holdsValue ? key : memberKey, depth + 1))
                    return false;
                blanks();
            }
            if (pos_ >= n_)
                return false;
            if (u_[pos_] == ',')
                ++pos_;
            else if (u_[pos_] != '}')
                return false;
        }
    }

    bool array(SecretScope scope, std::string_view key, int depth) {
        ++pos_;
        while (true) {
            blanks();
            if (pos_ >= n_)
                return false;
            if (u_[pos_] == ']') {
                ++pos_;
                return true;
            }
            if (!value(scopeOfElement(scope), key, depth + 1))
                return false;
            blanks();
            if (pos_ >= n_)
                return false;
            if (u_[pos_] == ',')
                ++pos_;
            else if (u_[pos_] != ']')
                return false;
        }
    }

    std::string_view u_;
    std::size_t n_;
    std::size_t bs_;
    std::size_t pos_ = 0;
    bool broken_ = false;
    std::vector<Range> found_;
};

} // namespace

std::optional<std::size_t> readSecretStructure(std::string_view text, std::size_t at,
                                               int backslashes, SecretScope scope,
                                               std::string_view key, std::vector<Range> &out,
                                               std::size_t *stoppedAt) {
    if (at >= text.size() || (text[at] != '[' && text[at] != '{') || backslashes < 0 ||
        backslashes > 7 || !startsWithCharacters(text.substr(at, 8), text.substr(at, 1)))
        return std::nullopt;
    StructureReader reader(text, backslashes);
    return reader.read(at, scope, key, out, stoppedAt);
}

namespace {

// ----- YAML, line by line, and TOML or INI sections.

struct Line {
    std::size_t start = 0, end = 0; // without its line break
    std::size_t content = 0;        // the first character that is not a blank
    std::size_t column = 0;
    std::size_t body = 0; // after the sequence dashes
    int dashes = 0;
    bool hasKey = false;
    Range key{}; // the key's text, without quotes
    std::size_t keyColumn = 0;
    std::size_t value = 0; // after ":", its blanks and any tag or anchor
    bool blank() const { return content >= end; }
};

// The position of the closing quote of the quoted text that opens at `at` on its line.
std::size_t closingQuote(std::string_view u, std::size_t at, std::size_t end) {
    const char q = u[at];
    for (std::size_t i = at + 1; i < end; ++i) {
        if (q == '"' && u[i] == '\\') {
            ++i;
            continue;
        }
        if (u[i] == q) {
            if (q == '\'' && i + 1 < end && u[i + 1] == '\'') {
                ++i;
                continue;
            }
            return i;
        }
    }
    return std::string_view::npos;
}

// A byte of a key written without quotes.
bool isPlainKeyByte(char c) {
    return isAlnumASCII(c) || c == '_' || c == '-' || c == '.' || c == '/' || c == '$' || c == '@';
}

Line parseLine(std::string_view u, std::size_t start, std::size_t end) {
    Line l;
    l.start = start;
    l.end = end;
    std::size_t p = start;
    while (p < end && isBlank(u[p]))
        ++p;
    l.content = p;
    l.column = p - start;
    while (p < end && u[p] == '-' && (p + 1 == end || isBlank(u[p + 1]))) {
        ++l.dashes;
        ++p;
        while (p < end && isBlank(u[p]))
            ++p;
    }
    l.body = p;
    if (p >= end)
        return l;
    std::size_t colon = std::string_view::npos;
    if (u[p] == '"' || u[p] == '\'') {
        const std::size_t close = closingQuote(u, p, end);
        if (close == std::string_view::npos)
            return l;
        l.key = {p + 1, close};
        std::size_t q = close + 1;
        while (q < end && isBlank(u[q]))
            ++q;
        if (q < end && u[q] == ':')
            colon = q;
    } else {
        // A plain key is one word of a name's characters: what holds blanks, parentheses or
        // operators is prose or code ("if token:", "for x in keys:").
        const auto keyByte = isPlainKeyByte;
        if (!isAlnumASCII(u[p]) && u[p] != '_' && u[p] != '$')
            return l;
        std::size_t q = p;
        while (q < end && q - p <= 128 && keyByte(u[q]))
            ++q;
        if (q < end && u[q] == ':' && (q + 1 == end || isBlank(u[q + 1])))
            colon = q;
        if (colon != std::string_view::npos)
            l.key = {p, colon};
    }
    if (colon == std::string_view::npos || (colon + 1 < end && !isBlank(u[colon + 1])) ||
        l.key.first == l.key.second)
        return l;
    l.hasKey = true;
    l.keyColumn = p - start;
    std::size_t v = colon + 1;
    while (v < end && isBlank(u[v]))
        ++v;
    l.value = yamlValueStart(u, v, l.keyColumn);
    return l;
}

bool isBlockIndicator(std::string_view u, std::size_t v, std::size_t end) {
    if (v >= end || (u[v] != '|' && u[v] != '>'))
        return false;
    std::size_t p = v + 1;
    for (int k = 0;
         k < 2 && p < end && (u[p] == '-' || u[p] == '+' || (u[p] >= '1' && u[p] <= '9')); ++k)
        ++p;
    while (p < end && isBlank(u[p]))
        ++p;
    return p == end || u[p] == '#';
}

bool isEmptyValue(std::string_view u, std::size_t v, std::size_t end) {
    return v >= end || u[v] == '#';
}

// The end of a plain scalar that starts at `v` on its line: before a comment, without blanks.
std::size_t plainEnd(std::string_view u, std::size_t v, std::size_t end) {
    std::size_t e = v;
    while (e < end && !(u[e] == '#' && e > v && isBlank(u[e - 1])))
        ++e;
    while (e > v && isBlank(u[e - 1]))
        --e;
    return e;
}

class YAMLReader {
public:
    explicit YAMLReader(std::string_view text) : u_(text) {}

    std::vector<Range> run() {
        std::size_t start = 0;
        const std::size_t n = u_.size();
        while (start <= n) {
            // With nothing open, only a key line or a section header can open something: the
            // lines before the next one are passed over.
            if (!block_.active && scopes_.empty() && frames_.empty() && !sectionOpen_) {
                const std::size_t line = nextKeyLine(start);
                if (line == std::string_view::npos)
                    break;
                start = line;
            }
            const auto *feed =
                static_cast<const char *>(std::memchr(u_.data() + start, '\n', n - start));
            const std::size_t next = feed ? static_cast<std::size_t>(feed - u_.data()) : n;
            std::size_t end = next;
            if (end > start && u_[end - 1] == '\r')
                --end;
            line(parseLine(u_, start, end));
            if (!feed)
                break;
            start = next + 1;
        }
        while (!frames_.empty())
            closeFrame();
        return std::move(found_);
    }

private:
    // The start of the first line at or after `from` that may hold a key (a colon followed by
    // a blank or the line's end, a key's length from the line's start) or a section header
    // (a "[" that begins a line); npos when there is none. Sixteen bytes at a time.
    std::size_t nextKeyLine(std::size_t from) const {
        const std::size_t n = u_.size();
        const char *d = u_.data();
        // The line's start when only blanks and dashes stand before the key that ends at q.
        const auto lineOf = [&](std::size_t q) -> std::size_t {
            std::size_t s = q;
            if (s > from && (d[s - 1] == '"' || d[s - 1] == '\'')) {
                const char quote = d[--s];
                while (s > from && d[s - 1] != quote && d[s - 1] != '\n' && q - s <= 130)
                    --s;
                if (s == from || d[s - 1] != quote)
                    return std::string_view::npos;
                --s;
            } else {
                while (s > from && q - s <= 128 && isPlainKeyByte(d[s - 1]))
                    --s;
                if (s == q)
                    return std::string_view::npos;
            }
            while (s > from && (d[s - 1] == ' ' || d[s - 1] == '\t' || d[s - 1] == '-'))
                --s;
            return s == from || d[s - 1] == '\n' ? s : std::string_view::npos;
        };
        const auto at = [&](std::size_t q) -> std::size_t {
            if (d[q] == ':') {
                const char after = q + 1 < n ? d[q + 1] : '\n';
                if (after != ' ' && after != '\t' && after != '\n' && after != '\r')
                    return std::string_view::npos;
                return lineOf(q);
            }
            // "[" that begins a line.
            return q == 0 || d[q - 1] == '\n' ? q : std::string_view::npos;
        };
        std::size_t p = from;
        for (; p + 16 <= n; p += 16) {
            const Bytes16 v = load16(d + p);
            for (unsigned bits = bitsOf(static_cast<Bytes16>((v == ':') | (v == '['))); bits;
                 bits &= bits - 1) {
                const auto line = at(p + static_cast<std::size_t>(__builtin_ctz(bits)));
                if (line != std::string_view::npos)
                    return line;
            }
        }
        for (; p < n; ++p)
            if (d[p] == ':' || d[p] == '[')
                if (const auto line = at(p); line != std::string_view::npos)
                    return line;
        return std::string_view::npos;
    }

    struct Scope {
        std::size_t column;
        SecretScope scope;
        std::string_view key;
        bool compact; // "- " items at the key's own column still belong to it
    };
    struct Block {
        bool active = false;
        std::size_t column = 0;
        SecretScope scope = SecretScope::none;
        std::string_view key;
    };
    // A mapping whose "name" member may name a secret and whose "value" member holds it.
    struct Frame {
        std::size_t column = 0;
        bool named = false;
        std::string_view name;
        std::vector<std::pair<Range, bool>> values;        // range, quoted
        std::size_t collectBelow = std::string_view::npos; // a value on the lines below
    };

    void mask(std::string_view key, Range r, bool quoted, bool ownLine) {
        if (r.first < r.second && isSecretLeaf(key, slice(u_, r), quoted, ownLine))
            found_.push_back(r);
    }

    // A flow structure; where a read gave up, none starts again before that point.
    void structure(std::size_t v, SecretScope scope, std::string_view key) {
        if (v < failedUntil_)
            return;
        std::size_t stopped = v;
        if (!readSecretStructure(u_, v, 0, scope, key, found_, &stopped))
            failedUntil_ = std::max(failedUntil_, stopped);
    }

    // The value that starts at `v` on its line: quoted, a flow structure or a plain scalar.
    void maskInline(const Line &l, std::size_t v, SecretScope scope, std::string_view key) {
        if (v >= l.end || scope == SecretScope::none)
            return;
        if (u_[v] == '"' || u_[v] == '\'') {
            const auto close = closingQuote(u_, v, l.end);
            mask(key, {v + 1, close == std::string_view::npos ? l.end : close}, true, true);
            return;
        }
        if (u_[v] == '[' || u_[v] == '{') {
            structure(v, scope, key);
            return;
        }
        const Range r{v, plainEnd(u_, v, l.end)};
        if (!isProse(slice(u_, r)))
            mask(key, r, false, true);
    }

    // A value that the line gives: its range and whether it is quoted.
    std::optional<std::pair<Range, bool>> inlineValue(const Line &l, std::size_t v) const {
        if (v >= l.end || u_[v] == '#' || u_[v] == '[' || u_[v] == '{' || u_[v] == '*')
            return std::nullopt;
        if (u_[v] == '"' || u_[v] == '\'') {
            const auto close = closingQuote(u_, v, l.end);
            return std::pair{Range{v + 1, close == std::string_view::npos ? l.end : close}, true};
        }
        return std::pair{Range{v, plainEnd(u_, v, l.end)}, false};
    }

    void closeFrame() {
        Frame &f = frames_.back();
        if (f.named)
            for (const auto &[r, quoted] : f.values)
                mask(f.name, r, quoted, true);
        frames_.pop_back();
    }

    void frameLine(const Line &l) {
        while (!frames_.empty() && frames_.back().column > l.column)
            closeFrame();
        if (!frames_.empty() && frames_.back().collectBelow != std::string_view::npos) {
            Frame &f = frames_.back();
            if (l.column > f.collectBelow && !l.hasKey) {
                f.values.push_back(
                    {trimmed(u_, {l.content, plainEnd(u_, l.content, l.end)}), false});
                return;
            }
            f.collectBelow = std::string_view::npos;
        }
        if (!l.hasKey)
            return;
        const auto member = slice(u_, l.key);
        const bool sameItem = l.dashes == 0;
        const auto lower = member.size() <= 16 ? lowerASCII(member) : std::string();
        const bool relevant = isNameMember(lower) || isValueMember(lower) || lower == "type";
        if (!relevant) {
            // Another item of the list ends the frame of the one before.
            if (!sameItem && !frames_.empty() && frames_.back().column == l.keyColumn)
                closeFrame();
            return;
        }
        if (!sameItem || frames_.empty() || frames_.back().column < l.keyColumn) {
            if (!sameItem && !frames_.empty() && frames_.back().column == l.keyColumn)
                closeFrame();
            Frame f;
            f.column = l.keyColumn;
            frames_.push_back(std::move(f));
        } else if (frames_.back().column != l.keyColumn) {
            return;
        }
        Frame &f = frames_.back();
        const auto given = inlineValue(l, l.value);
        if (isNameMember(lower) || lower == "type") {
            if (!given)
                return;
            const auto named = slice(u_, given->first);
            const bool secret =
                lower == "type" ? lowerASCII(named) == "password" : namesSecretMember(named);
            if (secret && !f.named) {
                f.named = true;
                f.name = named;
            }
        } else if (isValueMember(lower)) {
            if (given)
                f.values.push_back(*given);
            else if (isEmptyValue(u_, l.value, l.end) || isBlockIndicator(u_, l.value, l.end))
                f.collectBelow = l.keyColumn;
        }
    }

    void line(const Line &l) {
        if (l.blank())
            return;
        if (block_.active) {
            if (l.column > block_.column) {
                const Range content{l.content, plainEnd(u_, l.content, l.end)};
                if (block_.scope != SecretScope::none)
                    mask(block_.key, content, true, true);
                if (!frames_.empty() && frames_.back().collectBelow != std::string_view::npos &&
                    l.column > frames_.back().collectBelow)
                    frames_.back().values.push_back({content, true});
                return;
            }
            block_.active = false;
        }
        if (u_[l.content] == '#')
            return;
        section(l);
        frameLine(l);

        while (!scopes_.empty()) {
            const Scope &top = scopes_.back();
            if (l.column > top.column || (l.column == top.column && top.compact && l.dashes > 0))
                break;
            scopes_.pop_back();
        }
        SecretScope scope = scopes_.empty() ? SecretScope::none : scopes_.back().scope;
        std::string_view key = scopes_.empty() ? std::string_view() : scopes_.back().key;
        if (l.dashes > 0)
            scope = scopeOfElement(scope);
        // A member of an open section of secrets is one.
        const bool inSection = sectionOpen_ && scopes_.empty() && l.dashes == 0;
        if (inSection && !l.hasKey) {
            sectionMember(l);
            return;
        }
        if (inSection)
            scope = SecretScope::collection;
        if (!l.hasKey) {
            if (scope != SecretScope::none)
                maskInline(l, l.body, scope, key);
            return;
        }
        const auto member = slice(u_, l.key);
        const bool block = isBlockIndicator(u_, l.value, l.end);
        const bool empty = !block && isEmptyValue(u_, l.value, l.end);
        const bool flow = !block && !empty && (u_[l.value] == '[' || u_[l.value] == '{');
        // A value on the key's own line at the top is the assignment step's.
        if (scope == SecretScope::none && !block && !empty && !flow)
            return;
        const auto memberScope = scopeOfMember(scope, member);
        const bool holdsValue = scope == SecretScope::value && !namesSecretMember(member);
        const auto judgedKey = holdsValue ? key : member;
        if (block) {
            block_ = {true, l.keyColumn, memberScope, judgedKey};
            return;
        }
        if (empty) {
            if (memberScope != SecretScope::none)
                scopes_.push_back({l.keyColumn, memberScope, judgedKey, true});
            return;
        }
        if (u_[l.value] == '*')
            return; // an alias of a value given elsewhere
        // Inside a block of secrets a value on the key's line is judged here, and so are the
        // lines that continue it.
        maskInline(l, l.value, memberScope, judgedKey);
        // A plain value may go on over the lines below, further in.
        const char first = u_[l.value];
        const char last = u_[plainEnd(u_, l.value, l.end) - 1];
        if (scope != SecretScope::none && memberScope == SecretScope::value && !isQuote(first) &&
            !flow && std::strchr(",;([{", last) == nullptr)
            scopes_.push_back({l.keyColumn, memberScope, judgedKey, false});
    }

    // "[secrets]" or "[[app.credentials]]" at the start of a line opens a section whose
    // members are secrets, up to the next section.
    void section(const Line &l) {
        if (l.column != 0 || u_[l.content] != '[')
            return;
        Range r = trimmed(u_, {l.content, l.end});
        const auto header = slice(u_, r);
        if (header.size() < 3 || header.back() != ']')
            return;
        auto name = header.substr(1, header.size() - 2);
        if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        if (const auto dot = name.rfind('.'); dot != std::string_view::npos)
            name.remove_prefix(dot + 1);
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
            name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        sectionOpen_ = namesSecretCollection(name);
    }

    // "name = value" in a section of secrets.
    void sectionMember(const Line &l) {
        std::size_t eq = l.content;
        while (eq < l.end && u_[eq] != '=')
            ++eq;
        if (eq >= l.end)
            return;
        const Range key = trimmed(u_, {l.content, eq});
        std::size_t v = eq + 1;
        while (v < l.end && isBlank(u_[v]))
            ++v;
        if (key.first == key.second || v >= l.end)
            return;
        const auto name = slice(u_, key);
        if (v + 3 <= l.end && (u_.substr(v, 3) == "\"\"\"" || u_.substr(v, 3) == "'''"))
            return; // a string over several lines: the assignment step's
        if (u_[v] == '"' || u_[v] == '\'') {
            const auto close = closingQuote(u_, v, l.end);
            mask(name, {v + 1, close == std::string_view::npos ? l.end : close}, true, true);
        } else if (u_[v] == '[' || u_[v] == '{') {
            structure(v, SecretScope::value, name);
        } else {
            mask(name, {v, plainEnd(u_, v, l.end)}, false, true);
        }
    }

    std::string_view u_;
    std::vector<Range> found_;
    std::vector<Scope> scopes_;
    std::vector<Frame> frames_;
    Block block_;
    bool sectionOpen_ = false;
    std::size_t failedUntil_ = 0;
};

// ----- JSON objects whose "name" names a secret and whose "value" holds it, wherever the two
// members stand in the object, as written (`level` 0) or inside a JSON string (`level` 1).

class NamedObjects {
public:
    NamedObjects(std::string_view text, int level) : u_(text), bs_(level == 0 ? 0 : 1) {}

    std::vector<Range> run() {
        const std::size_t n = u_.size();
        std::size_t i = 0;
        while (i < n) {
            const char c = u_[i];
            if (c == '{' || c == '[') {
                if (stack_.size() < kDepth) {
                    Object o;
                    o.array = c == '[';
                    stack_.push_back(std::move(o));
                } else
                    ++overflow_;
                pending_.reset();
                ++i;
                continue;
            }
            if (c == '}' || c == ']') {
                if (overflow_ > 0) {
                    --overflow_;
                } else if (!stack_.empty()) {
                    if (!stack_.back().array)
                        finish(stack_.back());
                    stack_.pop_back();
                }
                pending_.reset();
                ++i;
                continue;
            }
            if (c == ',') {
                pending_.reset();
                ++i;
                continue;
            }
            if (c == '"' && opensAt(i)) {
                const std::size_t start = i + 1;
                const std::size_t close = closeFrom(start);
                if (close == std::string_view::npos) {
                    ++i;
                    continue;
                }
                const Range content{start, close - bs_};
                i = close + 1;
                std::size_t after = i;
                while (after < n && isSpace(u_[after]))
                    ++after;
                if (after < n && u_[after] == ':') {
                    pending_ = content;
                    i = after + 1;
                    continue;
                }
                member(content, true);
                continue;
            }
            if (pending_ && !isSpace(c) && c != '\\') {
                // A value written without quotes: a number, a word.
                std::size_t e = i;
                while (e < n && !isSpace(u_[e]) && u_[e] != ',' && u_[e] != '}' && u_[e] != ']' &&
                       u_[e] != '\\' && u_[e] != '"')
                    ++e;
                member({i, e}, false);
                i = e > i ? e : i + 1;
                continue;
            }
            ++i;
        }
        return std::move(found_);
    }

private:
    static constexpr std::size_t kDepth = 64;
    struct Object {
        bool array = false;
        bool named = false;
        std::string_view name;
        std::vector<std::pair<Range, bool>> values;
    };

    // A quote of this level opens a string at `i` (the quote's position).
    bool opensAt(std::size_t i) const {
        return backslashesBefore(u_, i, 0) == bs_ && (bs_ == 0 || i >= bs_);
    }

    // The position of the quote that closes a string whose contents start at `start`.
    std::size_t closeFrom(std::size_t start) const {
        for (std::size_t i = start; i < u_.size(); ++i) {
            const char c = u_[i];
            if (c == '\n' || c == '\r')
                return std::string_view::npos;
            if (c != '"')
                continue;
            const std::size_t b = backslashesBefore(u_, i, start);
            if (b >= bs_ && (b - bs_) % (2 * (bs_ + 1)) == 0 && i - bs_ >= start)
                return i;
        }
        return std::string_view::npos;
    }

    void member(Range value, bool quoted) {
        if (!pending_ || stack_.empty() || stack_.back().array) {
            pending_.reset();
            return;
        }
        Object &o = stack_.back();
        const auto key = slice(u_, *pending_);
        pending_.reset();
        if (key.size() > 16)
            return;
        const auto lower = lowerASCII(key);
        const auto text = slice(u_, value);
        if (isNameMember(lower) || lower == "type") {
            const bool secret =
                lower == "type" ? lowerASCII(text) == "password" : namesSecretMember(text);
            if (secret && !o.named) {
                o.named = true;
                o.name = text;
            }
        } else if (isValueMember(lower)) {
            o.values.push_back({value, quoted});
        }
    }

    void finish(const Object &o) {
        if (!o.named)
            return;
        for (const auto &[r, quoted] : o.values)
            if (isSecretLeaf(o.name, slice(u_, r), quoted, false))
                found_.push_back(r);
    }

    std::string_view u_;
    std::size_t bs_;
    std::vector<Object> stack_;
    std::size_t overflow_ = 0;
    std::optional<Range> pending_; // the key whose value comes next
    std::vector<Range> found_;
};

// ----- Markup: an element whose own name, "key", "name" or "id" attribute names a secret
// (<entry key="db.password">S</entry>, also over several lines and in CDATA), the element that
// follows one whose content names a secret (<name>db.password</name><value>S</value>,
// <key>Password</key><string>S</string>), and the "content" of a tag named by a secret
// (<meta name="csrf-token" content="S">).

struct Tag {
    std::size_t start = 0, end = 0; // "<" to after ">"
    bool closing = false, selfClosing = false;
    std::string_view name;
    bool named = false;           // its name or an attribute names a secret
    std::optional<Range> content; // its "content" attribute's value
};

std::optional<Range> attributeValue(std::string_view u, std::size_t &p, std::size_t end) {
    while (p < end && isBlank(u[p]))
        ++p;
    if (p >= end)
        return std::nullopt;
    if (u[p] == '"' || u[p] == '\'') {
        const char q = u[p];
        const auto *close =
            static_cast<const char *>(std::memchr(u.data() + p + 1, q, end - p - 1));
        if (!close)
            return std::nullopt;
        const Range r{p + 1, static_cast<std::size_t>(close - u.data())};
        p = r.second + 1;
        return r;
    }
    const std::size_t s = p;
    while (p < end && !isSpace(u[p]) && u[p] != '>' && u[p] != '/')
        ++p;
    return Range{s, p};
}

// The tag that starts at `at` ("<"), read up to its ">" on the same line.
std::optional<Tag> readTag(std::string_view u, std::size_t at) {
    const std::size_t n = u.size();
    Tag t;
    t.start = at;
    std::size_t p = at + 1;
    if (p < n && u[p] == '/') {
        t.closing = true;
        ++p;
    }
    const std::size_t nameStart = p;
    while (p < n &&
           (isAlnumASCII(u[p]) || u[p] == '_' || u[p] == '-' || u[p] == '.' || u[p] == ':') &&
           p - nameStart < 128)
        ++p;
    if (p == nameStart || !isAlphaASCII(u[nameStart]))
        return std::nullopt;
    t.name = u.substr(nameStart, p - nameStart);
    auto local = t.name;
    if (const auto colon = local.rfind(':'); colon != std::string_view::npos)
        local.remove_prefix(colon + 1);
    t.named = !t.closing && namesSecretMember(local);
    // The tag ends at its ">" on its own line, before any other "<".
    const std::size_t limit = std::min(n, p + 4096);
    std::size_t close = p;
    while (close < limit && u[close] != '>' && u[close] != '<' && u[close] != '\n')
        ++close;
    if (close >= limit || u[close] != '>')
        return std::nullopt;
    t.end = close + 1;
    t.selfClosing = t.end >= 2 && u[t.end - 2] == '/';
    const std::size_t attrEnd = t.end - (t.selfClosing ? 2 : 1);
    bool passwordType = false;
    while (p < attrEnd) {
        while (p < attrEnd && isSpace(u[p]))
            ++p;
        const std::size_t a = p;
        while (p < attrEnd && !isSpace(u[p]) && u[p] != '=' && u[p] != '>')
            ++p;
        if (p == a) {
            ++p;
            continue;
        }
        const auto attribute = lowerASCII(u.substr(a, p - a));
        while (p < attrEnd && isBlank(u[p]))
            ++p;
        if (p >= attrEnd || u[p] != '=')
            continue;
        ++p;
        const auto value = attributeValue(u, p, attrEnd);
        if (!value)
            break;
        const auto text = slice(u, *value);
        if (attribute == "key" || attribute == "name" || attribute == "id" ||
            attribute == "property")
            t.named = t.named || namesSecretMember(text);
        else if (attribute == "type")
            passwordType = lowerASCII(text) == "password";
        else if (attribute == "content")
            t.content = *value;
    }
    t.named = t.named || passwordType;
    return t;
}

class MarkupReader {
public:
    explicit MarkupReader(std::string_view text) : u_(text) {}

    std::vector<Range> run() {
        const std::size_t n = u_.size();
        std::size_t i = 0;
        while (i < n) {
            const auto *lt = static_cast<const char *>(std::memchr(u_.data() + i, '<', n - i));
            if (!lt)
                break;
            const std::size_t at = static_cast<std::size_t>(lt - u_.data());
            const auto tag = readTag(u_, at);
            if (!tag || tag->closing) {
                if (tag && nameNamed_ && tag->name == nameTag_) {
                    // <name>db.password</name>: the next element holds the secret.
                    valueNext_ = true;
                    nameNamed_ = false;
                    lastEnd_ = tag->end;
                    i = tag->end;
                    continue;
                }
                nameNamed_ = false;
                i = tag ? tag->end : at + 1;
                continue;
            }
            const bool takesNext = valueNext_ && onlyBlanksBetween(lastEnd_, at);
            valueNext_ = false;
            lastEnd_ = tag->end;
            if (tag->content && tag->named)
                mask(*tag->content, true);
            if (tag->selfClosing) {
                i = tag->end;
                continue;
            }
            const auto leafContent = content(*tag);
            if (leafContent) {
                const auto lower = lowerASCII(tag->name);
                if (tag->named || takesNext)
                    mask(leafContent->first, leafContent->second);
                else if (isNameMember(lower) && namesSecretMember(slice(u_, leafContent->first))) {
                    nameNamed_ = true;
                    nameTag_ = tag->name;
                }
            }
            i = tag->end;
        }
        return std::move(found_);
    }

private:
    void mask(Range r, bool quoted) {
        const auto value = slice(u_, r);
        if (!value.empty() && !isPlaceholder(value) && !isMasked(value) &&
            !patterns().variableReference.matches(value) && !isNonSecretWord(value))
            found_.push_back(r);
        (void)quoted;
    }

    bool onlyBlanksBetween(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k)
            if (!isSpace(u_[k]))
                return false;
        return from <= to;
    }

    // The text of an element that holds no other element: CDATA's contents, or the text up to
    // the next "<", without the white space around it; and whether it holds a line break.
    std::optional<std::pair<Range, bool>> content(const Tag &tag) const {
        const std::size_t n = u_.size();
        std::size_t p = tag.end;
        const auto *lt = static_cast<const char *>(std::memchr(u_.data() + p, '<', n - p));
        if (!lt)
            return std::nullopt;
        std::size_t q = static_cast<std::size_t>(lt - u_.data());
        Range r{p, q};
        if (u_.substr(q).starts_with("<![CDATA[")) {
            if (!onlyBlanksBetween(p, q))
                return std::nullopt;
            if (noCDATAEnd_ <= q)
                return std::nullopt;
            const auto close = findBytes(u_, "]]>", q + 9);
            if (close == std::string_view::npos) {
                noCDATAEnd_ = q; // no later CDATA section ends either
                return std::nullopt;
            }
            r = {q + 9, close};
            q = close + 3;
            const auto *next = static_cast<const char *>(std::memchr(u_.data() + q, '<', n - q));
            if (!next)
                return std::nullopt;
            q = static_cast<std::size_t>(next - u_.data());
        }
        // The element must close right there.
        if (!u_.substr(q).starts_with("</") || !u_.substr(q + 2).starts_with(tag.name))
            return std::nullopt;
        while (r.first < r.second && isSpace(u_[r.first]))
            ++r.first;
        while (r.second > r.first && isSpace(u_[r.second - 1]))
            --r.second;
        if (r.first == r.second)
            return std::nullopt;
        return std::pair{r, false};
    }

    std::string_view u_;
    std::vector<Range> found_;
    bool nameNamed_ = false;
    std::string_view nameTag_;
    bool valueNext_ = false;
    std::size_t lastEnd_ = 0;
    mutable std::size_t noCDATAEnd_ = std::string_view::npos;
};

} // namespace

Edit redactStructuredValues(std::string_view text, std::optional<bool> mentionsValue) {
    std::vector<Range> found;
    const auto add = [&](std::vector<Range> ranges) {
        found.insert(found.end(), ranges.begin(), ranges.end());
    };
    if (text.find(':') != std::string_view::npos || text.find('[') != std::string_view::npos)
        add(YAMLReader(text).run());
    // An object's secret is in its "value" member.
    const bool values =
        text.find('"') != std::string_view::npos &&
        (mentionsValue ? *mentionsValue
                       : CaselessFinder(text, "value").find(0) != CaselessFinder::npos);
    if (values) {
        add(NamedObjects(text, 0).run());
        if (findBytes(text, "\\\"") != std::string_view::npos)
            add(NamedObjects(text, 1).run());
    }
    if (text.find('<') != std::string_view::npos && text.find('>') != std::string_view::npos)
        add(MarkupReader(text).run());
    std::sort(found.begin(), found.end());
    return {std::move(found), SecretRedactor::marker};
}

} // namespace tarnwick::redaction
