/*
 * Reads one stored ledger line in a single forward pass, checks its chain hash from those same
 * bytes and turns it into a record that owns its text. A cursor consumes the bytes while the
 * reader asks for each member in key order, keeping views into the line and the two offsets around
 * the hash member. Escapes are only checked and flagged during the pass; they are decoded later,
 * by code that relies on those checks and does not repeat them. Nothing is copied while reading,
 * so the line's bytes must outlive the parsed result.
 */
#include "TarnwickProtocol/Ledger/CanonicalRecordLine.h"

#include "TarnwickProtocol/Core/ByteScan.h"
#include "TarnwickProtocol/Core/Crypto.h"

#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::ledgerstore {

namespace {

// appendDecoded uses the result without testing for -1, so only digits that isPrintedEscape has
// accepted may reach it there.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1; // the printer writes lower-case digits only
}

// The length of the well-formed UTF-8 sequence at p (no overlong form, no surrogate, nothing
// above U+10FFFF), or 0.
std::size_t sequenceLength(const unsigned char *p, const unsigned char *end) {
    const unsigned char c = p[0];
    // The bound is tested before the byte is read, and the calls below run from left to right, so
    // a sequence cut off by the end of the line is refused without reading past it. Only the
    // second byte ever needs a range narrower than 0x80 to 0xBF.
    auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return p + i < end && p[i] >= lo && p[i] <= hi;
    };
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII characters, so two-byte sequences
    // start at 0xC2.
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    // E0 9F BF would spell U+07FF, which fits in two bytes; from A0 up the three bytes are needed.
    if (c == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    // ED A0 80 would be U+D800, the first surrogate, so the second byte stops at 9F.
    if (c == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    // F0 90 80 80 is U+10000, the first character that needs four bytes; a lower second byte would
    // be overlong.
    if (c == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    // F4 8F BF BF is U+10FFFF, the last code point.
    if (c == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    // What is left cannot begin a multi-byte sequence: stray continuation bytes, C0, C1 and F5
    // upward.
    return 0;
}

// The escape of a control character as the printer writes it: the short forms where JSON has
// them, else \u00 and two lower-case digits.
bool isPrintedEscape(const char *p, const char *end, std::size_t &length) {
    // The caller stands on the backslash, so a line that ends right after it is refused here.
    // `length` is set only when the result is true.
    if (p + 1 >= end)
        return false;
    switch (p[1]) {
    case '"':
    case '\\':
    case 'b':
    case 't':
    case 'n':
    case 'f':
    case 'r':
        length = 2;
        return true;
    case 'u': {
        if (end - p < 6 || p[2] != '0' || p[3] != '0')
            return false;
        const int hi = hexDigit(p[4]), lo = hexDigit(p[5]);
        if (hi < 0 || lo < 0)
            return false;
        const int c = hi * 16 + lo;
        if (c >= 0x20 || c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D)
            return false;
        length = 6;
        return true;
    }
    default:
        return false;
    }
}

// A forward-only position in text it does not own. take and takeKey leave the position alone when
// they fail, but the longer readers may stop part way, so a caller that wants to try something
// else must go back to a copy made before.
class Cursor {
public:
    explicit Cursor(std::string_view line)
        : p_(line.data()), begin_(line.data()), end_(p_ + line.size()) {}

    bool atEnd() const { return p_ == end_; }
    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

    bool take(char c) {
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    // `"name":` at the cursor, taken when it is there. The names are literals, so that each
    // comparison has a fixed length and needs no call.
    template <std::size_t N> bool takeKey(const char (&name)[N]) {
        // N counts the literal's closing zero byte. The 3 added below covers two quotation marks
        // and the colon: for "id", N is 3, length is 2 and five bytes are taken.
        constexpr std::size_t length = N - 1;
        if (static_cast<std::size_t>(end_ - p_) < length + 3 || p_[0] != '"' ||
            std::memcmp(p_ + 1, name, length) != 0 || p_[length + 1] != '"' ||
            p_[length + 2] != ':')
            return false;
        p_ += length + 3;
        return true;
    }

    // Skips the bytes that stand for themselves inside a string: everything but a quotation
    // mark, a backslash, a control character or a byte of a multi-byte sequence.
    void skipPlain() {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i limit = _mm_set1_epi8(0x20);
        // Only whole blocks of 16 are loaded, so no load reaches past the end of the line.
        while (end_ - p_ >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_));
            // Bytes from 0x80 up are negative as signed bytes, so "less than 0x20" catches
            // control characters and the bytes of multi-byte sequences alike.
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                             _mm_cmpgt_epi8(limit, v));
            const int mask = _mm_movemask_epi8(special);
            if (mask != 0) {
                // Bit i of the mask belongs to byte i, so the lowest set bit is the first byte to
                // stop at: a mask of 0x0120 moves the cursor by 5.
                p_ += __builtin_ctz(static_cast<unsigned>(mask));
                return;
            }
            p_ += 16;
        }
#endif
        // Takes the last bytes that do not fill a block, or the whole rest where SSE2 is not
        // available.
        p_ += bytescan::nextSpecial(reinterpret_cast<const unsigned char *>(p_), 0,
                                    static_cast<std::size_t>(end_ - p_));
    }

    // A string in the form the printer gives it.
    bool string(LineText &out) {
        // `out` is written only once the closing quotation mark is found, and its `raw` leaves
        // both marks out. A string that runs to the end of the line, or holds a bare control
        // character, a foreign escape or malformed UTF-8, is refused.
        if (!take('"'))
            return false;
        const char *start = p_;
        bool escaped = false;
        for (;;) {
            skipPlain();
            if (p_ == end_)
                return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.raw = std::string_view(start, static_cast<std::size_t>(p_ - start));
                out.escaped = escaped;
                ++p_;
                return true;
            }
            if (c == '\\') {
                std::size_t length = 0;
                if (!isPrintedEscape(p_, end_, length))
                    return false;
                escaped = true;
                p_ += length;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                // Stepping over a plain byte here keeps the loop moving even if the skip stopped
                // in front of one.
                ++p_;
            } else {
                const std::size_t length =
                    sequenceLength(reinterpret_cast<const unsigned char *>(p_),
                                   reinterpret_cast<const unsigned char *>(end_));
                if (length == 0)
                    return false;
                p_ += length;
            }
        }
    }

    // The raw bytes are compared with the enum's names undecoded, so a value with any escape is
    // refused. `out` keeps its value on failure.
    template <typename E> bool word(E &out) {
        LineText text;
        if (!string(text) || text.escaped)
            return false;
        const auto found = fromRawValue<E>(text.raw);
        if (!found)
            return false;
        out = *found;
        return true;
    }

    // A JSON integer as the printer writes one: no sign, no leading zero, at most 2^63 - 1.
    bool sequence(std::uint64_t &out) {
        const char *start = p_;
        std::uint64_t value = 0;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
            const auto digit = static_cast<std::uint64_t>(*p_ - '0');
            // Tests value * 10 + digit against the limit without computing it, so nothing
            // overflows. After 922337203685477580, a digit 7 gives exactly 2^63 - 1 and passes;
            // for a digit 8 the quotient is one lower, and the number is refused.
            if (value >
                (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10)
                return false;
            value = value * 10 + digit;
            ++p_;
        }
        const std::size_t digits = static_cast<std::size_t>(p_ - start);
        // "0" is accepted and "07" is not; "-1" fails because no digit was read.
        if (digits == 0 || (digits > 1 && *start == '0'))
            return false;
        out = value;
        return true;
    }

    // Checks the array and keeps its inner bytes for entry() to split later: ["a","b"] gives
    // "a","b" with the quotation marks. A comma must be followed by another string, so a trailing
    // comma is refused.
    bool files(std::string_view &out) {
        if (!take('['))
            return false;
        const char *start = p_;
        if (!take(']')) {
            for (;;) {
                LineText item;
                if (!string(item))
                    return false;
                if (take(']'))
                    break;
                if (!take(','))
                    return false;
            }
        }
        // The cursor is already past the closing bracket, hence the step back by one.
        out = std::string_view(start, static_cast<std::size_t>(p_ - 1 - start));
        return true;
    }

private:
    const char *p_;
    const char *begin_;
    const char *end_;
};

void appendDecoded(std::string &out, std::string_view raw) {
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::size_t slash = raw.find('\\', i);
        if (slash == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, slash - i));
        const char kind = raw[slash + 1];
        switch (kind) {
        case 'b':
            out.push_back('\b');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'u':
            out.push_back(
                static_cast<char>(hexDigit(raw[slash + 4]) * 16 + hexDigit(raw[slash + 5])));
            i = slash + 6;
            continue;
        default: // the quotation mark and the backslash stand for themselves
            out.push_back(kind);
        }
        i = slash + 2;
    }
}

std::optional<std::string> optionalText(const std::optional<LineText> &t) {
    if (!t)
        return std::nullopt;
    return t->text();
}

} // namespace

std::string LineText::text() const {
    if (!escaped)
        return std::string(raw);
    std::string out;
    // Every escape is longer than the byte it stands for, so the decoded text always fits in this.
    out.reserve(raw.size());
    appendDecoded(out, raw);
    return out;
}

// The result may point into `scratch`, so it holds only until that string is next changed; two
// views in use at once need a scratch string each.
std::string_view LineText::view(std::string &scratch) const {
    if (!escaped)
        return raw;
    scratch.clear();
    appendDecoded(scratch, raw);
    return scratch;
}

// The line must come without its line feed. An unknown or misplaced member matches none of the
// names asked for, so a later required name or the closing brace fails and the line is refused.
std::optional<CanonicalRecordLine> CanonicalRecordLine::read(std::string_view line) {
    CanonicalRecordLine r;
    r.line = line;
    Cursor in(line);
    if (!in.take('{'))
        return std::nullopt;
    // Members in the byte order of their keys, as the printer writes them; every member but
    // the first follows a comma.
    bool first = true;
    // Tries one name and goes back over the comma when another member stands there, so that the
    // next name can be tried from the same place.
    auto key = [&]<std::size_t N>(const char(&name)[N]) {
        Cursor saved = in;
        if (!first && !in.take(',')) {
            return false;
        }
        if (!in.takeKey(name)) {
            in = saved;
            return false;
        }
        first = false;
        return true;
    };
    // An absent member is a success and leaves `out` empty; false means that the member is there
    // but its value is not in the printer's form.
    auto optionalString = [&]<std::size_t N>(const char(&name)[N], std::optional<LineText> &out) {
        if (!key(name))
            return true;
        out.emplace();
        return in.string(*out);
    };
    auto requiredString = [&]<std::size_t N>(const char(&name)[N], LineText &out) {
        return key(name) && in.string(out);
    };

    if (!key("actionKind") || !in.word(r.actionKind))
        return std::nullopt;
    if (!requiredString("agent", r.agent))
        return std::nullopt;
    // The inner object is read with take and takeKey because the comma state in `key` belongs to
    // the outer object.
    if (key("decidedBy")) {
        LedgerActorKind kind{};
        if (!in.take('{') || !in.takeKey("id") || !in.string(r.decidedByID) || !in.take(',') ||
            !in.takeKey("kind") || !in.word(kind) || !in.take('}'))
            return std::nullopt;
        r.decidedByKind = kind;
    }
    if (!key("decision") || !in.word(r.decision))
        return std::nullopt;
    if (!key("enforcement") || !in.word(r.enforcement))
        return std::nullopt;
    if (!key("files") || !in.files(r.files))
        return std::nullopt;
    // Taken before the comma, so the cut removes the separator too: from ],"hash":"…","id": it
    // leaves ],"id": and the text stays well formed.
    r.hashMemberBegin = in.offset();
    if (!requiredString("hash", r.hash))
        return std::nullopt;
    r.hashMemberEnd = in.offset();
    if (!requiredString("id", r.id))
        return std::nullopt;
    if (key("outcome")) {
        LedgerOutcome outcome{};
        if (!in.word(outcome))
            return std::nullopt;
        r.outcome = outcome;
    }
    // The operands run from left to right and each moves the cursor, so their order is the order
    // of members in the line.
    if (!optionalString("policyEffect", r.policyEffect) ||
        !optionalString("policyRule", r.policyRule) || !requiredString("prevHash", r.prevHash) ||
        !optionalString("repoIdentity", r.repoIdentity) ||
        !optionalString("repoPath", r.repoPath) ||
        !optionalString("requestKeyHash", r.requestKeyHash))
        return std::nullopt;
    if (key("risk")) {
        LedgerRisk risk{};
        if (!in.word(risk))
            return std::nullopt;
        r.risk = risk;
    }
    if (!key("seq") || !in.sequence(r.seq))
        return std::nullopt;
    if (!optionalString("sessionID", r.sessionID) || !requiredString("summary", r.summary) ||
        !requiredString("summaryDigest", r.summaryDigest) || !key("surface") ||
        !in.word(r.surface) || !requiredString("timestamp", r.timestamp) ||
        !requiredString("toolName", r.toolName))
        return std::nullopt;
    if (!in.take('}') || !in.atEnd())
        return std::nullopt;
    return r;
}

// Copies and decodes everything, so the record may outlive the line it came from.
LedgerChainEntry CanonicalRecordLine::entry() const {
    LedgerChainEntry e;
    e.seq = seq;
    e.id = id.text();
    e.requestKeyHash = optionalText(requestKeyHash);
    e.timestamp = timestamp.text();
    e.sessionID = optionalText(sessionID);
    e.agent = agent.text();
    e.toolName = toolName.text();
    e.actionKind = actionKind;
    e.summary = summary.text();
    e.summaryDigest = summaryDigest.text();
    // Empty bytes mean an empty array; an array holding one empty string still has its two
    // quotation marks here.
    if (!files.empty()) {
        // The array was checked when the line was read: strings separated by commas.
        Cursor items(files);
        for (;;) {
            LineText item;
            items.string(item);
            e.files.push_back(item.text());
            if (!items.take(','))
                break;
        }
    }
    e.risk = risk;
    e.decision = decision;
    e.outcome = outcome;
    // The ID means something only when the kind is set, which read() does after the whole actor
    // has been accepted.
    if (decidedByKind)
        e.decidedBy = LedgerActor{*decidedByKind, decidedByID.text()};
    e.surface = surface;
    e.policyRule = optionalText(policyRule);
    e.policyEffect = optionalText(policyEffect);
    e.enforcement = enforcement;
    e.repoPath = optionalText(repoPath);
    e.repoIdentity = optionalText(repoIdentity);
    e.prevHash = prevHash.text();
    e.hash = hash.text();
    return e;
}

std::array<std::uint8_t, 32> CanonicalRecordLine::computeDigest() const {
    // The hash input is the previous hash, a line feed and the record's canonical text without
    // its "hash" member: for a line in canonical form, the line with those bytes cut out.
    thread_local std::string input;
    std::string scratch;
    const std::string_view previous = prevHash.view(scratch);
    // The buffer is kept for each thread to reuse its memory, so the last record's bytes must go
    // first.
    input.clear();
    input.reserve(previous.size() + 1 + line.size());
    input.append(previous);
    input.push_back('\n');
    input.append(line.substr(0, hashMemberBegin));
    input.append(line.substr(hashMemberEnd));
    return crypto::sha256(input);
}

bool CanonicalRecordLine::hashHolds() const {
    const auto digest = computeDigest();
    std::string scratch;
    const std::string_view stored = hash.view(scratch);
    // Two characters for each of 32 bytes; the loop below indexes the stored text without further
    // checks.
    if (stored.size() != 64)
        return false;
    static constexpr char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < 32; ++i) {
        // The high half of each byte comes first: 0x3f must be stored as 3 and then f. Upper-case
        // digits do not match.
        if (stored[2 * i] != digits[digest[i] >> 4] || stored[2 * i + 1] != digits[digest[i] & 15])
            return false;
    }
    return true;
}

} // namespace tarnwick::ledgerstore
