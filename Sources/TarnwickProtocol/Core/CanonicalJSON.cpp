#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <unordered_map>

namespace tarnwick {

// ---------------------------------------------------------------------------------------------
// JSONObject

namespace {
bool keyIsASCII(std::string_view k) {
    return text::isASCII(k);
}
} // namespace

JSONObject::JSONObject(std::initializer_list<Member> members) {
    for (const auto &m : members)
        set(m.first, m.second);
}

std::size_t JSONObject::lowerBound(std::string_view key) const {
    auto it = std::lower_bound(members_.begin(), members_.end(), key,
                               [](const Member &m, std::string_view k) { return m.first < k; });
    return static_cast<std::size_t>(it - members_.begin());
}

const JSONValue *JSONObject::find(std::string_view key) const {
    const auto i = lowerBound(key);
    if (i < members_.size() && members_[i].first == key)
        return &members_[i].second;
    if (!hasNonASCIIKey_ || keyIsASCII(key))
        return nullptr;
    const auto wanted = text::nfc(key);
    for (const auto &m : members_)
        if (!keyIsASCII(m.first) && text::nfc(m.first) == wanted)
            return &m.second;
    return nullptr;
}

JSONValue *JSONObject::find(std::string_view key) {
    return const_cast<JSONValue *>(static_cast<const JSONObject *>(this)->find(key));
}

void JSONObject::set(std::string key, JSONValue value) {
    if (auto *existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    if (!keyIsASCII(key))
        hasNonASCIIKey_ = true;
    const auto i = lowerBound(key);
    members_.insert(members_.begin() + static_cast<std::ptrdiff_t>(i),
                    Member(std::move(key), std::move(value)));
}

bool JSONObject::erase(std::string_view key) {
    const auto *found = find(key);
    if (!found)
        return false;
    for (auto it = members_.begin(); it != members_.end(); ++it) {
        if (&it->second == found) {
            members_.erase(it);
            return true;
        }
    }
    return false;
}

JSONValue &JSONObject::operator[](std::string_view key) {
    if (auto *existing = find(key))
        return *existing;
    set(std::string(key), JSONValue());
    return *find(key);
}

std::vector<std::string> JSONObject::keys() const {
    std::vector<std::string> out;
    out.reserve(members_.size());
    for (const auto &m : members_)
        out.push_back(m.first);
    return out;
}

bool JSONObject::operator==(const JSONObject &other) const {
    if (members_.size() != other.members_.size())
        return false;
    if (!hasNonASCIIKey_ && !other.hasNonASCIIKey_) {
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (members_[i].first != other.members_[i].first)
                return false;
            if (!(members_[i].second == other.members_[i].second))
                return false;
        }
        return true;
    }
    for (const auto &m : members_) {
        const auto *theirs = other.find(m.first);
        if (!theirs || !(m.second == *theirs))
            return false;
    }
    return true;
}

JSONObject JSONObject::fromDocumentOrder(std::vector<Member> &&members) {
    JSONObject object;
    bool ascii = true;
    for (const auto &m : members)
        if (!keyIsASCII(m.first)) {
            ascii = false;
            break;
        }
    if (ascii) {
        const auto less = [](const Member &a, const Member &b) { return a.first < b.first; };
        if (!std::is_sorted(members.begin(), members.end(), less)) {
            // Stable, so that document order stays among equal keys and the last one wins.
            // Objects are mostly small: an insertion sort spares stable_sort's buffer.
            if (members.size() <= 24) {
                for (std::size_t i = 1; i < members.size(); ++i) {
                    if (!less(members[i], members[i - 1]))
                        continue;
                    Member moving = std::move(members[i]);
                    std::size_t j = i;
                    do {
                        members[j] = std::move(members[j - 1]);
                        --j;
                    } while (j > 0 && less(moving, members[j - 1]));
                    members[j] = std::move(moving);
                }
            } else {
                std::stable_sort(members.begin(), members.end(), less);
            }
        }
        std::size_t kept = 0;
        for (std::size_t r = 0; r < members.size(); ++r) {
            if (kept > 0 && members[kept - 1].first == members[r].first) {
                members[kept - 1].second = std::move(members[r].second);
            } else {
                if (kept != r)
                    members[kept] = std::move(members[r]);
                ++kept;
            }
        }
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
        object.members_ = std::move(members);
        return object;
    }
    for (auto &m : members)
        object.set(std::move(m.first), std::move(m.second));
    return object;
}

// ---------------------------------------------------------------------------------------------
// JSONValue accessors and equality

const JSONValue *JSONValue::operator[](std::string_view key) const {
    const auto *o = objectValue();
    return o ? o->find(key) : nullptr;
}

std::optional<JSONValue> JSONValue::member(std::string_view key) const {
    if (const auto *v = (*this)[key])
        return *v;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
    if (const auto *b = std::get_if<bool>(&storage_))
        return *b;
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::intValue() const {
    if (const auto *i = std::get_if<std::int64_t>(&storage_))
        return *i;
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const {
    if (const auto *d = std::get_if<double>(&storage_))
        return *d;
    if (const auto *i = std::get_if<std::int64_t>(&storage_))
        return static_cast<double>(*i);
    return std::nullopt;
}

bool JSONValue::operator==(const JSONValue &other) const {
    if (storage_.index() != other.storage_.index())
        return false;
    switch (kind()) {
    case Kind::null:
        return true;
    case Kind::boolean:
        return std::get<bool>(storage_) == std::get<bool>(other.storage_);
    case Kind::integer:
        return std::get<std::int64_t>(storage_) == std::get<std::int64_t>(other.storage_);
    case Kind::floating:
        return std::get<double>(storage_) == std::get<double>(other.storage_);
    case Kind::string:
        return text::canonicallyEqual(std::get<std::string>(storage_),
                                      std::get<std::string>(other.storage_));
    case Kind::array:
        return std::get<JSONArray>(storage_) == std::get<JSONArray>(other.storage_);
    case Kind::object:
        return std::get<JSONObject>(storage_) == std::get<JSONObject>(other.storage_);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Printer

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

// ---------------------------------------------------------------------------------------------
// Parser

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
            std::vector<JSONObject::Member> members;
            members.reserve(count);
            for (std::size_t k = mark; k < top; ++k)
                members.push_back(std::move(members_[k]));
            members_.truncate(mark);
            object = JSONObject::fromDocumentOrder(std::move(members));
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
