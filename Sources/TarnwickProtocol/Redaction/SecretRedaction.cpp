// The secret redactor's passes over free text: private-key blocks, vendor tokens, webhook
// addresses, URL credentials, headers, cookies, command-line credential flags, signed URLs,
// assignments and bare credentials, in a fixed order.

#include "TarnwickProtocol/Redaction/SecretRedaction.h"

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarnwick::redaction {

namespace {

thread_local bool reviewing = false;

// Restores the review flag of the calling thread when the binding call returns.
class ReviewScope {
public:
    explicit ReviewScope(bool on) : saved_(reviewing) { reviewing = on; }
    ~ReviewScope() { reviewing = saved_; }
    ReviewScope(const ReviewScope &) = delete;
    ReviewScope &operator=(const ReviewScope &) = delete;

private:
    bool saved_;
};

constexpr std::array<std::string_view, 7> kArmorHeaders = {
    "Proc-Type", "DEK-Info", "Version", "Comment", "Charset", "Hash", "MessageID"};

constexpr std::array<std::string_view, 10> kSecretNameParts = {
    "secret", "pass", "pw", "token", "key", "cred", "cookie", "auth", "signature", "connection"};

constexpr std::array<std::string_view, 45> kProviderPrefixes = {
    "ghp_",   "gho_",    "ghu_",   "ghs_",   "ghr_",  "github_pat_", "glpat-",   "gldt-",   "glrt-",
    "gloas-", "glsoat-", "glcbt-", "glptt-", "glft-", "glimt-",      "glagent-", "sk-",     "sk_",
    "rk_",    "whsec_",  "AKIA",   "ASIA",   "AIza",  "ya29.",       "GOCSPX-",  "xox",     "xapp-",
    "npm_",   "pypi-",   "hf_",    "SG.",    "SK",    "dop_v1_",     "doo_v1_",  "dor_v1_", "shp",
    "gsk",    "lin_api", "pplx",   "r8",     "xai",   "sbp_",        "nfp_",     "nfc_",    "eyJ"};

bool isASCIIWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBase64Byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

std::string_view slice(std::string_view text, Range r) {
    return text.substr(r.first, r.second - r.first);
}

bool hasNumeric(std::string_view s) {
    for (auto c : text::scalars(s))
        if (isNumeric(c))
            return true;
    return false;
}

bool allNumeric(std::string_view s) {
    for (auto c : text::scalars(s))
        if (!isNumeric(c))
            return false;
    return true;
}

// A vendor token may start here: at the start, after a character that cannot continue a
// word, or after an escaped line break or tab inside a quoted string.
bool isTokenStart(std::string_view text, std::size_t p) {
    if (p == 0)
        return true;
    const char before = text[p - 1];
    if (!isASCIIWordByte(before) && before != '-')
        return true;
    return p >= 2 && text[p - 2] == '\\' && (before == 'n' || before == 'r' || before == 't');
}

// The range of the first capture group, from `from` on, that took part in the match.
std::optional<Range> firstParticipating(const Match &m, int from) {
    for (int g = from; g <= m.groupCount(); ++g)
        if (auto r = m.group(g))
            return *r;
    return std::nullopt;
}

using Accept = std::function<bool(const Match &, std::string_view)>;

// Each step gives nothing when it found nothing, so that an unchanged text is not copied.
using Step = std::optional<std::string>;

Step replaced(std::string_view text, const std::vector<Range> &ranges,
              std::string_view replacement) {
    if (ranges.empty())
        return std::nullopt;
    return replacing(text, ranges, replacement);
}

Step mask(std::string_view text, const Pattern &pattern, std::optional<int> group,
          const Accept &accept) {
    std::vector<Range> ranges;
    pattern.enumerate(text, [&](const Match &m) {
        const auto range = group ? m.group(*group) : firstParticipating(m, 1);
        if (!range || range->first == range->second)
            return true;
        if (isMasked(slice(text, *range)))
            return true;
        if (accept && !accept(m, text))
            return true;
        ranges.push_back(*range);
        return true;
    });
    return replaced(text, ranges, SecretRedactor::marker);
}

Step maskValue(std::string_view text, const Pattern &pattern, std::optional<int> group,
               const std::function<bool(std::string_view)> &rule) {
    return mask(text, pattern, group, [&](const Match &m, std::string_view t) {
        const auto value = firstParticipating(m, 1);
        return value && rule(slice(t, *value));
    });
}

Step maskKeep(std::string_view text, const Pattern &pattern,
              const std::function<bool(const Match &, std::string_view, std::string_view)> &rule) {
    std::vector<Range> ranges;
    pattern.enumerate(text, [&](const Match &m) {
        const auto range = firstParticipating(m, 2);
        if (!range || range->first == range->second)
            return true;
        const auto value = slice(text, *range);
        if (isMasked(value))
            return true;
        if (rule(m, text, value))
            ranges.push_back(*range);
        return true;
    });
    return replaced(text, ranges, SecretRedactor::marker);
}

// What stands before a key's BEGIN line on its own line, when a tool or a person put a mark in
// front of every line of the block: a diff's "-", a comment or quote sign ("# ", "> ", "//"),
// or grep's line numbers ("12:", with the context lines' "13-", and a file name before them).
// Each body line may carry the same kind of mark, which is stepped over before the line is
// read. The marks are only looked for where an unmarked line would end the scan, so a block
// whose lines carry no mark is read exactly as before.
class LinePrefix {
public:
    LinePrefix(std::string_view text, std::size_t headerStart) {
        std::size_t start = headerStart;
        const std::size_t floor = headerStart > kLongest ? headerStart - kLongest : 0;
        while (start > 0) {
            const char before = text[start - 1];
            if (before == '\n' || before == '\r')
                break;
            if (start >= 2 && text[start - 2] == '\\' && (before == 'n' || before == 'r'))
                break;
            if (start == floor)
                return; // no line start near enough: no mark
            --start;
        }
        classify(text.substr(start, headerStart - start));
    }

    bool any() const { return kind_ != Kind::none; }

    // The position after the mark that begins a line at `j`, or `j` when there is none.
    std::size_t skip(std::string_view text, std::size_t j) const {
        switch (kind_) {
        case Kind::none:
            return j;
        case Kind::diff:
            return text[j] == '-' ? j + 1 : j;
        case Kind::gutter:
            return skipGutter(text, j);
        case Kind::literal: {
            std::size_t k = j;
            for (const char c : signs_) {
                while (k < text.size() && (text[k] == ' ' || text[k] == '\t'))
                    ++k;
                if (k >= text.size() || text[k] != c)
                    return j;
                ++k;
            }
            return k;
        }
        }
        return j;
    }

private:
    enum class Kind : std::uint8_t { none, diff, gutter, literal };
    static constexpr std::size_t kLongest = 256;

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    void classify(std::string_view p) {
        if (p == "-" || p == "+") {
            kind_ = Kind::diff;
            return;
        }
        // grep: [name sep] digits sep, where sep is ':' on matching lines and '-' on context.
        if (p.size() >= 2 && (p.back() == ':' || p.back() == '-')) {
            std::size_t d = p.size() - 1;
            while (d > 0 && isDigit(p[d - 1]))
                --d;
            const std::size_t digits = p.size() - 1 - d;
            if (digits >= 1 && digits <= 9 &&
                (d == 0 || (d >= 2 && (p[d - 1] == ':' || p[d - 1] == '-')))) {
                kind_ = Kind::gutter;
                name_ = d == 0 ? std::string_view() : p.substr(0, d - 1);
                return;
            }
        }
        for (const char c : p)
            if (c != ' ' && c != '\t')
                signs_ += c;
        // A mark that could itself be read as part of a body is not a mark.
        if (!signs_.empty() && !isBase64Byte(signs_[0]) && signs_[0] != '-' && signs_[0] != '\\')
            kind_ = Kind::literal;
    }

    std::size_t skipGutter(std::string_view text, std::size_t j) const {
        std::size_t k = j;
        char sep = 0;
        if (!name_.empty()) {
            if (!text.substr(k).starts_with(name_))
                return j;
            k += name_.size();
            if (k >= text.size() || (text[k] != ':' && text[k] != '-'))
                return j;
            sep = text[k++];
        }
        const std::size_t digitsStart = k;
        while (k < text.size() && isDigit(text[k]) && k - digitsStart < 9)
            ++k;
        if (k == digitsStart || k >= text.size() || (text[k] != ':' && text[k] != '-') ||
            (sep != 0 && text[k] != sep))
            return j;
        return k + 1;
    }

    Kind kind_ = Kind::none;
    std::string_view name_;
    std::string signs_;
};

Step redactPrivateKeys(std::string_view text) {
    const auto &pats = patterns();
    const std::size_t n = text.size();
    std::size_t consumedUntil = 0;
    std::vector<Range> blocks;
    Match footer(pats.pemFooter);
    pats.pemHeader.enumerate(text, [&](const Match &h) {
        if (h.start() < consumedUntil || h.end() >= n)
            return true;
        const LinePrefix prefix(text, h.start());
        // The position past a line's mark, or nothing. A mark that ends in the first hyphen of
        // an END line is not stepped over: that line already ends the block.
        const auto pastMark = [&](std::size_t at) -> std::optional<std::size_t> {
            if (!prefix.any())
                return std::nullopt;
            const auto past = prefix.skip(text, at);
            if (past == at)
                return std::nullopt;
            if (text[past - 1] == '-' && pats.pemFooter.find(text, past - 1, footer, true))
                return std::nullopt;
            return past;
        };
        std::size_t j = h.end();
        std::size_t acceptedEnd = h.end();
        bool anyAccepted = false, longRunsAllowed = true, fresh = true;
        bool lineStart = false;
        while (j < n) {
            const char c = text[j];
            if (c == '\t' || c == ' ') {
                ++j;
                continue;
            }
            if (c == '\n' || c == '\r') {
                ++j;
                lineStart = true;
                continue;
            }
            if (c == '\\' && j + 1 < n &&
                (text[j + 1] == 'n' || text[j + 1] == 'r' || text[j + 1] == 't' ||
                 text[j + 1] == '/')) {
                if (text[j + 1] == 'n' || text[j + 1] == 'r')
                    lineStart = true;
                else if (text[j + 1] == '/')
                    lineStart = false;
                j += 2;
                continue;
            }
            const bool atLineStart = lineStart;
            lineStart = false;
            if (c == '-') {
                if (pats.pemFooter.find(text, j, footer, true)) {
                    blocks.emplace_back(h.start(), footer.end());
                    consumedUntil = footer.end();
                    return true;
                }
                if (const auto past = atLineStart ? pastMark(j) : std::nullopt) {
                    j = *past;
                    continue;
                }
                break;
            }
            if (!isBase64Byte(c)) {
                if (const auto past = atLineStart ? pastMark(j) : std::nullopt) {
                    j = *past;
                    continue;
                }
                break;
            }
            // Line numbers begin with digits, which an unmarked body would read as a run.
            if (const auto past = atLineStart ? pastMark(j) : std::nullopt) {
                j = *past;
                continue;
            }
            std::size_t r = j;
            while (r < n && isBase64Byte(text[r]))
                ++r;
            std::size_t k = r;
            while (k < n &&
                   (isASCIIWordByte(text[k]) || text[k] == '-' || text[k] == '+' ||
                    text[k] == '/' || text[k] == '=') &&
                   text[k] != '_')
                ++k;
            if (k < n && text[k] == ':' &&
                std::find(kArmorHeaders.begin(), kArmorHeaders.end(), text.substr(j, k - j)) !=
                    kArmorHeaders.end()) {
                while (k < n && text[k] != '\n' && text[k] != '\\')
                    ++k;
                if (k >= n) {
                    j = n;
                    break;
                }
                j = k;
                continue;
            }
            const std::size_t length = r - j;
            if (length >= 16 && longRunsAllowed) {
                anyAccepted = true;
                acceptedEnd = r;
                fresh = true;
            } else if (length < 16 && fresh && anyAccepted && text[r - 1] == '=') {
                acceptedEnd = r;
                fresh = true;
            } else {
                longRunsAllowed = false;
                fresh = false;
            }
            j = r;
        }
        if (anyAccepted) {
            blocks.emplace_back(h.start(), acceptedEnd);
            consumedUntil = acceptedEnd;
        }
        return true;
    });
    return replaced(text, blocks, SecretRedactor::privateKeyMarker);
}

// The vendor prefixes bucketed by their first two bytes, so that one sweep over the text
// finds every candidate without 45 separate searches.
struct PrefixIndex {
    std::array<std::uint8_t, 65536> first{}; // index of the bucket's first prefix, plus one
    std::array<std::uint8_t, 65536> count{};
    std::array<std::string_view, kProviderPrefixes.size()> sorted{};
    static unsigned key(std::string_view s) {
        return static_cast<unsigned>(static_cast<unsigned char>(s[0])) << 8 |
               static_cast<unsigned char>(s[1]);
    }
    PrefixIndex() {
        sorted = kProviderPrefixes;
        std::sort(sorted.begin(), sorted.end(),
                  [](std::string_view a, std::string_view b) { return key(a) < key(b); });
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const auto k = key(sorted[i]);
            if (count[k]++ == 0)
                first[k] = static_cast<std::uint8_t>(i + 1);
        }
    }
};

Step redactProviderTokens(std::string_view text) {
    static const PrefixIndex index;
    const auto &pats = patterns();
    std::vector<std::size_t> candidates;
    for (std::size_t p = 0; p + 1 < text.size(); ++p) {
        const auto k = PrefixIndex::key(text.substr(p, 2));
        const auto n = index.count[k];
        if (n == 0)
            continue;
        const auto rest = text.substr(p);
        for (std::size_t i = index.first[k] - 1u; i < index.first[k] - 1u + n; ++i)
            if (rest.starts_with(index.sorted[i])) {
                if (isTokenStart(text, p))
                    candidates.push_back(p);
                break;
            }
    }
    std::vector<Range> tokens;
    std::size_t cursor = 0;
    Match m(pats.providerTokens);
    for (auto p : candidates) {
        if (p < cursor)
            continue;
        if (pats.providerTokens.find(text, p, m, true)) {
            tokens.emplace_back(m.start(), m.end());
            cursor = m.end();
        }
    }
    return replaced(text, tokens, SecretRedactor::marker);
}

Step redactAuthorization(std::string_view text) {
    const auto &pats = patterns();
    return mask(text, pats.authorization, 2, [&](const Match &m, std::string_view t) {
        const auto credential = slice(t, *m.group(2));
        if (isPlaceholder(credential) || isNonSecretWord(credential))
            return false;
        const auto units = text::utf16Length(credential);
        if (m.group(1))
            return units > 5;
        if (units > 5 && hasNumeric(credential))
            return true;
        return units > 19 && !pats.identifierPath.matches(credential);
    });
}

bool isBasicCredential(std::string_view value) {
    std::string padded(value);
    while (padded.size() % 4 != 0)
        padded += '=';
    const auto bytes = crypto::base64Decode(padded);
    if (!bytes)
        return false;
    const std::string_view decoded(reinterpret_cast<const char *>(bytes->data()), bytes->size());
    if (!text::isValidUTF8(decoded))
        return false;
    if (decoded.find(':') == decoded.npos)
        return false;
    for (unsigned char c : decoded)
        if (c < 0x20)
            return false;
    return true;
}

} // namespace

std::string replacing(std::string_view text, const std::vector<Range> &ranges,
                      std::string_view replacement) {
    if (ranges.empty())
        return std::string(text);
    const bool review = reviewing && replacement != SecretRedactor::privateKeyMarker;
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (const auto &[start, end] : ranges) {
        if (start < cursor)
            continue;
        if (review) {
            const auto piece = text.substr(start, end - start);
            bool structural = piece.find_first_of("|;&<>$`") != piece.npos;
            if (!structural)
                for (auto c : text::scalars(piece))
                    if (text::isWhitespaceOrNewline(c)) {
                        structural = true;
                        break;
                    }
            if (structural)
                continue;
        }
        out.append(text.substr(cursor, start - cursor));
        out.append(replacement);
        cursor = end;
    }
    out.append(text.substr(cursor));
    return out;
}

std::string pass(std::string_view input) {
    if (input.size() < 16 && text::utf16Length(input) < 4)
        return std::string(input);
    const auto &pats = patterns();
    std::string t(input);
    const auto apply = [&t](Step step) {
        if (step)
            t = std::move(*step);
    };

    if (t.contains("PRIVATE KEY"))
        apply(redactPrivateKeys(t));
    apply(redactProviderTokens(t));
    if (t.contains(":AA"))
        apply(mask(t, pats.botToken, 0,
                   [](const Match &m, std::string_view s) { return isTokenStart(s, m.start()); }));
    apply(mask(t, pats.webhooks, 1, nullptr));
    if (t.contains("://"))
        apply(maskValue(t, pats.urlUserInfo, 1,
                        [](std::string_view v) { return isSecretUserInfo(v); }));

    const std::string lower = text::lowercased(t);

    if (lower.contains("authorization"))
        apply(redactAuthorization(t));
    if (lower.contains("key") || lower.contains("token"))
        apply(mask(t, pats.secretHeaders, 1, [](const Match &m, std::string_view s) {
            const auto start = m.start();
            if (start > 0 && isASCIIWordByte(s[start - 1]))
                return false;
            const auto value = slice(s, *m.group(1));
            return !isPlaceholder(value) && !isNonSecretWord(value);
        }));
    if (lower.contains("cookie"))
        apply(maskValue(t, pats.cookieHeader, 1,
                        [](std::string_view v) { return v.contains("=") && !isPlaceholder(v); }));
    const bool curl = lower.contains("curl");
    if (curl)
        apply(mask(t, pats.curlCookie, std::nullopt, nullptr));
    if (curl || lower.contains("wget") || lower.contains("http"))
        apply(maskValue(t, pats.userFlag, 1,
                        [](std::string_view v) { return !isPlaceholder(v) && !allNumeric(v); }));
    const auto notPlaceholder = [](std::string_view v) { return !isPlaceholder(v); };
    if (lower.contains("mysql") || lower.contains("mariadb"))
        apply(maskValue(t, pats.mysqlPassword, std::nullopt, notPlaceholder));
    if (lower.contains("sshpass"))
        apply(maskValue(t, pats.sshpassPassword, std::nullopt, notPlaceholder));
    if (lower.contains("machine ") && lower.contains("login "))
        apply(maskValue(t, pats.netrcPassword, 1, notPlaceholder));
    if (t.contains("--"))
        apply(maskKeep(t, pats.secretFlag,
                       [](const Match &m, std::string_view s, std::string_view value) {
                           return SecretRedactor::isSecretKeyName(slice(s, *m.group(1))) &&
                                  !isPlaceholder(value) && !isNonSecretWord(value);
                       }));
    if (t.contains("=") && (t.contains("?") || t.contains("&")))
        apply(mask(t, pats.signedQuery, 2, [](const Match &m, std::string_view s) {
            const auto value = slice(s, *m.group(2));
            if (isPlaceholder(value))
                return false;
            const auto name = text::lowercased(slice(s, *m.group(1)));
            if (name == "code" || name == "key" || name == "auth" || name == "session" ||
                name == "sid")
                return text::utf16Length(value) > 15;
            return true;
        }));
    if ((t.contains("=") || t.contains(":")) &&
        std::any_of(kSecretNameParts.begin(), kSecretNameParts.end(),
                    [&](std::string_view part) { return lower.contains(part); }))
        t = redactAssignments(t);
    if (lower.contains("bearer"))
        apply(maskValue(t, pats.bareBearer, 1, [](std::string_view v) {
            return text::utf16Length(v) > 19 || hasNumeric(v);
        }));
    if (t.contains("Basic"))
        apply(maskValue(t, pats.bareBasic, 1,
                        [](std::string_view v) { return isBasicCredential(v); }));
    return t;
}

namespace {

std::string settle(std::string_view input) {
    Pattern::resetMatchFault();
    std::string current(input);
    for (int run = 0; run < 5; ++run) {
        auto next = pass(current);
        if (Pattern::matchFailed())
            break; // an engine fault: fail closed
        if (next == current)
            return current;
        current = std::move(next);
    }
    return std::string(SecretRedactor::marker);
}

} // namespace

} // namespace tarnwick::redaction

namespace tarnwick {

std::string SecretRedactor::redact(std::string_view text) {
    return redaction::settle(text);
}

std::string SecretRedactor::maskForReview(std::string_view text) {
    redaction::ReviewScope scope(true);
    return redaction::settle(text);
}

} // namespace tarnwick
