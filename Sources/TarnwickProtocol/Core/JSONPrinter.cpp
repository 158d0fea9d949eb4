// The canonical printer: one text for every value, with no whitespace, keys in the order of
// their UTF-8 bytes, a fixed number text and minimal escapes.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "TarnwickProtocol/Core/ByteScan.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// calls, and the bytes are written once. The write position is handed from call to call, so
// that it stays in a register rather than being reloaded after every byte written.
class JSONWriter {
public:
    explicit JSONWriter(std::string &out) : out_(out) {
        const std::size_t used = out.size();
        out.resize_and_overwrite(std::max(out.capacity(), used),
                                 [](char *, std::size_t size) { return size; });
        base_ = out.data();
        limit_ = base_ + out.size();
        start_ = base_ + used;
    }
    JSONWriter(const JSONWriter &) = delete;
    JSONWriter &operator=(const JSONWriter &) = delete;

    char *start() const { return start_; }
    // Ends the text at `p`.
    void finish(char *p) { out_.resize(static_cast<std::size_t>(p - base_)); }

    char *value(const JSONValue &v, char *p) {
        switch (v.kind_) {
        case JSONValue::Kind::null:
            return literal(p, "null", 4);
        case JSONValue::Kind::boolean:
            return v.bool_ ? literal(p, "true", 4) : literal(p, "false", 5);
        case JSONValue::Kind::integer:
            p = room(p, 24);
            return std::to_chars(p, p + 24, v.int_).ptr;
        case JSONValue::Kind::floating:
            return writeNumber(room(p, kNumberRoom), v.double_);
        case JSONValue::Kind::string:
            return string(v.string_, p);
        case JSONValue::Kind::array: {
            const auto &items = v.array_;
            if (items.empty())
                return literal(p, "[]", 2);
            char open = '[';
            for (const auto &item : items) {
                p = room(p, 1);
                *p++ = open;
                open = ',';
                p = value(item, p);
            }
            p = room(p, 1);
            *p++ = ']';
            return p;
        }
        case JSONValue::Kind::object: {
            // Members are kept in key-byte order, which is the canonical order.
            const auto &members = v.object_;
            if (members.empty())
                return literal(p, "{}", 2);
            char open = '{';
            for (const auto &[key, member] : members) {
                p = room(p, 1);
                *p++ = open;
                open = ',';
                p = string(key, p);
                p = room(p, 1);
                *p++ = ':';
                p = value(member, p);
            }
            p = room(p, 1);
            *p++ = '}';
            return p;
        }
        }
        return p;
    }

    // A string of the tree. Most keys and many values are shorter than sixteen bytes, and
    // every std::string holds at least sixteen bytes of room (its in-place buffer, or an
    // allocation of its capacity and the terminator), so such a string is tested and copied
    // as one block.
    char *string(const std::string &s, char *p) {
#if defined(__SSE2__)
        const std::size_t n = s.size();
        if (n < 16 && s.capacity() >= 15) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s.data()));
            if ((bytescan::escapeMask(x) & ((1u << n) - 1)) == 0) {
                p = room(p, 18);
                *p++ = '"';
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x);
                p += n;
                *p++ = '"';
                return p;
            }
        }
#endif
        return string(std::string_view(s), p);
    }

    char *string(std::string_view s, char *p) {
        const auto *in = reinterpret_cast<const unsigned char *>(s.data());
        const std::size_t n = s.size();
        // Room for the text unescaped and both quotation marks; each escape makes room for
        // itself and the rest again.
        p = room(p, n + 2);
        *p++ = '"';
        std::size_t i = 0;
        for (;;) {
            const std::size_t j = nextEscape(in, i, n);
            std::memcpy(p, in + i, j - i);
            p += j - i;
            if (j == n)
                break;
            p = room(p, 6 + (n - j - 1) + 1);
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
        return p;
    }

private:
    std::string &out_;
    char *base_;
    char *limit_; // the end of the room exposed in out_
    char *start_;

    // The first byte from i on that needs an escape, or n. The last bytes are read in one
    // block that ends at n and overlaps bytes already found plain, rather than one by one.
    static std::size_t nextEscape(const unsigned char *in, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
        const auto stopsAt = [&](std::size_t at) {
            return bytescan::escapeMask(
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at)));
        };
        for (; i + 16 <= n; i += 16)
            if (const unsigned mask = stopsAt(i))
                return i + static_cast<std::size_t>(std::countr_zero(mask));
        if (i < n && n >= 16) {
            const unsigned mask = stopsAt(n - 16) >> (i - (n - 16));
            return mask ? i + static_cast<std::size_t>(std::countr_zero(mask)) : n;
        }
#endif
        if constexpr (std::endian::native == std::endian::little) {
            if (n - i >= 8) {
                for (; i + 8 <= n; i += 8)
                    if (const auto flags = bytescan::escapeBytes(bytescan::load8(in + i)))
                        return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
                if (i == n)
                    return n;
                // No escape before i, so no false flag can reach the bytes from i on.
                const auto flags =
                    bytescan::escapeBytes(bytescan::load8(in + n - 8)) >> (8 * (i - (n - 8)));
                return flags ? i + static_cast<std::size_t>(std::countr_zero(flags)) / 8 : n;
            }
        }
        return bytescan::nextEscape(in, i, n);
    }

    // Where `n` more bytes can be written from p on.
    char *room(char *p, std::size_t n) {
        if (static_cast<std::size_t>(limit_ - p) < n)
            p = grow(p, n);
        return p;
    }

    char *grow(char *p, std::size_t n) {
        // The string is cut back to what has been written before it grows, so that only
        // written bytes are ever copied; the exposed room is written before it is read.
        const auto used = static_cast<std::size_t>(p - base_);
        out_.resize(used);
        const std::size_t wanted = std::max({used + n, out_.capacity() * 2, std::size_t{256}});
        out_.resize_and_overwrite(wanted, [](char *, std::size_t size) { return size; });
        base_ = out_.data();
        limit_ = base_ + out_.size();
        return base_ + used;
    }

    char *literal(char *p, const char *text, std::size_t n) {
        p = room(p, n);
        std::memcpy(p, text, n);
        return p + n;
    }
};

void JSONValue::appendEscapedString(std::string &out, std::string_view text) {
    JSONWriter writer(out);
    writer.finish(writer.string(text, writer.start()));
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
    JSONWriter writer(out);
    writer.finish(writer.value(*this, writer.start()));
}

namespace {

// Room kept on each thread for printing; null once the thread is shutting down.
thread_local std::string *currentRoom = nullptr;
thread_local bool roomGone = false;

struct RoomOwner {
    std::string room;
    ~RoomOwner() {
        currentRoom = nullptr;
        roomGone = true;
    }
};

std::string *threadRoom() {
    if (currentRoom || roomGone)
        return currentRoom;
    thread_local RoomOwner owner;
    currentRoom = &owner.room;
    return currentRoom;
}

} // namespace

std::string JSONValue::canonical() const {
    // Printed into room kept on the thread, then copied once into a string of its exact
    // size: a long text then costs no string growing through every size on the way.
    std::string *room = threadRoom();
    if (!room) {
        std::string out;
        appendCanonical(out);
        return out;
    }
    room->clear();
    appendCanonical(*room);
    std::string out(*room);
    // The room stays for texts up to the size the reader's arena keeps room for as well: a
    // limit below a 20 MB text made each such print grow its room afresh.
    if (room->capacity() > 64 * 1024 * 1024)
        std::string().swap(*room);
    return out;
}

} // namespace tarnwick
