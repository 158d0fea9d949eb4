// The canonical printer: one text for every value, with no whitespace, keys in the order of
// their UTF-8 bytes, a fixed number text and minimal escapes.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tarnwick {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendInt(std::string &out, std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

} // namespace

void JSONValue::appendEscapedString(std::string &out, std::string_view s) {
    out.push_back('"');
    const char *p = s.data();
    const char *end = p + s.size();
    const char *run = p;
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        out.append(run, p);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case 0x08:
            out.append("\\b");
            break;
        case 0x09:
            out.append("\\t");
            break;
        case 0x0A:
            out.append("\\n");
            break;
        case 0x0C:
            out.append("\\f");
            break;
        case 0x0D:
            out.append("\\r");
            break;
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
        ++p;
        run = p;
    }
    out.append(run, end);
    out.push_back('"');
}

std::string JSONValue::escapedString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    appendEscapedString(out, text);
    return out;
}

std::string JSONValue::numberText(double x) {
    if (std::isnan(x) || std::isinf(x))
        return "null";
    constexpr double two63 = 9223372036854775808.0;
    if (x == std::trunc(x) && x >= -two63 && x < two63) {
        std::string out;
        appendInt(out, static_cast<std::int64_t>(x));
        return out;
    }
    // Shortest round-trip digits, in scientific form: d[.ddd]e[+-]X.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
    bool negative = false;
    if (!sci.empty() && sci.front() == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    const auto ePos = sci.find('e');
    std::string_view mantissa = sci.substr(0, ePos);
    int exponent = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    std::string digits;
    digits.reserve(mantissa.size());
    for (char c : mantissa)
        if (c != '.')
            digits.push_back(c);

    std::string out;
    if (negative)
        out.push_back('-');
    const bool large = std::fabs(x) >= two63;
    if (!large && exponent >= -4) {
        const int intDigits = exponent + 1; // digits before the point
        if (intDigits <= 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-intDigits), '0');
            out.append(digits);
        } else if (static_cast<std::size_t>(intDigits) >= digits.size()) {
            // Integral values were handled above; kept for completeness.
            out.append(digits);
            out.append(static_cast<std::size_t>(intDigits) - digits.size(), '0');
        } else {
            out.append(digits, 0, static_cast<std::size_t>(intDigits));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(intDigits));
        }
        return out;
    }
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        out.push_back('0');
    appendInt(out, magnitude);
    return out;
}

void JSONValue::appendCanonical(std::string &out) const {
    switch (kind()) {
    case Kind::null:
        out.append("null");
        break;
    case Kind::boolean:
        out.append(std::get<bool>(storage_) ? "true" : "false");
        break;
    case Kind::integer:
        appendInt(out, std::get<std::int64_t>(storage_));
        break;
    case Kind::floating:
        out.append(numberText(std::get<double>(storage_)));
        break;
    case Kind::string:
        appendEscapedString(out, std::get<std::string>(storage_));
        break;
    case Kind::array: {
        out.push_back('[');
        bool first = true;
        for (const auto &v : std::get<JSONArray>(storage_)) {
            if (!first)
                out.push_back(',');
            first = false;
            v.appendCanonical(out);
        }
        out.push_back(']');
        break;
    }
    case Kind::object: {
        // Members are kept in key-byte order, which is the canonical order.
        out.push_back('{');
        bool first = true;
        for (const auto &[k, v] : std::get<JSONObject>(storage_)) {
            if (!first)
                out.push_back(',');
            first = false;
            appendEscapedString(out, k);
            out.push_back(':');
            v.appendCanonical(out);
        }
        out.push_back('}');
        break;
    }
    }
}

std::string JSONValue::canonical() const {
    std::string out;
    appendCanonical(out);
    return out;
}

} // namespace tarnwick
