// The canonical printer: one text for every value, with no whitespace, keys in the order of
// their UTF-8 bytes, a fixed number text and minimal escapes.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "TarnwickProtocol/Core/ByteScan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarnwick {

namespace {

constexpr char kHex[] = "0123456789abcdef";
constexpr double kTwo63 = 9223372036854775808.0;

// Room for any number text: a sign, 17 digits, a point, an exponent of three digits, or the
// leading zeros of the plain form of a number just above 0.0001.
constexpr std::size_t kNumberRoom = 40;

// Writes the canonical text of a double at `out` (kNumberRoom bytes); gives the end.
char *writeNumber(char *out, double x) {
    if (std::isnan(x) || std::isinf(x)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    if (x == std::trunc(x) && x >= -kTwo63 && x < kTwo63)
        return std::to_chars(out, out + kNumberRoom, static_cast<std::int64_t>(x)).ptr;
    // Shortest round-trip digits, in scientific form: d[.ddd]e[+-]X.
    char sci[32];
    const char *const sciEnd =
        std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
    const char *p = sci;
    if (*p == '-') {
        *out++ = '-';
        ++p;
    }
    char digits[20];
    std::size_t count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    ++p; // past the e
    const bool negativeExponent = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    int exponent = 0;
    std::from_chars(p, sciEnd, exponent);
    if (negativeExponent)
        exponent = -exponent;

    if (std::fabs(x) < kTwo63 && exponent >= -4) {
        // A fraction below 2^52 in magnitude: plain form, with at least one digit after the
        // point (integral values were printed above).
        const int intDigits = exponent + 1;
        if (intDigits <= 0) {
            *out++ = '0';
            *out++ = '.';
            std::memset(out, '0', static_cast<std::size_t>(-intDigits));
            out += -intDigits;
            std::memcpy(out, digits, count);
            return out + count;
        }
        const auto whole = std::min(static_cast<std::size_t>(intDigits), count);
        std::memcpy(out, digits, whole);
        out += whole;
        if (whole < static_cast<std::size_t>(intDigits)) {
            std::memset(out, '0', static_cast<std::size_t>(intDigits) - whole);
            return out + (static_cast<std::size_t>(intDigits) - whole);
        }
        *out++ = '.';
        std::memcpy(out, digits + whole, count - whole);
        return out + (count - whole);
    }
    *out++ = digits[0];
    if (count > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, count - 1);
        out += count - 1;
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
}

} // namespace

// Prints into the spare room of one string, growing it geometrically: no per-piece append
// calls, and the bytes are written once.
class JSONWriter {
public:
    explicit JSONWriter(std::string &out)
        : out_(out), data_(out.data()), used_(out.size()), capacity_(out.size()) {}
    JSONWriter(const JSONWriter &) = delete;
    JSONWriter &operator=(const JSONWriter &) = delete;
    ~JSONWriter() { out_.resize(used_); }

    void value(const JSONValue &v) {
        switch (v.kind_) {
        case JSONValue::Kind::null:
            literal("null", 4);
            break;
        case JSONValue::Kind::boolean:
            if (v.bool_)
                literal("true", 4);
            else
                literal("false", 5);
            break;
        case JSONValue::Kind::integer: {
            char *p = room(24);
            used_ = static_cast<std::size_t>(std::to_chars(p, p + 24, v.int_).ptr - data_);
            break;
        }
        case JSONValue::Kind::floating: {
            char *p = room(kNumberRoom);
            used_ = static_cast<std::size_t>(writeNumber(p, v.double_) - data_);
            break;
        }
        case JSONValue::Kind::string:
            string(v.string_);
            break;
        case JSONValue::Kind::array: {
            const auto &items = v.array_;
            if (items.empty()) {
                literal("[]", 2);
                break;
            }
            put('[');
            value(items.front());
            for (std::size_t i = 1; i < items.size(); ++i) {
                put(',');
                value(items[i]);
            }
            put(']');
            break;
        }
        case JSONValue::Kind::object: {
            // Members are kept in key-byte order, which is the canonical order.
            const auto &members = v.object_;
            if (members.empty()) {
                literal("{}", 2);
                break;
            }
            char open = '{';
            for (const auto &[key, member] : members) {
                put(open);
                open = ',';
                string(key);
                put(':');
                value(member);
            }
            put('}');
            break;
        }
        }
    }

    void string(std::string_view s) {
        const auto *in = reinterpret_cast<const unsigned char *>(s.data());
        const std::size_t n = s.size();
        // Room for the text unescaped and both quotation marks; each escape makes room for
        // itself and the rest again.
        char *p = room(n + 2);
        *p++ = '"';
        std::size_t i = 0;
        for (;;) {
            const std::size_t j = bytescan::nextEscape(in, i, n);
            std::memcpy(p, in + i, j - i);
            p += j - i;
            if (j == n)
                break;
            used_ = static_cast<std::size_t>(p - data_);
            p = room(6 + (n - j - 1) + 1);
            const unsigned char c = in[j];
            *p++ = '\\';
            switch (c) {
            case '"':
            case '\\':
                *p++ = static_cast<char>(c);
                break;
            case 0x08:
                *p++ = 'b';
                break;
            case 0x09:
                *p++ = 't';
                break;
            case 0x0A:
                *p++ = 'n';
                break;
            case 0x0C:
                *p++ = 'f';
                break;
            case 0x0D:
                *p++ = 'r';
                break;
            default:
                std::memcpy(p, "u00", 3);
                p[3] = kHex[c >> 4];
                p[4] = kHex[c & 0xF];
                p += 5;
            }
            i = j + 1;
        }
        *p++ = '"';
        used_ = static_cast<std::size_t>(p - data_);
    }

private:
    std::string &out_;
    char *data_;
    std::size_t used_;
    std::size_t capacity_; // the size of out_ while the writer runs: written bytes and room

    // Where `n` more bytes can be written; the caller sets used_ past what it wrote.
    char *room(std::size_t n) {
        if (capacity_ - used_ < n)
            grow(n);
        return data_ + used_;
    }

    void grow(std::size_t n) {
        // The string is cut back to what has been written before it grows, so that only
        // written bytes are ever copied; the exposed room is written before it is read.
        out_.resize(used_);
        // The room the string has already is used first: callers append piece by piece.
        const std::size_t wanted =
            out_.capacity() - used_ >= n
                ? out_.capacity()
                : std::max({used_ + n, out_.capacity() * 2, std::size_t{256}});
        out_.resize_and_overwrite(wanted, [](char *, std::size_t size) { return size; });
        data_ = out_.data();
        capacity_ = out_.size();
    }

    void put(char c) {
        *room(1) = c;
        ++used_;
    }

    void literal(const char *text, std::size_t n) {
        std::memcpy(room(n), text, n);
        used_ += n;
    }
};

void JSONValue::appendEscapedString(std::string &out, std::string_view text) {
    JSONWriter(out).string(text);
}

std::string JSONValue::escapedString(std::string_view text) {
    std::string out;
    appendEscapedString(out, text);
    return out;
}

std::string JSONValue::numberText(double x) {
    char buffer[kNumberRoom];
    return std::string(buffer, writeNumber(buffer, x));
}

void JSONValue::appendCanonical(std::string &out) const {
    JSONWriter(out).value(*this);
}

std::string JSONValue::canonical() const {
    std::string out;
    appendCanonical(out);
    return out;
}

} // namespace tarnwick
