// Secrets that show only once a text's escapes are read or its base64 decoded. The escapes of
// JSON and other languages' strings, of URLs (percent-encoding, twice over too) and of HTML and
// XML are read into a second text, whose every byte knows where in the text it came from; one
// pass of the steps runs over it, and what it finds is replaced where it stands in the text.
// A base64 run is decoded whole: text that holds a secret, a private key or key store in DER,
// and a SASL PLAIN credential are replaced, run and all.

#include "TarnwickProtocol/Redaction/LiteralScan.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tarnwick::redaction {

namespace {

thread_local int decodingDepth = 0;

int hexValue(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

bool isHex(char c) {
    return hexValue(c) >= 0;
}

std::optional<char32_t> hexDigitsAt(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size())
        return std::nullopt;
    char32_t value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const int digit = hexValue(text[at + k]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

bool isScalar(char32_t c) {
    return c != 0 && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
}

struct NamedReference {
    std::string_view name;
    char32_t scalar;
};

// The character references of HTML and XML that stand for what the steps read: quotes,
// brackets, line breaks and the punctuation of URLs, assignments and base64.
constexpr std::array<NamedReference, 20> kNamedReferences = {{
    {"quot", '"'},     {"apos", '\''},  {"lt", '<'},     {"gt", '>'},     {"amp", '&'},
    {"NewLine", '\n'}, {"Tab", '\t'},   {"sol", '/'},    {"colon", ':'},  {"equals", '='},
    {"plus", '+'},     {"commat", '@'}, {"period", '.'}, {"lowbar", '_'}, {"num", '#'},
    {"percnt", '%'},   {"quest", '?'},  {"comma", ','},  {"semi", ';'},   {"nbsp", 0xA0},
}};

// The character reference at `at` (just after its "&"), and where it ends.
std::optional<std::pair<char32_t, std::size_t>> referenceAt(std::string_view text, std::size_t at) {
    const std::size_t n = text.size();
    if (at < n && text[at] == '#') {
        const bool hex = at + 1 < n && (text[at + 1] == 'x' || text[at + 1] == 'X');
        std::size_t k = at + (hex ? 2 : 1);
        const std::size_t first = k;
        char32_t value = 0;
        while (k < n && k - first < (hex ? 6u : 7u) &&
               (hex ? isHex(text[k]) : (text[k] >= '0' && text[k] <= '9'))) {
            value = value * (hex ? 16 : 10) + static_cast<char32_t>(hexValue(text[k]));
            ++k;
        }
        if (k == first || k >= n || text[k] != ';' || !isScalar(value))
            return std::nullopt;
        return std::pair{value, k + 1};
    }
    std::size_t k = at;
    while (k < n && k - at < 8 &&
           ((text[k] >= 'a' && text[k] <= 'z') || (text[k] >= 'A' && text[k] <= 'Z')))
        ++k;
    if (k == at || k >= n || text[k] != ';')
        return std::nullopt;
    const auto name = text.substr(at, k - at);
    for (const auto &reference : kNamedReferences)
        if (reference.name == name)
            return std::pair{reference.scalar, k + 1};
    return std::nullopt;
}

// One reading of the escapes into `out`, each byte's source offset into `origin` (with the
// text's length after the last). Whether it read any escape that the steps do not read as it
// stands: they read a single backslash before "n", "r" or "t" as the line break or tab it is.
bool readEscapes(std::string_view in, std::string &out, std::vector<std::uint32_t> &origin) {
    out.clear();
    origin.clear();
    out.reserve(in.size());
    origin.reserve(in.size() + 1);
    bool read = false;
    const auto put = [&](std::size_t from, std::string_view bytes) {
        out.append(bytes);
        origin.insert(origin.end(), bytes.size(), static_cast<std::uint32_t>(from));
    };
    const auto putScalar = [&](std::size_t from, char32_t c) {
        std::string bytes;
        text::appendUTF8(bytes, c);
        put(from, bytes);
    };
    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n) {
        // Up to the next byte that may begin an escape, as it stands.
        std::size_t plain = i;
        while (plain < n && in[plain] != '\\' && in[plain] != '%' && in[plain] != '&')
            ++plain;
        out.append(in.substr(i, plain - i));
        for (std::size_t k = i; k < plain; ++k)
            origin.push_back(static_cast<std::uint32_t>(k));
        i = plain;
        if (i >= n)
            break;
        const char c = in[i];
        if (c == '\\') {
            // Any run of backslashes escapes what follows it, once or for JSON inside JSON.
            std::size_t j = i;
            while (j < n && in[j] == '\\')
                ++j;
            const std::size_t run = j - i;
            if (j < n) {
                const char e = in[j];
                if (e == 'n' || e == 'r' || e == 't' || e == 'b' || e == 'f') {
                    const char value = e == 'n'   ? '\n'
                                       : e == 'r' ? '\r'
                                       : e == 't' ? '\t'
                                       : e == 'b' ? '\b'
                                                  : '\f';
                    put(i, std::string_view(&value, 1));
                    read = read || run > 1 || e == 'b' || e == 'f';
                    i = j + 1;
                    continue;
                }
                if (e == '"' || e == '\'' || e == '/') {
                    put(i, std::string_view(&e, 1));
                    read = true;
                    i = j + 1;
                    continue;
                }
                if (e == 'u') {
                    if (auto scalar = hexDigitsAt(in, j + 1, 4)) {
                        std::size_t end = j + 5;
                        if (*scalar >= 0xD800 && *scalar < 0xDC00) {
                            // Its other half, escaped the same way.
                            std::size_t k = end;
                            while (k < n && in[k] == '\\')
                                ++k;
                            const auto low = k > end && k < n && in[k] == 'u'
                                                 ? hexDigitsAt(in, k + 1, 4)
                                                 : std::nullopt;
                            if (low && *low >= 0xDC00 && *low < 0xE000) {
                                *scalar = 0x10000 + ((*scalar - 0xD800) << 10) + (*low - 0xDC00);
                                end = k + 5;
                            }
                        }
                        if (isScalar(*scalar)) {
                            putScalar(i, *scalar);
                            read = true;
                            i = end;
                            continue;
                        }
                    }
                }
                if (e == 'x') {
                    if (auto byte = hexDigitsAt(in, j + 1, 2); byte && *byte > 0 && *byte < 0x80) {
                        const char value = static_cast<char>(*byte);
                        put(i, std::string_view(&value, 1));
                        read = true;
                        i = j + 3;
                        continue;
                    }
                }
            }
            put(i, in.substr(i, run));
            for (std::size_t k = 0; k < run; ++k)
                origin[origin.size() - run + k] = static_cast<std::uint32_t>(i + k);
            i = j;
            continue;
        }
        if (c == '%') {
            // "%253D" is "%3D" encoded once more: the "25"s are read with the escape.
            std::size_t j = i + 1;
            while (j + 3 < n && in[j] == '2' && in[j + 1] == '5' && isHex(in[j + 2]) &&
                   isHex(in[j + 3]))
                j += 2;
            if (const auto first = hexDigitsAt(in, j, 2)) {
                std::string bytes(1, static_cast<char>(*first));
                std::size_t end = j + 2;
                // A character of several bytes takes one escape for each.
                const std::size_t length = *first >= 0xF0   ? 4
                                           : *first >= 0xE0 ? 3
                                           : *first >= 0xC0 ? 2
                                                            : 1;
                while (bytes.size() < length && end + 2 < n && in[end] == '%')
                    if (const auto next = hexDigitsAt(in, end + 1, 2)) {
                        bytes += static_cast<char>(*next);
                        end += 3;
                    } else {
                        break;
                    }
                if (*first > 0 &&
                    (*first < 0x80 || (bytes.size() == length && text::isValidUTF8(bytes)))) {
                    put(i, bytes);
                    read = true;
                    i = end;
                    continue;
                }
            }
            put(i, "%");
            ++i;
            continue;
        }
        // "&": a character reference, "&amp;" written over it any number of times.
        std::size_t j = i + 1;
        std::size_t ampersands = 0;
        while (in.substr(j).starts_with("amp;")) {
            j += 4;
            ++ampersands;
        }
        if (const auto reference = referenceAt(in, j)) {
            putScalar(i, reference->first);
            read = true;
            i = reference->second;
            continue;
        }
        if (ampersands > 0) {
            put(i, "&");
            read = true;
            i = j;
            continue;
        }
        put(i, "&");
        ++i;
    }
    origin.push_back(static_cast<std::uint32_t>(n));
    return read;
}

bool holdsEscapeByte(std::string_view text) {
    return std::memchr(text.data(), '\\', text.size()) ||
           std::memchr(text.data(), '%', text.size()) || std::memchr(text.data(), '&', text.size());
}

// Whether the escape at `at` (a backslash, "%" or "&") is one that a reading changes and the
// steps do not read as it stands; a quick look before the reading is built.
bool readsEscapeAt(std::string_view in, std::size_t at) {
    const std::size_t n = in.size();
    const char c = in[at];
    if (c == '\\') {
        std::size_t j = at;
        while (j < n && in[j] == '\\')
            ++j;
        if (j >= n)
            return false;
        const char e = in[j];
        if (e == 'n' || e == 'r' || e == 't')
            return j - at > 1;
        return e == 'b' || e == 'f' || e == '"' || e == '\'' || e == '/' ||
               (e == 'u' && hexDigitsAt(in, j + 1, 4)) || (e == 'x' && hexDigitsAt(in, j + 1, 2));
    }
    if (c == '%')
        return hexDigitsAt(in, at + 1, 2).has_value();
    std::size_t j = at + 1;
    bool ampersand = false;
    while (in.substr(j).starts_with("amp;")) {
        j += 4;
        ampersand = true;
    }
    return ampersand || referenceAt(in, j).has_value();
}

bool readsAnyEscape(std::string_view text) {
    // The next of each byte that may begin an escape, each searched for again only once passed.
    constexpr std::array<char, 3> starts = {'\\', '%', '&'};
    std::array<std::size_t, 3> next{};
    const auto find = [&](char c, std::size_t from) {
        const auto *hit =
            static_cast<const char *>(std::memchr(text.data() + from, c, text.size() - from));
        return hit ? static_cast<std::size_t>(hit - text.data()) : text.size();
    };
    for (std::size_t k = 0; k < starts.size(); ++k)
        next[k] = find(starts[k], 0);
    while (true) {
        const std::size_t at = *std::min_element(next.begin(), next.end());
        if (at >= text.size())
            return false;
        if (readsEscapeAt(text, at))
            return true;
        // A run of backslashes is read whole.
        std::size_t after = at + 1;
        while (text[at] == '\\' && after < text.size() && text[after] == '\\')
            ++after;
        for (std::size_t k = 0; k < starts.size(); ++k)
            if (next[k] < after)
                next[k] = find(starts[k], after);
    }
}

} // namespace

DecodingDepth::DecodingDepth() {
    ++decodingDepth;
}

DecodingDepth::~DecodingDepth() {
    --decodingDepth;
}

bool DecodingDepth::exhausted() {
    return decodingDepth >= 2;
}

std::optional<DecodedText> decodedEscapes(std::string_view text) {
    if (text.size() >= std::numeric_limits<std::uint32_t>::max() || !readsAnyEscape(text))
        return std::nullopt;
    DecodedText decoded;
    if (!readEscapes(text, decoded.text, decoded.origin))
        return std::nullopt;
    // Escapes written over escapes of another kind ("%5Cu0070", "&amp;#37;3D") take one
    // reading each.
    std::string next;
    std::vector<std::uint32_t> nextOrigin;
    for (int reading = 1; reading < 3 && holdsEscapeByte(decoded.text); ++reading) {
        if (!readEscapes(decoded.text, next, nextOrigin))
            break;
        for (auto &from : nextOrigin)
            from = decoded.origin[from];
        std::swap(decoded.text, next);
        std::swap(decoded.origin, nextOrigin);
    }
    return decoded;
}

Edit redactDecodedReading(std::string_view text, bool &more) {
    more = false;
    if (DecodingDepth::exhausted())
        return {};
    const auto decoded = decodedEscapes(text);
    if (!decoded)
        return {};
    const DecodingDepth deeper;
    std::vector<Range> keys, others;
    for (const auto &found : passRanges(decoded->text)) {
        const Range range{decoded->origin[found.range.first], decoded->origin[found.range.second]};
        if (range.first < range.second)
            (found.privateKey ? keys : others).push_back(range);
    }
    if (!keys.empty()) {
        more = !others.empty();
        return {std::move(keys), SecretRedactor::privateKeyMarker};
    }
    return {std::move(others), SecretRedactor::marker};
}

namespace {

// The value of each base64 character, the URL-safe alphabet's included; -1 for the others.
constexpr std::array<std::int8_t, 256> kBase64Values = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int c = 'A'; c <= 'Z'; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A');
    for (int c = 'a'; c <= 'z'; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 26);
    for (int c = '0'; c <= '9'; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0' + 52);
    values['+'] = values['-'] = 62;
    values['/'] = values['_'] = 63;
    return values;
}();

bool isRunByte(char c) {
    return kBase64Values[static_cast<unsigned char>(c)] >= 0;
}

// One bit for each of sixteen bytes that is a base64 character.
unsigned runBytesOf(const char *at) {
    const Bytes16 v = load16(at);
    const auto letter = static_cast<Bytes16>(static_cast<Bytes16>((v | 0x20) - 'a') < 26);
    const auto digit = static_cast<Bytes16>(static_cast<Bytes16>(v - '0') < 10);
    const auto sign = static_cast<Bytes16>((v == '+') | (v == '/') | (v == '-') | (v == '_'));
    return bitsOf(letter | digit | sign);
}

// The start of the first run of at least eight base64 characters that begins at or after
// `from`, or the text's length: words and numbers, which are shorter, are passed over sixteen
// bytes at a time.
#ifdef TARNWICK_WIDE_SWEEPS
// One bit for each of thirty-two bytes that is a base64 character.
[[gnu::target("avx2")]] std::uint64_t runBytesOf32(const char *at) {
    Bytes32 v;
    std::memcpy(&v, at, sizeof v);
    const Signed32 letter = static_cast<Bytes32>((v | 0x20) - 'a') < 26;
    const Signed32 digit = static_cast<Bytes32>(v - '0') < 10;
    // "-" and "/" are 0x2D and 0x2F: with bit 1 set both read 0x2F.
    const Signed32 sign = ((v | 2) == '/') | (v == '+') | (v == '_');
    return static_cast<std::uint64_t>(
        static_cast<unsigned>(__builtin_ia32_pmovmskb256(letter | digit | sign)));
}

// nextLongRun's test, thirty-two bytes at a time from `at`: the first start of a run of eight
// it finds (`found`), or where it stopped.
[[gnu::target("avx2")]] std::size_t longRunStarts32(std::string_view text, std::size_t at,
                                                    bool &found) {
    const auto runBytes = [&](std::size_t k) { return runBytesOf32(text.data() + k); };
    const std::size_t n = text.size();
    std::uint64_t next = runBytes(at);
    for (; at + 64 <= n; at += 32) {
        const std::uint64_t here = next;
        next = runBytes(at + 32);
        std::uint64_t eight = here | next << 32;
        eight &= eight >> 1;
        eight &= eight >> 2;
        eight &= eight >> 4;
        if (const auto starts = eight & 0xffffffffu) {
            found = true;
            return at + static_cast<std::size_t>(__builtin_ctzll(starts));
        }
    }
    found = false;
    return at;
}
#endif

std::size_t nextLongRun(std::string_view text, std::size_t from) {
    const std::size_t n = text.size();
    std::size_t at = from;
#ifdef TARNWICK_WIDE_SWEEPS
    if (hasAVX2() && at + 64 <= n) {
        bool found = false;
        at = longRunStarts32(text, at, found);
        if (found) {
            std::size_t start = at;
            while (start > from && isRunByte(text[start - 1]))
                --start;
            return start;
        }
    }
#endif
    std::uint32_t next = at + 32 <= n ? runBytesOf(text.data() + at) : 0;
    for (; at + 32 <= n; at += 16) {
        // Bit k: the eight bytes from at + k on are all base64 characters.
        const std::uint32_t here = next;
        next = runBytesOf(text.data() + at + 16);
        std::uint32_t eight = here | next << 16;
        eight &= eight >> 1;
        eight &= eight >> 2;
        eight &= eight >> 4;
        if (const auto starts = eight & 0xffffu) {
            std::size_t start = at + static_cast<std::size_t>(__builtin_ctz(starts));
            while (start > from && isRunByte(text[start - 1]))
                --start;
            return start;
        }
    }
    // The last bytes, one at a time.
    for (std::size_t length = 0; at < n; ++at) {
        length = isRunByte(text[at]) ? length + 1 : 0;
        if (length == 8) {
            std::size_t start = at + 1 - 8;
            while (start > from && isRunByte(text[start - 1]))
                --start;
            return start;
        }
    }
    return n;
}

// The runs are read in pieces: the lines of a wrapped run, or the part of a run from where an
// encoded armour begins.
void appendDecoded(std::string &out, std::string_view run) {
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : run) {
        const auto value = kBase64Values[static_cast<unsigned char>(c)];
        if (value < 0)
            break;
        bits = bits << 6 | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8 & 0xff);
            out += static_cast<char>(bits & 0xff);
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) {
        out += static_cast<char>(bits >> 4);
    } else if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2 & 0xff);
    }
}

// Text a person or a program wrote: well-formed UTF-8 without control characters other than
// tab, line feed and carriage return.
bool isText(std::string_view bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7f)
            return false;
    }
    return text::isValidUTF8(bytes);
}

// SASL PLAIN's message ("AUTH PLAIN", IMAP's "AUTHENTICATE PLAIN"): an optional identity to act
// as, the user and the password, with a NUL byte after each of the first two.
bool isPlainCredential(std::string_view bytes) {
    const auto first = bytes.find('\0');
    if (first == std::string_view::npos)
        return false;
    const auto second = bytes.find('\0', first + 1);
    if (second == std::string_view::npos || second == first + 1 || second + 1 >= bytes.size() ||
        bytes.find('\0', second + 1) != std::string_view::npos)
        return false;
    return isText(bytes.substr(0, first)) && isText(bytes.substr(first + 1, second - first - 1)) &&
           isText(bytes.substr(second + 1));
}

// "-----BEGIN" in base64, from each of the three places it can stand in a group of three bytes:
// where a run that does not start with the encoded text reaches it.
constexpr std::array<std::string_view, 3> kEncodedBegin = {"LS0tLS1CRUdJTi", "LS0tQkVHSU4",
                                                           "LS0tLUJFR0lO"};

// The line break that a wrapped run continues after: LF, CR LF, or an escaped "\n" ("\r\n"),
// then the blanks that indent the next line. Its length, 0 when there is none.
std::size_t wrapAt(std::string_view text, std::size_t at) {
    const std::size_t n = text.size();
    std::size_t k = at;
    if (k < n && text[k] == '\r')
        ++k;
    if (k < n && text[k] == '\n') {
        ++k;
    } else {
        k = at;
        if (text.substr(k).starts_with("\\r"))
            k += 2;
        if (!text.substr(k).starts_with("\\n"))
            return 0;
        k += 2;
    }
    for (std::size_t blanks = 0; k < n && (text[k] == ' ' || text[k] == '\t') && blanks < 16;
         ++blanks)
        ++k;
    return k < n && isRunByte(text[k]) ? k - at : 0;
}

enum class Found : std::uint8_t { nothing, secret, privateKey };

// What the bytes a run decodes to hold; `textual` when the run is long enough to be read as
// text (shorter ones are only judged by their structure).
Found judgeDecoded(std::string_view bytes, bool textual) {
    if (isPrivateKeyDER(bytes))
        return Found::privateKey;
    if (isPlainCredential(bytes))
        return Found::secret;
    if (!textual || !isText(bytes))
        return Found::nothing;
    // An armour's first line is enough to tell a private key, whatever follows it.
    if (findBytes(bytes, "PuTTY-User-Key-File-") != std::string_view::npos ||
        (findBytes(bytes, "BEGIN") != std::string_view::npos &&
         patterns().pemHeader.matches(bytes)))
        return Found::privateKey;
    if (DecodingDepth::exhausted())
        return Found::nothing;
    const DecodingDepth deeper;
    Found found = Found::nothing;
    for (const auto &range : passRanges(bytes))
        found = range.privateKey ? Found::privateKey : std::max(found, Found::secret);
    return found;
}

// Whether a run may decode to what the step looks for, from its first characters: the NUL
// bytes of a SASL credential in a short run; in a long one the beginning of a DER structure, of
// OpenSSH's binary form, of SASL's message or of text. Most runs of words and hexadecimal
// digits are passed over after four characters.
bool mayHold(std::string_view run, bool textual) {
    // The first four characters of a long run, all of a short one (fewer than sixteen).
    std::array<unsigned char, 12> bytes{};
    std::size_t count = 0;
    const std::size_t chars = std::min<std::size_t>(run.size(), textual ? 4 : 15) / 4 * 4;
    for (std::size_t k = 0; k + 4 <= chars; k += 4) {
        std::uint32_t bits = 0;
        for (std::size_t c = 0; c < 4; ++c)
            bits = bits << 6 | static_cast<std::uint32_t>(
                                   kBase64Values[static_cast<unsigned char>(run[k + c])]);
        bytes[count++] = static_cast<unsigned char>(bits >> 16);
        bytes[count++] = static_cast<unsigned char>(bits >> 8);
        bytes[count++] = static_cast<unsigned char>(bits);
    }
    if (!textual) // the rest of a short run can only add one NUL more
        return std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), 0) >=
               1;
    if (run.starts_with("b3Bl") || bytes[0] == 0x30 || bytes[0] == 0)
        return true;
    for (std::size_t k = 0; k < count; ++k) {
        const auto u = bytes[k];
        if (u == '\t' || u == '\n' || u == '\r' || (u >= 0x20 && u < 0x7f))
            continue;
        // A character of several bytes, as far as these bytes go.
        const std::size_t length = u >= 0xC2 && u <= 0xDF   ? 2
                                   : u >= 0xE0 && u <= 0xEF ? 3
                                   : u >= 0xF0 && u <= 0xF4 ? 4
                                                            : 0;
        if (length == 0)
            return false;
        for (std::size_t c = 1; c < length && k + 1 < count; ++c)
            if ((bytes[++k] & 0xC0) != 0x80)
                return false;
    }
    return true;
}

// Whether the run holds "LS0t", how "-----" begins in base64. Most runs are short: they are
// read where they stand, without a search's set-up.
bool holdsEncodedArmour(std::string_view run) {
    if (run.size() > 64)
        return findBytes(run, "LS0t") != std::string_view::npos;
    for (std::size_t k = 0; k + 4 <= run.size(); ++k)
        if (run[k] == 'L' && run[k + 1] == 'S' && run[k + 2] == '0' && run[k + 3] == 't')
            return true;
    return false;
}

void appendPieces(std::string &out, std::string_view text, const std::vector<Range> &pieces,
                  std::size_t from) {
    for (const auto &[first, second] : pieces)
        if (second > from)
            appendDecoded(out, text.substr(std::max(first, from), second - std::max(first, from)));
}

} // namespace

Edit redactEncodedSecrets(std::string_view text, bool &more) {
    more = false;
    std::vector<Range> keys, others;
    const std::size_t n = text.size();
    std::string decoded;
    std::vector<Range> pieces;
    for (std::size_t i = nextLongRun(text, 0); i < n; i = nextLongRun(text, i)) {
        const std::size_t start = i;
        // The run, over the lines of a wrapped one: each line but the last a whole number of
        // groups, unpadded.
        pieces.clear();
        std::size_t end = start;
        while (true) {
            std::size_t piece = end;
            while (piece < n && isRunByte(text[piece]))
                ++piece;
            pieces.emplace_back(end, piece);
            const std::size_t length = piece - end;
            const std::size_t unpadded = piece;
            while (piece < n && piece - unpadded < 2 && text[piece] == '=')
                ++piece;
            end = piece;
            if (length < 40 || length % 4 != 0 || piece != unpadded)
                break;
            const std::size_t wrap = wrapAt(text, end);
            if (wrap == 0)
                break;
            end += wrap;
        }
        i = end;
        const std::size_t firstPiece = pieces[0].second - pieces[0].first;
        const bool textual = pieces.size() > 1 || firstPiece >= 16;
        const bool armoured = textual && holdsEncodedArmour(text.substr(start, end - start));
        if (!armoured && !mayHold(text.substr(start, firstPiece), textual))
            continue;
        decoded.clear();
        appendPieces(decoded, text, pieces, start);
        Found found = judgeDecoded(decoded, textual);
        if (found == Found::nothing && armoured) {
            // A run that reaches an encoded armour only further on is read from there too.
            for (auto at = findBytes(text.substr(0, end), "LS0t", start + 1);
                 at != std::string_view::npos;
                 at = findBytes(text.substr(0, end), "LS0t", at + 1)) {
                bool armour = false;
                for (const auto begin : kEncodedBegin)
                    armour = armour || text.substr(at).starts_with(begin);
                if (!armour)
                    continue;
                decoded.clear();
                appendPieces(decoded, text, pieces, at);
                found = judgeDecoded(decoded, true);
                break;
            }
        }
        if (found == Found::privateKey)
            keys.emplace_back(start, end);
        else if (found == Found::secret)
            others.emplace_back(start, end);
    }
    if (!keys.empty()) {
        more = !others.empty();
        return {std::move(keys), SecretRedactor::privateKeyMarker};
    }
    return {std::move(others), SecretRedactor::marker};
}

} // namespace tarnwick::redaction
