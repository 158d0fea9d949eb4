// The strict reader: RFC 8259 over UTF-8 in one forward pass, with a nesting limit and failure
// texts that name the byte offset of the fault.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

namespace tarnwick {

namespace {

// Eight bytes at a time: whether any is a quote, a backslash, a control character or not
// ASCII (the bytes that end a plain run of a string).
inline std::uint64_t load8(const unsigned char *p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
inline std::uint64_t zeroByte(std::uint64_t v) {
    return (v - kOnes) & ~v & kHighs;
}
// The high bit of each byte that ends a plain run. Only the lowest one set is sure to be
// right (a borrow can flag a byte above it), which is all the scan needs.
inline std::uint64_t specialBytes(std::uint64_t v) {
    return zeroByte(v ^ (kOnes * '"')) | zeroByte(v ^ (kOnes * '\\')) |
           ((v - kOnes * 0x20) & ~v & kHighs) | (v & kHighs);
}
inline bool plainByte(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// A stack kept in blocks of fixed size: an element never moves while the stack grows, so a
// slot can be read into while deeper levels push above it, and growing copies nothing.
template <typename T> class BlockStack {
public:
    static constexpr std::size_t kBlock = 256;

    BlockStack() = default;
    BlockStack(const BlockStack &) = delete;
    BlockStack &operator=(const BlockStack &) = delete;
    ~BlockStack() {
        truncate(0);
        release(0);
    }

    std::size_t size() const { return size_; }
    T &operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }

    template <typename... Args> T &emplace(Args &&...args) {
        if (size_ == blocks_.size() * kBlock)
            blocks_.push_back(static_cast<T *>(::operator new(sizeof(T) * kBlock)));
        T *slot = blocks_[size_ / kBlock] + size_ % kBlock;
        ::new (static_cast<void *>(slot)) T(std::forward<Args>(args)...);
        ++size_;
        return *slot;
    }

    void truncate(std::size_t n) {
        while (size_ > n) {
            --size_;
            (*this)[size_].~T();
        }
    }

    // Frees the unused blocks beyond the first `keep`.
    void release(std::size_t keep) {
        const std::size_t used = (size_ + kBlock - 1) / kBlock;
        while (blocks_.size() > std::max(keep, used)) {
            ::operator delete(static_cast<void *>(blocks_.back()));
            blocks_.pop_back();
        }
    }

private:
    std::vector<T *> blocks_;
    std::size_t size_ = 0;
};

} // namespace

class JSONParser {
public:
    // `strictUTF8` also refuses overlong forms (the byte form of the parser checks every
    // byte of the input this way, so it needs no separate pass).
    explicit JSONParser(std::string_view input, bool strictUTF8 = false)
        : p_(reinterpret_cast<const unsigned char *>(input.data())), n_(input.size()),
          strictUTF8_(strictUTF8) {}

    ~JSONParser() {
        // A failed parse leaves its partial containers behind; a huge document leaves more
        // room than is worth keeping.
        values_.truncate(0);
        members_.truncate(0);
        constexpr std::size_t keepBlocks = 16;
        values_.release(keepBlocks);
        members_.release(keepBlocks);
        if (order_.capacity() > 4096)
            order_ = {};
        if (kept_.capacity() > 4096)
            kept_ = {};
        sortedKeys_.clear();
        if (text_.capacity() > 65536)
            text_ = {};
    }

    std::expected<JSONValue, JSONParseError> document() {
        JSONValue v;
        if (!parseValue(0, v))
            return std::unexpected(JSONParseError{std::move(error_)});
        skipWhitespace();
        if (i_ < n_)
            return std::unexpected(
                JSONParseError{"unexpected trailing characters after JSON value"});
        return v;
    }

private:
    const unsigned char *p_;
    std::size_t n_;
    std::size_t i_ = 0;
    bool strictUTF8_;
    // Whether the last string read held anything beyond ASCII.
    bool nonASCII_ = false;
    std::string error_;
    // Elements and members of the containers being read, shared by all levels: each
    // container takes its own from the top when it closes, in one allocation of exact size.
    // Kept per thread, so that their room is reused from one document to the next.
    struct Scratch {
        BlockStack<JSONValue> values;
        BlockStack<JSONObject::Member> members;
        std::vector<std::uint32_t> order;
        std::vector<std::uint32_t> kept;
        std::vector<std::string> sortedKeys; // the keys, in document order, that kept is for
        std::string text;                    // a string with escapes, while it is unescaped
    };
    static Scratch &scratch() {
        thread_local Scratch s;
        return s;
    }
    Scratch &scratch_ = scratch();
    BlockStack<JSONValue> &values_ = scratch_.values;
    BlockStack<JSONObject::Member> &members_ = scratch_.members;
    std::vector<std::uint32_t> &order_ = scratch_.order;
    std::vector<std::uint32_t> &kept_ = scratch_.kept;
    std::vector<std::string> &sortedKeys_ = scratch_.sortedKeys;
    std::string &text_ = scratch_.text;

    bool fail(std::string reason) {
        error_ = std::move(reason);
        return false;
    }
    bool failAt(const char *prefix, std::size_t offset) {
        return fail(std::string(prefix) + std::to_string(offset));
    }

    void skipWhitespace() {
        std::size_t i = i_;
        while (i < n_) {
            const auto c = p_[i];
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
                ++i;
            else
                break;
        }
        i_ = i;
    }

    bool parseValue(int depth, JSONValue &out) {
        if (depth > 127)
            return fail("recursion limit exceeded");
        skipWhitespace();
        if (i_ >= n_)
            return fail("unexpected end of input");
        const auto c = p_[i_];
        switch (c) {
        case '"':
            return parseString(out.storage_.emplace<std::string>());
        case '[':
            return parseArray(depth, out);
        case '{':
            return parseObject(depth, out);
        case 't':
            if (!expectLiteral("true"))
                return false;
            out.storage_.emplace<bool>(true);
            return true;
        case 'f':
            if (!expectLiteral("false"))
                return false;
            out.storage_.emplace<bool>(false);
            return true;
        case 'n':
            if (!expectLiteral("null"))
                return false;
            out.storage_.emplace<std::monostate>();
            return true;
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return parseNumber(out);
            char hex[8];
            auto r = std::to_chars(hex, hex + sizeof hex, static_cast<unsigned>(c), 16);
            return fail("unexpected byte 0x" + std::string(hex, r.ptr) + " at " +
                        std::to_string(i_));
        }
    }

    bool expectLiteral(std::string_view word) {
        for (char w : word) {
            if (i_ >= n_ || p_[i_] != static_cast<unsigned char>(w))
                return failAt("invalid literal at byte ", i_);
            ++i_;
        }
        return true;
    }

    bool parseArray(int depth, JSONValue &out) {
        ++i_;
        skipWhitespace();
        if (i_ >= n_)
            return fail("unexpected end of input");
        if (p_[i_] == ']') {
            ++i_;
            out.storage_.emplace<JSONArray>();
            return true;
        }
        const std::size_t mark = values_.size();
        for (;;) {
            // Read straight into its slot: the slots of the stack stay where they are.
            if (!parseValue(depth + 1, values_.emplace()))
                return false;
            skipWhitespace();
            if (i_ >= n_)
                return fail("unexpected end of input");
            const auto c = p_[i_];
            if (c == ',') {
                ++i_;
                continue;
            }
            if (c == ']') {
                ++i_;
                break;
            }
            return failAt("expected ',' or ']' at byte ", i_);
        }
        const std::size_t top = values_.size();
        auto &items = out.storage_.emplace<JSONArray>();
        items.reserve(top - mark);
        for (std::size_t k = mark; k < top; ++k)
            items.push_back(std::move(values_[k]));
        values_.truncate(mark);
        return true;
    }

    bool parseObject(int depth, JSONValue &out) {
        ++i_;
        skipWhitespace();
        if (i_ >= n_)
            return fail("unexpected end of input");
        if (p_[i_] == '}') {
            ++i_;
            out.storage_.emplace<JSONObject>();
            return true;
        }
        const std::size_t mark = members_.size();
        bool asciiKeys = true;
        for (;;) {
            if (p_[i_] != '"')
                return failAt("expected object key at byte ", i_);
            auto &member = members_.emplace();
            if (!parseString(member.first))
                return false;
            asciiKeys = asciiKeys && !nonASCII_;
            skipWhitespace();
            if (i_ >= n_ || p_[i_] != ':')
                return failAt("expected ':' at byte ", i_);
            ++i_;
            if (!parseValue(depth + 1, member.second))
                return false;
            skipWhitespace();
            if (i_ >= n_)
                return fail("unexpected end of input");
            const auto c = p_[i_];
            if (c == ',') {
                ++i_;
                skipWhitespace();
                if (i_ >= n_)
                    return fail("unexpected end of input");
                continue;
            }
            if (c == '}') {
                ++i_;
                break;
            }
            return failAt("expected ',' or '}' at byte ", i_);
        }
        buildObject(mark, asciiKeys, out.storage_.emplace<JSONObject>());
        return true;
    }

    static bool keyLess(const std::string &a, const std::string &b) {
        // Byte order: the character traits of char compare as unsigned bytes (memcmp).
        return std::string_view(a) < std::string_view(b);
    }

    // Moves the members above `mark` off the shared stack into the object, in key-byte
    // order; of equal keys the one that came last in the document wins.
    void buildObject(std::size_t mark, bool asciiKeys, JSONObject &object) {
        const std::size_t top = members_.size();
        const std::size_t count = top - mark;
        if (!asciiKeys) {
            // A later equivalent key replaces the value and keeps the form stored first.
            for (std::size_t k = mark; k < top; ++k)
                object.set(std::move(members_[k].first), std::move(members_[k].second));
            members_.truncate(mark);
            return;
        }
        auto &members = object.members_;
        members.reserve(count);
        bool ordered = true;
        for (std::size_t k = mark + 1; k < top && ordered; ++k)
            ordered = keyLess(members_[k - 1].first, members_[k].first);
        if (ordered) {
            // Already canonical (the usual case for text our own printers wrote).
            for (std::size_t k = mark; k < top; ++k)
                members.push_back(std::move(members_[k]));
        } else {
            // Objects of one array mostly share their keys in one order: the order found
            // for the last object that needed sorting is reused when its keys match.
            if (!sameKeysAsSorted(mark, count))
                sortKeys(mark, count);
            for (const auto at : kept_)
                members.push_back(std::move(members_[mark + at]));
        }
        members_.truncate(mark);
    }

    bool sameKeysAsSorted(std::size_t mark, std::size_t count) {
        if (sortedKeys_.size() != count)
            return false;
        for (std::size_t k = 0; k < count; ++k)
            if (sortedKeys_[k] != members_[mark + k].first)
                return false;
        return true;
    }

    // Finds the members to keep, in key order, as positions from `mark` in kept_. Positions
    // are sorted rather than members, so that each member moves only once; stable, so that
    // equal keys keep document order and the last one wins.
    void sortKeys(std::size_t mark, std::size_t count) {
        order_.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            order_[k] = static_cast<std::uint32_t>(k);
        const auto less = [this, mark](std::uint32_t a, std::uint32_t b) {
            return keyLess(members_[mark + a].first, members_[mark + b].first);
        };
        if (count <= 32) {
            for (std::size_t k = 1; k < count; ++k) {
                const std::uint32_t moving = order_[k];
                std::size_t j = k;
                while (j > 0 && less(moving, order_[j - 1])) {
                    order_[j] = order_[j - 1];
                    --j;
                }
                order_[j] = moving;
            }
        } else {
            std::stable_sort(order_.begin(), order_.end(), less);
        }
        kept_.clear();
        for (std::size_t k = 0; k < count; ++k) {
            const auto at = order_[k];
            if (k + 1 < count && members_[mark + order_[k + 1]].first == members_[mark + at].first)
                continue;
            kept_.push_back(at);
        }
        sortedKeys_.clear();
        if (count <= 32)
            for (std::size_t k = 0; k < count; ++k)
                sortedKeys_.push_back(members_[mark + k].first);
    }

    bool parseString(std::string &s) {
        ++i_;
        nonASCII_ = false;
        std::size_t start = i_;
        // Unescaped into the scratch text once the first escape is met; a string without one
        // (the usual case) is copied from the input in one go, at its exact size.
        bool escaped = false;
        for (;;) {
            // Find the end of the run that needs no unescaping (valid UTF-8 included), so
            // that it is copied in one go. Locals, since the compiler must otherwise assume
            // that the input bytes may alias the parser's position.
            {
                const unsigned char *const p = p_;
                const std::size_t n = n_;
                std::size_t i = i_;
                for (;;) {
                    if constexpr (std::endian::native == std::endian::little) {
                        // The first special byte of eight is the lowest flag set.
                        for (;;) {
                            if (i + 8 > n) {
                                while (i < n && plainByte(p[i]))
                                    ++i;
                                break;
                            }
                            const std::uint64_t special = specialBytes(load8(p + i));
                            if (special != 0) {
                                i += static_cast<std::size_t>(std::countr_zero(special)) / 8;
                                break;
                            }
                            i += 8;
                        }
                    } else {
                        while (i + 8 <= n && specialBytes(load8(p + i)) == 0)
                            i += 8;
                        while (i < n && plainByte(p[i]))
                            ++i;
                    }
                    if (i >= n || p[i] < 0x80)
                        break;
                    const auto c = p[i];
                    const std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
                    i_ = i;
                    if (i + len > n)
                        return fail("truncated UTF-8 sequence in string");
                    if (!(strictUTF8_ ? wellFormedSequence(len) : decodeUTF8(len)))
                        return fail("invalid UTF-8 sequence in string");
                    nonASCII_ = true;
                    i += len;
                }
                i_ = i;
            }
            if (i_ >= n_)
                return fail("unterminated string");
            const auto c = p_[i_];
            const char *run = reinterpret_cast<const char *>(p_ + start);
            if (c == '"') {
                if (!escaped) {
                    s = std::string(run, i_ - start);
                } else {
                    text_.append(run, i_ - start);
                    s = std::string(text_);
                }
                ++i_;
                return true;
            }
            if (c == '\\') {
                if (!escaped) {
                    escaped = true;
                    text_.clear();
                }
                text_.append(run, i_ - start);
                ++i_;
                if (!parseEscape(text_))
                    return false;
                start = i_;
                continue;
            }
            return failAt("raw control character in string at byte ", i_);
        }
    }

    // The sequence of `len` bytes at i_ is well-formed UTF-8 (no overlong form, no
    // surrogate, nothing above U+10FFFF), by the ranges of its first two bytes.
    bool wellFormedSequence(std::size_t len) const {
        const unsigned char b0 = p_[i_], b1 = p_[i_ + 1];
        if (len == 2)
            return b0 >= 0xC2 && (b1 & 0xC0) == 0x80;
        if (len == 3) {
            const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
            return b1 >= low && b1 <= high && (p_[i_ + 2] & 0xC0) == 0x80;
        }
        if (b0 < 0xF0 || b0 > 0xF4)
            return false;
        const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        return b1 >= low && b1 <= high && (p_[i_ + 2] & 0xC0) == 0x80 &&
               (p_[i_ + 3] & 0xC0) == 0x80;
    }

    bool decodeUTF8(std::size_t len) const {
        const auto b0 = p_[i_];
        std::uint32_t cp;
        if (len == 2) {
            cp = b0 & 0x1F;
        } else if (len == 3) {
            cp = b0 & 0x0F;
        } else {
            if ((b0 & 0xF8) != 0xF0)
                return false;
            cp = b0 & 0x07;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = p_[i_ + k];
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (strictUTF8_ && cp < (len == 2 ? 0x80u : len == 3 ? 0x800u : 0x10000u))
            return false;
        return !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
    }

    bool parseEscape(std::string &s) {
        if (i_ >= n_)
            return fail("unterminated escape");
        const auto c = p_[i_++];
        switch (c) {
        case '"':
            s.push_back('"');
            return true;
        case '\\':
            s.push_back('\\');
            return true;
        case '/':
            s.push_back('/');
            return true;
        case 'b':
            s.push_back('\b');
            return true;
        case 'f':
            s.push_back('\f');
            return true;
        case 'n':
            s.push_back('\n');
            return true;
        case 'r':
            s.push_back('\r');
            return true;
        case 't':
            s.push_back('\t');
            return true;
        case 'u':
            break;
        default:
            return fail("invalid escape character");
        }
        std::uint32_t v;
        if (!parseHex4(v))
            return false;
        if (v >= 0xD800 && v <= 0xDBFF) {
            if (n_ - i_ < 2 || p_[i_] != '\\' || p_[i_ + 1] != 'u')
                return fail("lone leading surrogate in \\u escape");
            i_ += 2;
            std::uint32_t w;
            if (!parseHex4(w))
                return false;
            if (w < 0xDC00 || w > 0xDFFF)
                return fail("unpaired surrogate in \\u escape");
            nonASCII_ = true;
            text::appendUTF8(s, 0x10000 + (v - 0xD800) * 0x400 + (w - 0xDC00));
            return true;
        }
        if (v >= 0xDC00 && v <= 0xDFFF)
            return fail("lone trailing surrogate in \\u escape");
        if (v >= 0x80)
            nonASCII_ = true;
        text::appendUTF8(s, v);
        return true;
    }

    bool parseHex4(std::uint32_t &v) {
        if (n_ - i_ < 4)
            return fail("truncated \\u escape");
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const auto c = p_[i_ + k];
            std::uint32_t d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return fail("invalid hex digit in \\u escape");
            v = (v << 4) | d;
        }
        i_ += 4;
        return true;
    }

    static bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

    bool parseNumber(JSONValue &out) {
        const std::size_t start = i_;
        bool negative = false;
        if (p_[i_] == '-') {
            negative = true;
            ++i_;
        }
        if (i_ >= n_)
            return fail("truncated number");
        if (!isDigit(p_[i_]))
            return failAt("invalid number at byte ", i_);
        // Integer part, accumulated as we go for the common case.
        std::uint64_t magnitude = 0;
        bool overflow = false;
        if (p_[i_] == '0') {
            ++i_;
        } else {
            while (i_ < n_ && isDigit(p_[i_])) {
                const std::uint64_t d = p_[i_] - '0';
                if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10)
                    overflow = true;
                else
                    magnitude = magnitude * 10 + d;
                ++i_;
            }
        }
        bool integral = true;
        if (i_ < n_ && p_[i_] == '.') {
            integral = false;
            ++i_;
            if (i_ >= n_ || !isDigit(p_[i_]))
                return fail("digit expected after decimal point");
            while (i_ < n_ && isDigit(p_[i_]))
                ++i_;
        }
        if (i_ < n_ && (p_[i_] == 'e' || p_[i_] == 'E')) {
            integral = false;
            ++i_;
            if (i_ < n_ && (p_[i_] == '+' || p_[i_] == '-'))
                ++i_;
            if (i_ >= n_ || !isDigit(p_[i_]))
                return fail("digit expected in exponent");
            while (i_ < n_ && isDigit(p_[i_]))
                ++i_;
        }
        if (integral && !overflow) {
            constexpr std::uint64_t limit = 9223372036854775808ull;
            if (!negative && magnitude < limit) {
                out.storage_.emplace<std::int64_t>(static_cast<std::int64_t>(magnitude));
                return true;
            }
            if (negative && magnitude <= limit) {
                out.storage_.emplace<std::int64_t>(static_cast<std::int64_t>(0ull - magnitude));
                return true;
            }
        }
        const std::string_view textForm(reinterpret_cast<const char *>(p_ + start), i_ - start);
        double d = 0;
        auto r = std::from_chars(textForm.data(), textForm.data() + textForm.size(), d);
        if (r.ec == std::errc::result_out_of_range) {
            // from_chars reports underflow the same way as overflow; the C library tells
            // the two apart and rounds underflow to zero or a subnormal.
            static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
            const std::string copy(textForm);
            d = strtod_l(copy.c_str(), nullptr, cLocale);
        }
        if (std::isinf(d))
            return fail("number out of range: " + std::string(textForm));
        out.storage_.emplace<double>(d);
        return true;
    }
};

std::expected<JSONValue, JSONParseError> JSONValue::parse(std::string_view text) {
    return JSONParser(text).document();
}

std::expected<JSONValue, JSONParseError> JSONValue::parseBytes(std::string_view bytes) {
    // A document that parses strictly is well-formed UTF-8 throughout (outside strings only
    // ASCII is accepted), so the whole input needs checking only when parsing fails, to
    // report ill-formed UTF-8 ahead of any other fault.
    auto result = JSONParser(bytes, true).document();
    if (!result && !text::isValidUTF8(bytes))
        return std::unexpected(JSONParseError{"input is not valid UTF-8"});
    return result;
}

} // namespace tarnwick
