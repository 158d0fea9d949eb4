// Private keys in their armours: PEM blocks of any key kind (RSA, EC, OpenSSH, PGP, PKCS#8,
// post-quantum kinds, OpenVPN's static keys), the SSH2 armour ("---- BEGIN SSH2 ... ----") with
// its header lines, the private lines of a PuTTY key file, the private members of a JSON Web Key,
// and keys and key stores held as DER bytes (what a base64 run decodes to).

#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarnwick::redaction {

namespace {

constexpr std::array<std::string_view, 7> kArmorHeaders = {
    "Proc-Type", "DEK-Info", "Version", "Comment", "Charset", "Hash", "MessageID"};

bool isASCIIWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isBase64Byte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A header line's name as an armour writes it ("Subject", "x-command", "Key-Derivation").
bool isHeaderName(std::string_view name) {
    if (name.empty() || name.size() > 64 || !isLetter(name[0]))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '-'; });
}

// The backslashes at `at` (an escaped line break, tab or slash, written once or escaped again
// for JSON inside JSON): how many bytes the escape takes, 0 when there is none.
std::size_t escapeAt(std::string_view text, std::size_t at, char &escaped) {
    std::size_t k = at;
    while (k < text.size() && text[k] == '\\' && k - at < 8)
        ++k;
    if (k == at || k >= text.size())
        return 0;
    const char c = text[k];
    if (c != 'n' && c != 'r' && c != 't' && c != '/')
        return 0;
    escaped = c;
    return k + 1 - at;
}

// Where the value of an armour header that starts at `at` ends: at the end of its line, or of
// the line after when the line ends in a backslash (the SSH2 armour continues a header so).
std::size_t headerValueEnd(std::string_view text, std::size_t at) {
    const std::size_t n = text.size();
    std::size_t k = at;
    while (k < n) {
        if (text[k] == '\n')
            return k;
        if (text[k] == '\\') {
            char escaped = 0;
            if (escapeAt(text, k, escaped) != 0 && (escaped == 'n' || escaped == 'r'))
                return k; // an escaped line break ends the line
            std::size_t after = k + 1;
            if (after < n && text[after] == '\r')
                ++after;
            if (after < n && text[after] == '\n') {
                k = after + 1; // continued on the next line
                continue;
            }
        }
        ++k;
    }
    return n;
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
        case Kind::shape:
            return skipShape(text, j);
        }
        return j;
    }

private:
    enum class Kind : std::uint8_t { none, diff, gutter, literal, shape };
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
        if (!signs_.empty() && !isBase64Byte(signs_[0]) && signs_[0] != '-' && signs_[0] != '\\') {
            kind_ = Kind::literal;
            return;
        }
        // Any other text that a tool writes before every line (a container log's time and
        // stream, a service's name and "|", "cat -n"'s numbers): its shape, in which numbers
        // and runs of blanks may differ from line to line.
        if (!signs_.empty() && p.find('\\') == std::string_view::npos) {
            kind_ = Kind::shape;
            shape_ = p;
        }
    }

    // The position after a text of the prefix's shape at `j`, or `j`: digits stand for a run
    // of digits, blanks for a run of blanks (possibly none), every other byte for itself.
    std::size_t skipShape(std::string_view text, std::size_t j) const {
        std::size_t k = j, i = 0;
        const std::size_t n = text.size();
        while (i < shape_.size()) {
            const char c = shape_[i];
            if (isDigit(c)) {
                while (i < shape_.size() && isDigit(shape_[i]))
                    ++i;
                const std::size_t digits = k;
                while (k < n && isDigit(text[k]) && k - digits < 20)
                    ++k;
                if (k == digits)
                    return j;
                continue;
            }
            if (c == ' ' || c == '\t') {
                while (i < shape_.size() && (shape_[i] == ' ' || shape_[i] == '\t'))
                    ++i;
                while (k < n && k - j < 512 && (text[k] == ' ' || text[k] == '\t'))
                    ++k;
                continue;
            }
            if (k >= n || text[k] != c)
                return j;
            ++i;
            ++k;
        }
        return k;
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
    std::string_view shape_;
};

// A line break written as markup ("<br>", "<br/>", "<br />", in any case) at `at`: its length,
// 0 when there is none.
std::size_t markupBreakAt(std::string_view text, std::size_t at) {
    if (at + 4 > text.size() || text[at] != '<' || (text[at + 1] | 0x20) != 'b' ||
        (text[at + 2] | 0x20) != 'r')
        return 0;
    std::size_t k = at + 3;
    if (k < text.size() && text[k] == ' ')
        ++k;
    if (k < text.size() && text[k] == '/')
        ++k;
    return k < text.size() && text[k] == '>' ? k + 1 - at : 0;
}

// The length of the line break that ends right before `at`: a line feed (after a carriage
// return or not), an escaped "\n" or a markup break; 0 when there is none.
std::size_t breakBefore(std::string_view text, std::size_t at, std::size_t floor) {
    if (at <= floor)
        return 0;
    if (text[at - 1] == '\n')
        return at - 1 > floor && text[at - 2] == '\r' ? 2 : 1;
    if (at - floor >= 2 && text[at - 1] == 'n' && text[at - 2] == '\\') {
        std::size_t k = at - 2;
        while (k > floor && text[k - 1] == '\\' && at - k < 8)
            --k;
        return at - k;
    }
    if (text[at - 1] == '>') {
        std::size_t lt = at - 1;
        while (lt > floor && at - lt < 7 && text[lt] != '<')
            --lt;
        if (text[lt] == '<' && markupBreakAt(text, lt) == at - lt)
            return at - lt;
    }
    return 0;
}

// The line before the one that starts at `start`, without its break; nothing at the start of
// the text or of what may be read.
std::optional<Range> lineBefore(std::string_view text, std::size_t start, std::size_t floor) {
    const std::size_t length = breakBefore(text, start, floor);
    if (length == 0)
        return std::nullopt;
    const std::size_t end = start - length;
    std::size_t begin = end;
    while (begin > floor && end - begin < 4096 && breakBefore(text, begin, floor) == 0)
        --begin;
    return Range{begin, end};
}

// The body of a key whose BEGIN line is missing, before the END line at [footer, footerEnd):
// the lines of base64 (after the mark that the END line's own line carries, when one does) up
// to the first line that cannot belong to a body, and the END line. Nothing without a line of
// sixteen characters or more.
std::optional<Range> keyTail(std::string_view text, std::size_t footer, std::size_t footerEnd,
                             std::size_t floor) {
    // The END line's own start, and the mark before its hyphens.
    std::size_t start = footer;
    while (start > floor && footer - start < 256 && breakBefore(text, start, floor) == 0)
        --start;
    const LinePrefix prefix(text, footer);
    std::optional<std::size_t> first;
    bool longLine = false;
    for (auto line = lineBefore(text, start, floor); line;
         line = lineBefore(text, line->first, floor)) {
        std::size_t b = prefix.any() ? prefix.skip(text, line->first) : line->first;
        while (b < line->second && (text[b] == ' ' || text[b] == '\t'))
            ++b;
        std::size_t e = line->second;
        while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t'))
            --e;
        if (b >= e)
            break;
        const auto content = text.substr(b, e - b);
        const bool body =
            content.size() >= 4 && std::all_of(content.begin(), content.end(), isBase64Byte);
        const auto colon = content.find(':');
        const bool header = colon != std::string_view::npos &&
                            std::find(kArmorHeaders.begin(), kArmorHeaders.end(),
                                      content.substr(0, colon)) != kArmorHeaders.end();
        if (!body && !header)
            break;
        longLine = longLine || content.size() >= 16;
        first = b;
    }
    if (!first || !longLine)
        return std::nullopt;
    return Range{*first, footerEnd};
}

} // namespace

Edit redactPrivateKeys(std::string_view text) {
    const auto &pats = patterns();
    const std::size_t n = text.size();
    std::size_t consumedUntil = 0;
    std::vector<Range> blocks;
    Match footer(pats.pemFooter);
    pats.pemHeader.enumerate(text, [&](const Match &h) {
        if (h.start() < consumedUntil || h.end() >= n)
            return true;
        const LinePrefix prefix(text, h.start());
        // What follows the BEGIN line on its line (the quote and comma of a list of strings):
        // the same stands after each line of the body.
        std::string_view suffix;
        {
            std::size_t e = h.end();
            while (e < n && e - h.end() <= 16 && text[e] != '\n' && text[e] != '\r')
                ++e;
            if (e - h.end() <= 16 && (e >= n || text[e] == '\n' || text[e] == '\r'))
                suffix = text.substr(h.end(), e - h.end());
            while (!suffix.empty() && (suffix.back() == ' ' || suffix.back() == '\t'))
                suffix.remove_suffix(1);
        }
        const auto pastSuffix = [&](std::size_t at) -> std::optional<std::size_t> {
            if (suffix.empty() || !text.substr(at).starts_with(suffix))
                return std::nullopt;
            std::size_t e = at + suffix.size();
            while (e < n && (text[e] == ' ' || text[e] == '\t'))
                ++e;
            if (e < n && text[e] != '\n' && text[e] != '\r')
                return std::nullopt;
            return e;
        };
        // SSH2's armour ("---- BEGIN") names its headers freely; PEM and PGP use known names.
        const bool namedFreely = text[h.start() + 4] == ' ';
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
            if (c == '\\') {
                char escaped = 0;
                const std::size_t length = escapeAt(text, j, escaped);
                if (length == 0)
                    break;
                lineStart = escaped == 'n' || escaped == 'r' || (escaped == 't' && lineStart);
                j += length;
                continue;
            }
            if (c == '<') {
                if (const std::size_t length = markupBreakAt(text, j)) {
                    j += length;
                    lineStart = true;
                    continue;
                }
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
            // Part of the body replaced already (by a step that read one of its lines on its
            // own): the block goes on.
            if (c == '[' && text.substr(j).starts_with(SecretRedactor::privateKeyMarker)) {
                j += SecretRedactor::privateKeyMarker.size();
                anyAccepted = true;
                acceptedEnd = j;
                fresh = true;
                continue;
            }
            if (!isBase64Byte(c)) {
                if (const auto past = atLineStart ? pastMark(j) : pastSuffix(j)) {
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
            // A header line: one of the names PEM and PGP armour use anywhere, and in SSH2's
            // armour before the body any name ("Subject", "x-command").
            if (k < n && text[k] == ':') {
                const auto name = text.substr(j, k - j);
                if (std::find(kArmorHeaders.begin(), kArmorHeaders.end(), name) !=
                        kArmorHeaders.end() ||
                    (namedFreely && !anyAccepted && isHeaderName(name))) {
                    j = headerValueEnd(text, k);
                    if (j >= n)
                        break;
                    continue;
                }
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
    // END lines that no block reached: the tail of a key whose header was cut off.
    if (findBytes(text, "END") == std::string_view::npos)
        return {std::move(blocks), SecretRedactor::privateKeyMarker};
    std::vector<Range> tails;
    std::size_t next = 0;  // the first block that may hold a later footer
    std::size_t floor = 0; // no tail reaches back before it
    pats.pemFooter.enumerate(text, [&](const Match &f) {
        while (next < blocks.size() && blocks[next].second <= f.start())
            floor = blocks[next++].second;
        if (next < blocks.size() && blocks[next].first <= f.start())
            return true; // inside a block
        if (const auto tail = keyTail(text, f.start(), f.end(), floor))
            tails.push_back(*tail);
        floor = f.end();
        return true;
    });
    if (!tails.empty()) {
        blocks.insert(blocks.end(), tails.begin(), tails.end());
        std::sort(blocks.begin(), blocks.end());
    }
    return {std::move(blocks), SecretRedactor::privateKeyMarker};
}

namespace {

// A line break at `at`: CR, LF or CR LF, or one of them escaped (with up to three
// backslashes); its length, 0 when there is none.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
    if (at >= text.size())
        return 0;
    if (text[at] == '\r')
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (text[at] == '\n')
        return 1;
    char escaped = 0;
    const std::size_t first = escapeAt(text, at, escaped);
    if (first == 0 || first > 4 || (escaped != 'n' && escaped != 'r'))
        return 0;
    if (escaped == 'r') {
        char next = 0;
        const std::size_t second = escapeAt(text, at + first, next);
        if (second == first && next == 'n')
            return first + second;
    }
    return first;
}

} // namespace

// "Private-Lines: N" and the N lines of base64 after it: the key itself, whether the file is
// encrypted or not. The public lines and the MAC stay.
Edit redactPuttyKeys(std::string_view text) {
    constexpr std::string_view label = "Private-Lines:";
    std::vector<Range> found;
    const std::size_t n = text.size();
    for (std::size_t at = findBytes(text, label); at != std::string_view::npos;
         at = findBytes(text, label, at + 1)) {
        std::size_t k = at + label.size();
        while (k < n && (text[k] == ' ' || text[k] == '\t'))
            ++k;
        std::size_t lines = 0;
        const std::size_t digits = k;
        while (k < n && text[k] >= '0' && text[k] <= '9' && k - digits < 5)
            lines = lines * 10 + static_cast<std::size_t>(text[k++] - '0');
        if (k == digits || lines == 0)
            continue;
        while (k < n && (text[k] == ' ' || text[k] == '\t'))
            ++k;
        std::optional<Range> block;
        for (std::size_t line = 0; line < lines; ++line) {
            const std::size_t gap = lineBreakAt(text, k);
            if (gap == 0)
                break;
            std::size_t start = k + gap;
            while (start < n && (text[start] == ' ' || text[start] == '\t'))
                ++start;
            std::size_t end = start;
            while (end < n && isBase64Byte(text[end]))
                ++end;
            if (end == start)
                break;
            block = Range{block ? block->first : start, end};
            k = end;
        }
        if (block) {
            found.push_back(*block);
            at = block->second;
        }
    }
    return {std::move(found), SecretRedactor::privateKeyMarker};
}

namespace {

// A JSON string in text that may itself sit inside a JSON string: its opening quote is a
// double quote after up to three backslashes, and it closes at the same quote. Nothing when the
// line ends first.
struct QuotedString {
    Range contents;
    std::size_t end; // past the closing quote
};

std::optional<QuotedString> quotedStringAt(std::string_view text, std::size_t at) {
    const std::size_t n = text.size();
    std::size_t k = at;
    while (k < n && text[k] == '\\' && k - at < 3)
        ++k;
    if (k >= n || text[k] != '"')
        return std::nullopt;
    const std::size_t slashes = k - at;
    const std::size_t start = k + 1;
    for (std::size_t i = start; i < n; ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r')
            return std::nullopt;
        if (c != '"')
            continue;
        std::size_t b = i;
        while (b > start && text[b - 1] == '\\')
            --b;
        const std::size_t before = i - b;
        // Unescaped JSON: an even run; JSON inside a string: exactly the opening's run.
        if ((slashes == 0 && before % 2 == 0) || (slashes > 0 && before == slashes))
            return QuotedString{{start, i - slashes}, i + 1};
    }
    return std::nullopt;
}

// Blanks between JSON tokens, the escaped line breaks and tabs of pretty-printed JSON inside a
// string included.
std::size_t skipJSONBlanks(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++at;
            continue;
        }
        char escaped = 0;
        const std::size_t length = c == '\\' ? escapeAt(text, at, escaped) : 0;
        if (length == 0 || escaped == '/')
            return at;
        at += length;
    }
    return at;
}

} // namespace

// The private members of a JSON Web Key: RSA's exponent, primes and their CRT values and
// further primes, the EC and OKP private key, and a symmetric key's bytes.
bool isPrivateJWKMember(std::string_view name) {
    return name == "d" || name == "p" || name == "q" || name == "dp" || name == "dq" ||
           name == "qi" || name == "oth" || name == "k";
}

bool isJWKType(std::string_view type) {
    return type == "RSA" || type == "EC" || type == "OKP" || type == "oct";
}

// The private members of every JSON Web Key written as JSON text: one pass that follows the
// objects' braces and reads each member's name and string value.
Edit redactJWKMembers(std::string_view text) {
    struct Object {
        bool key = false;
        std::vector<Range> secrets;
    };
    std::vector<Object> open;
    std::vector<Range> found;
    const auto close = [&] {
        if (open.back().key)
            found.insert(found.end(), open.back().secrets.begin(), open.back().secrets.end());
        open.pop_back();
    };
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '{') {
            open.emplace_back();
            ++i;
            continue;
        }
        if (c == '}') {
            if (!open.empty())
                close();
            ++i;
            continue;
        }
        if (c != '"' && c != '\\') {
            ++i;
            continue;
        }
        const auto name = quotedStringAt(text, i);
        if (!name) {
            ++i;
            continue;
        }
        // JSON text held in a string is read as the JSON it is.
        if (name->contents.first < name->contents.second &&
            (text[name->contents.first] == '{' || text[name->contents.first] == '[')) {
            i = name->contents.first;
            continue;
        }
        i = name->end;
        std::size_t k = skipJSONBlanks(text, i);
        if (k >= n || text[k] != ':' || open.empty())
            continue;
        k = skipJSONBlanks(text, k + 1);
        const auto value = quotedStringAt(text, k);
        if (!value)
            continue;
        const auto contents = value->contents;
        const bool json = contents.first < contents.second &&
                          (text[contents.first] == '{' || text[contents.first] == '[');
        i = json ? contents.first : value->end;
        const auto member =
            text.substr(name->contents.first, name->contents.second - name->contents.first);
        if (member == "kty")
            open.back().key =
                open.back().key ||
                isJWKType(text.substr(contents.first, contents.second - contents.first));
        else if (isPrivateJWKMember(member) && contents.second > contents.first)
            open.back().secrets.push_back(contents);
    }
    while (!open.empty())
        close(); // a key cut off before its closing brace
    std::sort(found.begin(), found.end());
    return {std::move(found), SecretRedactor::marker};
}

namespace {

// The length of a DER element whose length octets start at `at`; the position after them.
std::optional<std::pair<std::size_t, std::size_t>> derLength(std::string_view der, std::size_t at) {
    if (at >= der.size())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(der[at]);
    if (first < 0x80)
        return std::pair{static_cast<std::size_t>(first), at + 1};
    const std::size_t octets = first & 0x7f;
    if (octets == 0 || octets > 3 || at + octets >= der.size())
        return std::nullopt;
    std::size_t length = 0;
    for (std::size_t k = 1; k <= octets; ++k)
        length = length << 8 | static_cast<unsigned char>(der[at + k]);
    return std::pair{length, at + 1 + octets};
}

bool bytesAt(std::string_view der, std::size_t at, std::string_view expected) {
    return at <= der.size() && der.substr(at).starts_with(expected);
}

// The object identifiers of password-based encryption (PKCS#5's schemes and PKCS#12's), which
// an encrypted private key names first; and PKCS#7's data, the first content of a key store.
constexpr std::string_view kPKCS5 = "\x2a\x86\x48\x86\xf7\x0d\x01\x05";
constexpr std::string_view kPKCS12PBE = "\x2a\x86\x48\x86\xf7\x0d\x01\x0c\x01";
constexpr std::string_view kPKCS7Data = "\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x07\x01";

} // namespace

bool isPrivateKeyDER(std::string_view der) {
    // OpenSSH's key file holds its private part after the cipher, the key derivation and the
    // public key: a run that ends before it holds nothing secret yet.
    if (der.starts_with(std::string_view("openssh-key-v1\0", 15)))
        return der.size() >= 160;
    if (der.size() < 40 || der[0] != '\x30')
        return false;
    const auto outer = derLength(der, 1);
    if (!outer)
        return false;
    const std::size_t at = outer->second;
    if (at + 6 >= der.size())
        return false;
    // A version number first: RSA's and DSA's keys (0, then an integer), PKCS#8's (0 or 1, then
    // the algorithm), SEC 1's EC keys (1, then the key's octets), a PKCS#12 store (3, then its
    // content, PKCS#7 data).
    if (der[at] == '\x02' && der[at + 1] == '\x01') {
        const char version = der[at + 2];
        const char next = der[at + 3];
        if (version == 0 && next == '\x02')
            return true;
        if ((version == 0 || version == 1) && next == '\x30')
            return der[at + 5] == '\x06';
        if (version == 1 && next == '\x04')
            return true;
        if (version == 3 && next == '\x30') {
            const auto content = derLength(der, at + 4);
            return content && bytesAt(der, content->second, kPKCS7Data);
        }
        return false;
    }
    // An encrypted PKCS#8 key: the encryption algorithm, then the encrypted bytes.
    if (der[at] == '\x30') {
        const auto algorithm = derLength(der, at + 1);
        if (!algorithm || !bytesAt(der, algorithm->second, "\x06"))
            return false;
        const std::size_t oid = algorithm->second + 2;
        return bytesAt(der, oid, kPKCS5) || bytesAt(der, oid, kPKCS12PBE);
    }
    return false;
}

} // namespace tarnwick::redaction
