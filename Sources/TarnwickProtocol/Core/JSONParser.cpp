// The strict reader: RFC 8259 over UTF-8 in one forward pass, with a nesting limit and failure
// texts that name the byte offset of the fault.
//
// Values are not built as they are read. A scalar or string is noted on a stack as its payload
// or its byte range (in the input, or in a scratch text when it held escapes). A container,
// when it closes, takes its elements from the top of that stack and constructs each one once,
// where it stays: in room of exactly the right size taken from the document's arena. The
// container itself is noted on the stack in turn and constructed in its parent's room. Nothing
// is moved, and a string costs one allocation (none when short).

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "TarnwickProtocol/Core/ByteScan.h"
#include "TarnwickProtocol/Core/JSONArena.h"
#include "TarnwickProtocol/Core/JSONStringPool.h"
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
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

namespace {

// A value that has been read but not yet placed in its container.
struct Pending {
    enum class Kind : std::uint8_t {
        null,
        boolean,
        integer,
        floating,
        inputString,  // bytes [offset, offset + size) of the input
        bufferString, // bytes [offset, offset + size) of the scratch text
        emptyArray,
        emptyObject,
        array,  // `size` elements constructed at `items`, in the arena
        object, // `size` members constructed at `items`, in the arena; `aliases` owned
    };
    Kind kind = Kind::null;
    bool nonASCII = false; // strings: whether any byte is beyond ASCII
    std::size_t size = 0;
    union {
        bool boolean;
        std::int64_t integer;
        double floating;
        std::size_t offset = 0;
        void *items;
    };
    union {
        std::size_t at = 0; // keys: the offset of the opening quotation mark
        void *aliases;      // of an object: its std::vector<JSONObject::Alias>, or null
    };
};

// The stack of values read and not yet placed: Pending is trivially copyable, so the stack
// grows by copying bytes, and a push is a bounds test and a store.
class PendingStack {
public:
    PendingStack() = default;
    PendingStack(const PendingStack &) = delete;
    PendingStack &operator=(const PendingStack &) = delete;
    ~PendingStack() { std::free(data_); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    Pending &operator[](std::size_t i) { return data_[i]; }
    const Pending &operator[](std::size_t i) const { return data_[i]; }
    Pending &back() { return data_[size_ - 1]; }
    void shrinkTo(std::size_t n) { size_ = n; }
    void clear() { size_ = 0; }

    [[gnu::always_inline]] Pending &push(Pending::Kind kind) {
        if (size_ == capacity_)
            grow();
        Pending &p = data_[size_++];
        p.kind = kind;
        p.nonASCII = false;
        return p;
    }

    // Gives the room back when it has grown beyond `keep` elements.
    void trim(std::size_t keep) {
        if (capacity_ > keep) {
            std::free(data_);
            data_ = nullptr;
            capacity_ = 0;
        }
    }

private:
    void grow() {
        const std::size_t wanted = capacity_ ? capacity_ * 2 : 256;
        auto *more = static_cast<Pending *>(std::malloc(wanted * sizeof(Pending)));
        if (!more)
            throw std::bad_alloc();
        if (size_)
            std::memcpy(static_cast<void *>(more), data_, size_ * sizeof(Pending));
        std::free(data_);
        data_ = more;
        capacity_ = wanted;
    }

    Pending *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Copies n bytes with at most four loads and stores, overlapping where n is not a power of
// two: the short keys and values of a document cost no call to the library.
inline void copyBytes(char *to, const char *from, std::size_t n) {
    if (n >= 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + n - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + n - 4, &b, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Fills an empty string with n bytes. The library's constructors and assignments are not
// inlined; this is, and a short text stays in the string's own room.
inline void fillString(std::string &s, const char *from, std::size_t n) {
    s.resize_and_overwrite(n, [from, n](char *to, std::size_t) {
        copyBytes(to, from, n);
        return n;
    });
}

// Keys are mostly a few bytes long: compared inline rather than through a library call.
inline bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    if (a.size() > 16)
        return std::memcmp(a.data(), b.data(), a.size()) == 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// Byte order of two keys, compared inline when short (as keys mostly are).
inline bool lessBytes(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    if (common > 16)
        return a < b;
    for (std::size_t k = 0; k < common; ++k) {
        const auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// A key as the sort of a large object handles it: its first eight bytes as one number whose
// order is their byte order, so that most comparisons touch neither the key nor the stack.
struct SortKey {
    std::uint64_t prefix;
    std::string_view key;
    std::uint32_t position;
};

inline std::uint64_t bytePrefix(std::string_view key) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < 8 && k < key.size(); ++k)
        v |= std::uint64_t{static_cast<unsigned char>(key[k])} << (56 - 8 * k);
    return v;
}

// Orders positions 0 .. count-1 by the bytes of their keys; stable, so that among equal keys
// document order stays. Objects are mostly small, and insertion sort needs no buffer.
template <typename KeyOf>
void sortByKey(std::vector<std::uint32_t> &order, std::size_t count, const KeyOf &keyOf) {
    order.resize(count);
    if (count <= 32) {
        for (std::size_t k = 0; k < count; ++k)
            order[k] = static_cast<std::uint32_t>(k);
        for (std::size_t k = 1; k < count; ++k) {
            const std::uint32_t moving = order[k];
            std::size_t j = k;
            while (j > 0 && lessBytes(keyOf(moving), keyOf(order[j - 1]))) {
                order[j] = order[j - 1];
                --j;
            }
            order[j] = moving;
        }
        return;
    }
    std::vector<SortKey> keys(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::string_view key = keyOf(static_cast<std::uint32_t>(k));
        keys[k] = {bytePrefix(key), key, static_cast<std::uint32_t>(k)};
    }
    // Keys shorter than eight bytes pad with zeros, which sort below any byte, so equal
    // prefixes leave only the bytes after them (or the lengths) to compare.
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return a.key < b.key;
    });
    for (std::size_t k = 0; k < count; ++k)
        order[k] = keys[k].position;
}

struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Room the reader keeps for its next document, on each thread: its stacks and scratch text,
// and the normal forms of keys that needed normalising.
struct Scratch {
    PendingStack pending;
    std::string text;
    std::vector<std::uint32_t> order;
    std::vector<std::uint32_t> kept;
    // Per nesting level, the keys (in document order) of the last object whose members had to
    // be sorted, and the positions kept for it: the objects of one array mostly share their
    // keys in one order, and objects nested in them are met at the level below.
    struct KeyOrder {
        std::string keys;
        std::vector<std::size_t> ends;
        std::vector<std::uint32_t> kept;
    };
    std::vector<KeyOrder> lastOrders;
    struct Choice {
        std::uint32_t key;   // the position of the key whose form is stored
        std::uint32_t value; // the position of the value stored under it
    };
    std::vector<Choice> chosen;
    std::vector<Choice> runs;
    std::vector<std::uint32_t> identity; // 0, 1, 2 ...: the order of a sorted object
    std::vector<std::string_view> normals;
    std::vector<std::string> normalised; // normal forms made for the current object
    std::unordered_map<std::string, std::string, TransparentHash, std::equal_to<>> normalCache;
};

// The thread's scratch, or null once the thread is shutting down (a document read by a
// destructor that runs after the scratch's gets room of its own).
thread_local Scratch *currentScratch = nullptr;
thread_local bool scratchGone = false;

struct ScratchOwner {
    Scratch scratch;
    ~ScratchOwner() {
        currentScratch = nullptr;
        scratchGone = true;
    }
};

Scratch *threadScratch() {
    if (currentScratch || scratchGone)
        return currentScratch;
    thread_local ScratchOwner owner;
    currentScratch = &owner.scratch;
    return currentScratch;
}

constexpr std::size_t kNormalCacheLimit = 4096;

} // namespace

class JSONParser {
public:
    // `strictUTF8` also refuses overlong forms (the byte form of the parser checks every
    // byte of the input this way, so it needs no separate pass).
    JSONParser(std::string_view input, bool strictUTF8, JSONKeyRepeats repeats)
        : p_(reinterpret_cast<const unsigned char *>(input.data())), n_(input.size()),
          strictUTF8_(strictUTF8), refuseRepeats_(repeats == JSONKeyRepeats::refused) {}

    ~JSONParser() {
        // A failed parse leaves containers behind that no parent took.
        for (std::size_t k = pending_.size(); k > 0; --k)
            discard(pending_[k - 1]);
        pending_.clear();
        if (arena_)
            arena_->release();
        // A huge document leaves more room than is worth keeping.
        pending_.trim(65536);
        text_.clear();
        textUsed_ = 0;
        if (order_.capacity() > 4096)
            order_ = {};
        if (kept_.capacity() > 4096)
            kept_ = {};
        if (text_.capacity() > 65536)
            text_ = {};
        s_.normals.clear();
        s_.normalised.clear();
        if (s_.normals.capacity() > 4096) {
            s_.normals = {};
            s_.normalised = {};
        }
    }

    std::expected<JSONValue, JSONParseError> document() {
        if (!parseValue(0))
            return std::unexpected(JSONParseError{std::move(error_)});
        skipWhitespace();
        if (i_ < n_)
            return std::unexpected(
                JSONParseError{"unexpected trailing characters after JSON value"});
        JSONValue v;
        place(pending_.back(), v, true);
        pending_.clear();
        return v;
    }

private:
    const unsigned char *p_;
    std::size_t n_;
    std::size_t i_ = 0;
    bool strictUTF8_;
    bool refuseRepeats_;
    std::string error_;
    std::unique_ptr<Scratch> own_{threadScratch() ? nullptr : new Scratch};
    Scratch &s_ = own_ ? *own_ : *threadScratch();
    PendingStack &pending_ = s_.pending;
    // The scratch text for strings with escapes: its first textUsed_ bytes are written, the
    // rest is room (the string's size is what it has room for), so that unescaping writes
    // bytes without a size check and a terminator each.
    std::string &text_ = s_.text;
    std::size_t textUsed_ = 0;
    std::vector<std::uint32_t> &order_ = s_.order;
    std::vector<std::uint32_t> &kept_ = s_.kept;
    JSONArena *arena_ = nullptr; // made for the first container with elements
    detail::StringPool *pool_ = detail::stringPool();
    using KeyOrder = Scratch::KeyOrder;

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

    // Room for n more bytes of scratch text, at textUsed_.
    char *textRoom(std::size_t n) {
        if (text_.size() - textUsed_ < n) {
            const std::size_t wanted =
                std::max({textUsed_ + n, text_.size() * 2, text_.capacity(), std::size_t{256}});
            // Cut back to what is written first, so that only written bytes are copied.
            text_.resize(textUsed_);
            text_.resize_and_overwrite(wanted, [](char *, std::size_t size) { return size; });
        }
        return text_.data() + textUsed_;
    }

    void appendText(const unsigned char *from, std::size_t n) {
        std::memcpy(textRoom(n), from, n);
        textUsed_ += n;
    }

    void appendScalar(std::uint32_t c) {
        char *o = textRoom(4);
        const char *const start = o;
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        textUsed_ += static_cast<std::size_t>(o - start);
    }

    std::string_view textOf(const Pending &p) const {
        if (p.kind == Pending::Kind::inputString)
            return {reinterpret_cast<const char *>(p_) + p.offset, p.size};
        return {text_.data() + p.offset, p.size};
    }

    // Constructs the value in `into`, which holds null. Only the document's top container
    // holds a reference to the arena (`top`); the containers inside it borrow.
    [[gnu::always_inline]] void place(const Pending &p, JSONValue &into, bool top = false) {
        using K = JSONValue::Kind;
        switch (p.kind) {
        case Pending::Kind::null:
            return;
        case Pending::Kind::boolean:
            into.bool_ = p.boolean;
            into.kind_ = K::boolean;
            return;
        case Pending::Kind::integer:
            into.int_ = p.integer;
            into.kind_ = K::integer;
            return;
        case Pending::Kind::floating:
            into.double_ = p.floating;
            into.kind_ = K::floating;
            return;
        case Pending::Kind::inputString:
        case Pending::Kind::bufferString: {
            const auto text = textOf(p);
            if (text.size() < 16)
                fillString(*::new (&into.string_) std::string(), text.data(), text.size());
            else
                detail::constructString(pool_, &into.string_, text);
            into.kind_ = K::string;
            return;
        }
        case Pending::Kind::emptyArray:
            ::new (&into.array_) JSONArray();
            into.kind_ = K::array;
            return;
        case Pending::Kind::emptyObject:
            ::new (&into.object_) JSONObject();
            into.kind_ = K::object;
            return;
        case Pending::Kind::array:
            ::new (&into.array_) JSONArray();
            into.array_.elements_.adopt(arena_, static_cast<JSONValue *>(p.items), p.size, top);
            into.kind_ = K::array;
            if (top)
                arena_->retainPrivately();
            return;
        case Pending::Kind::object:
            ::new (&into.object_) JSONObject();
            into.object_.members_.adopt(arena_, static_cast<JSONObject::Member *>(p.items), p.size,
                                        top);
            into.object_.aliases_.reset(static_cast<std::vector<JSONObject::Alias> *>(p.aliases));
            into.kind_ = K::object;
            if (top)
                arena_->retainPrivately();
            return;
        }
    }

    // Destroys a container that no parent took (its elements live in the arena).
    void discard(const Pending &p) noexcept {
        if (p.kind == Pending::Kind::array) {
            auto *items = static_cast<JSONValue *>(p.items);
            for (std::size_t k = 0; k < p.size; ++k)
                items[k].~JSONValue();
        } else if (p.kind == Pending::Kind::object) {
            auto *members = static_cast<JSONObject::Member *>(p.items);
            for (std::size_t k = 0; k < p.size; ++k)
                std::destroy_at(members + k);
            delete static_cast<std::vector<JSONObject::Alias> *>(p.aliases);
        }
    }

    void *room(std::size_t bytes) {
        if (!arena_)
            arena_ = JSONArena::create();
        return arena_->allocate(bytes);
    }

    Pending &push(Pending::Kind kind) { return pending_.push(kind); }

    bool parseValue(int depth) {
        if (depth > 127)
            return fail("recursion limit exceeded");
        skipWhitespace();
        if (i_ >= n_)
            return fail("unexpected end of input");
        const auto c = p_[i_];
        switch (c) {
        case '"':
            return parseString(push(Pending::Kind::inputString));
        case '[':
            return parseArray(depth);
        case '{':
            return parseObject(depth);
        case 't':
            if (!expectLiteral("true"))
                return false;
            push(Pending::Kind::boolean).boolean = true;
            return true;
        case 'f':
            if (!expectLiteral("false"))
                return false;
            push(Pending::Kind::boolean).boolean = false;
            return true;
        case 'n':
            if (!expectLiteral("null"))
                return false;
            push(Pending::Kind::null);
            return true;
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return parseNumber(push(Pending::Kind::integer));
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

    // Takes the elements above `mark` off the stack; the container goes on top in their place.
    void finishContainer(std::size_t mark, std::size_t textMark, Pending::Kind kind, void *items,
                         std::size_t count, void *aliases = nullptr) {
        pending_.shrinkTo(mark);
        textUsed_ = textMark;
        auto &p = push(kind);
        p.items = items;
        p.size = count;
        p.aliases = aliases;
    }

    // Constructs the values noted at pending_[from + k * stride] at `items`, in order. Should
    // one fail, those made are destroyed again and the containers among the rest stay noted
    // for the destructor to discard.
    void placeAll(JSONValue *items, std::size_t from, std::size_t count) {
        std::size_t k = 0;
        try {
            for (; k < count; ++k) {
                ::new (static_cast<void *>(items + k)) JSONValue();
                place(pending_[from + k], items[k]);
                pending_[from + k].kind = Pending::Kind::null; // taken
            }
        } catch (...) {
            while (k > 0)
                items[--k].~JSONValue();
            throw;
        }
    }

    bool parseArray(int depth) {
        ++i_;
        skipWhitespace();
        if (i_ >= n_)
            return fail("unexpected end of input");
        if (p_[i_] == ']') {
            ++i_;
            push(Pending::Kind::emptyArray);
            return true;
        }
        const std::size_t mark = pending_.size();
        const std::size_t textMark = textUsed_;
        for (;;) {
            if (!parseValue(depth + 1))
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
        const std::size_t count = pending_.size() - mark;
        auto *items = static_cast<JSONValue *>(room(count * sizeof(JSONValue)));
        placeAll(items, mark, count);
        finishContainer(mark, textMark, Pending::Kind::array, items, count);
        return true;
    }

    bool parseObject(int depth) {
        ++i_;
        skipWhitespace();
        if (i_ >= n_)
            return fail("unexpected end of input");
        if (p_[i_] == '}') {
            ++i_;
            push(Pending::Kind::emptyObject);
            return true;
        }
        const std::size_t mark = pending_.size();
        const std::size_t textMark = textUsed_;
        bool asciiKeys = true;
        for (;;) {
            if (p_[i_] != '"')
                return failAt("expected object key at byte ", i_);
            auto &key = push(Pending::Kind::inputString);
            key.at = i_;
            if (!parseString(key))
                return false;
            asciiKeys = asciiKeys && !pending_.back().nonASCII;
            skipWhitespace();
            if (i_ >= n_ || p_[i_] != ':')
                return failAt("expected ':' at byte ", i_);
            ++i_;
            if (!parseValue(depth + 1))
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
        return buildObject(depth, mark, textMark, asciiKeys);
    }

    std::string_view keyAt(std::size_t mark, std::size_t k) const {
        return textOf(pending_[mark + 2 * k]);
    }

    // The normal form of a key beyond ASCII: the key itself when it is in normal form already
    // (told quickly for most text), else a normal form made once and remembered.
    std::string_view normalOf(std::string_view key) {
        if (text::quicklyNFC(key))
            return key;
        auto &cache = s_.normalCache;
        if (const auto it = cache.find(key); it != cache.end())
            return it->second == key ? key : std::string_view(it->second);
        std::string normal = text::nfc(key);
        if (normal == key) {
            if (cache.size() < kNormalCacheLimit)
                cache.emplace(std::string(key), std::move(normal));
            return key;
        }
        if (cache.size() < kNormalCacheLimit)
            return cache.emplace(std::string(key), std::move(normal)).first->second;
        // Reserved room, so the views already handed out stay valid.
        return s_.normalised.emplace_back(std::move(normal));
    }

    bool repeatedKey(std::size_t mark, std::uint32_t later) {
        return failAt("repeated key at byte ", pending_[mark + 2 * later].at);
    }

    // Builds the object from the key and value pairs above `mark`, in key-byte order. Of keys
    // that are equal, or canonically equivalent, the last value wins under the key's first
    // form (or the object is refused when repeats are).
    bool buildObject(int depth, std::size_t mark, std::size_t textMark, bool asciiKeys) {
        const std::size_t count = (pending_.size() - mark) / 2;
        const auto rawKey = [&](std::uint32_t k) { return keyAt(mark, k); };

        // Normal forms, each made once. With every key in normal form, equivalent keys are
        // equal bytes and the key order is the order of normal forms.
        auto &normals = s_.normals;
        bool allNormal = true;
        if (!asciiKeys) {
            normals.clear();
            s_.normalised.clear();
            s_.normalised.reserve(count);
            for (std::size_t k = 0; k < count; ++k) {
                const auto raw = rawKey(static_cast<std::uint32_t>(k));
                const auto normal = pending_[mark + 2 * k].nonASCII ? normalOf(raw) : raw;
                allNormal = allNormal && normal.data() == raw.data();
                normals.push_back(normal);
            }
        }

        using Member = JSONObject::Member;
        if (allNormal) {
            // Each member takes its key and value from one position.
            const std::uint32_t *order;
            std::size_t kept;
            if (!orderByBytes(depth, mark, count, order, kept))
                return false;
            auto *members = static_cast<Member *>(room(kept * sizeof(Member)));
            std::size_t made = 0;
            try {
                for (; made < kept; ++made)
                    addMember(members + made, mark, order[made], order[made]);
            } catch (...) {
                while (made > 0)
                    std::destroy_at(members + --made);
                throw;
            }
            if (kept < count)
                discardValues(mark, count);
            finishContainer(mark, textMark, Pending::Kind::object, members, kept);
            return true;
        }

        // The members in key-byte order: which key form and which value each one takes.
        auto &chosen = s_.chosen;
        chosen.clear();
        std::unique_ptr<std::vector<JSONObject::Alias>> aliases;
        {
            // Runs of equal normal forms: the first key's form, the last key's value.
            sortByKey(order_, count, [&](std::uint32_t k) { return normals[k]; });
            auto &runs = s_.runs;
            runs.clear();
            std::size_t repeatAt = std::numeric_limits<std::size_t>::max();
            std::uint32_t repeat = 0;
            for (std::size_t r = 0; r < count;) {
                std::size_t e = r + 1;
                while (e < count && normals[order_[e]] == normals[order_[r]])
                    ++e;
                const auto first = order_[r];
                if (e - r > 1 && pending_[mark + 2 * order_[r + 1]].at < repeatAt) {
                    repeatAt = pending_[mark + 2 * order_[r + 1]].at;
                    repeat = order_[r + 1];
                }
                runs.push_back({first, order_[e - 1]});
                if (normals[first] != rawKey(first)) {
                    if (!aliases)
                        aliases = std::make_unique<std::vector<JSONObject::Alias>>();
                    aliases->push_back({std::string(normals[first]), std::string(rawKey(first))});
                }
                r = e;
            }
            if (refuseRepeats_ && repeatAt != std::numeric_limits<std::size_t>::max())
                return repeatedKey(mark, repeat);
            // Stored in the order of the keys' own bytes.
            sortByKey(kept_, runs.size(), [&](std::uint32_t k) { return rawKey(runs[k].key); });
            for (const auto k : kept_)
                chosen.push_back(runs[k]);
        }

        auto *members = static_cast<Member *>(room(chosen.size() * sizeof(Member)));
        std::size_t made = 0;
        try {
            for (; made < chosen.size(); ++made)
                addMember(members + made, mark, chosen[made].key, chosen[made].value);
        } catch (...) {
            while (made > 0)
                std::destroy_at(members + --made);
            throw;
        }
        if (chosen.size() < count)
            discardValues(mark, count);
        finishContainer(mark, textMark, Pending::Kind::object, members, chosen.size(),
                        aliases.release());
        return true;
    }

    // Constructs at `at` the member with the key at position `key` and the value at `value`.
    void addMember(JSONObject::Member *at, std::size_t mark, std::uint32_t key,
                   std::uint32_t value) {
        const auto k = keyAt(mark, key);
        auto *m = ::new (static_cast<void *>(at)) JSONObject::Member();
        fillString(m->first, k.data(), k.size());
        auto &v = pending_[mark + 2 * value + 1];
        place(v, m->second);
        v.kind = Pending::Kind::null; // taken
    }

    // The values that a later equal key replaced.
    void discardValues(std::size_t mark, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            discard(pending_[mark + 2 * k + 1]);
    }

    // Fills kept_ with the positions to keep in key-byte order, the last of equal keys; the
    // keys are compared as bytes.
    bool orderByBytes(int depth, std::size_t mark, std::size_t count, const std::uint32_t *&order,
                      std::size_t &kept) {
        const auto rawKey = [&](std::uint32_t k) { return keyAt(mark, k); };
        bool ordered = true;
        for (std::size_t k = 1; k < count && ordered; ++k)
            ordered = lessBytes(rawKey(static_cast<std::uint32_t>(k - 1)),
                                rawKey(static_cast<std::uint32_t>(k)));
        if (ordered) {
            // Already canonical, as text our own printer wrote is.
            auto &identity = s_.identity;
            while (identity.size() < count)
                identity.push_back(static_cast<std::uint32_t>(identity.size()));
            order = identity.data();
            kept = count;
            return true;
        }
        // Sorting a few keys costs less than checking them against the last object's.
        KeyOrder *last = count > kFewKeys ? lastOrderAt(depth) : nullptr;
        if (last && sameKeys(*last, mark, count)) {
            order = last->kept.data();
            kept = last->kept.size();
            return true;
        }
        sortByKey(order_, count, rawKey);
        kept_.clear();
        std::size_t repeatAt = std::numeric_limits<std::size_t>::max();
        std::uint32_t repeat = 0;
        for (std::size_t r = 0; r < count;) {
            std::size_t e = r + 1;
            while (e < count && sameBytes(rawKey(order_[e]), rawKey(order_[r])))
                ++e;
            if (e - r > 1 && pending_[mark + 2 * order_[r + 1]].at < repeatAt) {
                repeatAt = pending_[mark + 2 * order_[r + 1]].at;
                repeat = order_[r + 1];
            }
            kept_.push_back(order_[e - 1]);
            r = e;
        }
        order = kept_.data();
        kept = kept_.size();
        if (repeatAt != std::numeric_limits<std::size_t>::max()) {
            if (refuseRepeats_)
                return repeatedKey(mark, repeat);
            return true; // an object with repeats is no model for the next one
        }
        if (last && count <= 32)
            remember(*last, mark, count);
        return true;
    }

    static constexpr int kOrderLevels = 16;
    static constexpr std::size_t kFewKeys = 4;

    KeyOrder *lastOrderAt(int depth) {
        if (depth >= kOrderLevels)
            return nullptr;
        auto &orders = s_.lastOrders;
        if (orders.size() <= static_cast<std::size_t>(depth))
            orders.resize(static_cast<std::size_t>(depth) + 1);
        return &orders[static_cast<std::size_t>(depth)];
    }

    bool sameKeys(const KeyOrder &last, std::size_t mark, std::size_t count) const {
        if (last.ends.size() != count)
            return false;
        std::size_t start = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::string_view key(last.keys.data() + start, last.ends[k] - start);
            if (!sameBytes(key, keyAt(mark, k)))
                return false;
            start = last.ends[k];
        }
        return true;
    }

    void remember(KeyOrder &last, std::size_t mark, std::size_t count) {
        last.keys.clear();
        last.ends.clear();
        for (std::size_t k = 0; k < count; ++k) {
            last.keys.append(keyAt(mark, k));
            last.ends.push_back(last.keys.size());
        }
        last.kept = kept_;
    }

    // The UTF-8 sequence of `len` bytes at i is well-formed (no overlong form, no surrogate,
    // nothing above U+10FFFF), by the ranges of its first two bytes.
    bool wellFormedSequence(std::size_t i, std::size_t len) const {
        const unsigned char b0 = p_[i], b1 = p_[i + 1];
        if (len == 2)
            return b0 >= 0xC2 && (b1 & 0xC0) == 0x80;
        if (len == 3) {
            const unsigned char low = b0 == 0xE0 ? 0xA0 : 0x80, high = b0 == 0xED ? 0x9F : 0xBF;
            return b1 >= low && b1 <= high && (p_[i + 2] & 0xC0) == 0x80;
        }
        if (b0 < 0xF0 || b0 > 0xF4)
            return false;
        const unsigned char low = b0 == 0xF0 ? 0x90 : 0x80, high = b0 == 0xF4 ? 0x8F : 0xBF;
        return b1 >= low && b1 <= high && (p_[i + 2] & 0xC0) == 0x80 && (p_[i + 3] & 0xC0) == 0x80;
    }

    // The text form's check: the pattern of each byte and the range of the scalar, with
    // overlong forms let through.
    bool decodableSequence(std::size_t i, std::size_t len) const {
        const auto b0 = p_[i];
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
            const auto b = p_[i + k];
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        return !(cp >= 0xD800 && cp <= 0xDFFF) && cp <= 0x10FFFF;
    }

    // Checks bytes [i, end) one sequence at a time, a sequence that starts before `end` whole,
    // wherever it ends; with `report`, the first fault becomes the reader's failure.
    bool checkSequences(std::size_t i, std::size_t end, bool report) {
        const unsigned char *const p = p_;
        while (i < end) {
            if (p[i] < 0x80) {
                if (i + 8 <= end && (bytescan::load8(p + i) & bytescan::kHighs) == 0)
                    i += 8;
                else
                    ++i;
                continue;
            }
            const auto c = p[i];
            const std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            const char *fault = nullptr;
            if (i + len > n_)
                fault = "truncated UTF-8 sequence in string";
            else if (!(strictUTF8_ ? wellFormedSequence(i, len) : decodableSequence(i, len)))
                fault = "invalid UTF-8 sequence in string";
            if (fault) {
                if (report) {
                    i_ = i;
                    fail(fault);
                }
                return false;
            }
            i += len;
        }
        return !report || fail("invalid UTF-8 sequence in string");
    }

#if defined(__SSE2__)
    // What a block of sixteen bytes leaves for the next one to check: the positions (bits 0
    // to 2 of the next block) that must hold continuation bytes, and those that must hold the
    // second byte of a sequence whose lead byte limits its range.
    struct UTF8Carry {
        unsigned expected = 0;
        unsigned fromA0 = 0;  // after E0: A0-BF, else the form is overlong
        unsigned below9F = 0; // after ED: 80-9F, else a surrogate
        unsigned from90 = 0;  // after F0: 90-BF, else the form is overlong
        unsigned below8F = 0; // after F4: 80-8F, else beyond U+10FFFF
        bool pending() const { return (expected | fromA0 | below9F | from90 | below8F) != 0; }
    };

    // Checks the UTF-8 of the block's bytes marked in `valid` (bit j for byte j), all at once:
    // each byte is classed by comparisons, and the continuation bytes must lie exactly where
    // the lead bytes before them call for one. With `last`, no sequence may run past them.
    bool blockWellFormed(__m128i x, unsigned high, unsigned valid, bool last,
                         UTF8Carry &carry) const {
        const __m128i s = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));
        // Bytes from 0x80 up compare as 0 to 127 once their top bit is flipped; ASCII as
        // negative, so no mask below holds an ASCII byte.
        const auto above = [&](int v) {
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpgt_epi8(s, _mm_set1_epi8(static_cast<char>(v)))));
        };
        const auto equal = [&](int v) {
            return static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(v)))));
        };
        const unsigned from90 = above(0x0F), fromA0 = above(0x1F), fromC0 = above(0x3F),
                       fromC2 = above(0x41), fromE0 = above(0x5F), fromF0 = above(0x6F),
                       fromF5 = above(0x74);
        // Lead bytes count only within the run; what lies beyond it is not string text.
        const unsigned cont = high & ~fromC0;
        const unsigned lead2 = (strictUTF8_ ? fromC2 : fromC0) & ~fromE0 & valid;
        const unsigned lead3 = fromE0 & ~fromF0 & valid;
        const unsigned lead4 = fromF0 & ~fromF5 & valid;
        const unsigned bad = fromF5 | (strictUTF8_ ? fromC0 & ~fromC2 : 0u);
        const unsigned expected = carry.expected | lead2 << 1 | lead3 << 1 | lead3 << 2 |
                                  lead4 << 1 | lead4 << 2 | lead4 << 3;
        const unsigned needA0 = carry.fromA0 | (strictUTF8_ ? (equal(0xE0) & valid) << 1 : 0u);
        const unsigned need9F = carry.below9F | (equal(0xED) & valid) << 1;
        const unsigned need90 = carry.from90 | (strictUTF8_ ? (equal(0xF0) & valid) << 1 : 0u);
        const unsigned need8F = carry.below8F | (equal(0xF4) & valid) << 1;
        const unsigned outOfRange = (needA0 & cont & ~fromA0) | (need9F & cont & fromA0) |
                                    (need90 & cont & ~from90) | (need8F & cont & from90);
        if (((bad | (cont ^ expected) | outOfRange) & valid) != 0)
            return false;
        if (last)
            return (expected & ~valid) == 0;
        carry = {expected >> 16, needA0 >> 16, need9F >> 16, need90 >> 16, need8F >> 16};
        return true;
    }
#endif

#if !defined(__SSE2__)
    // The end of the plain run of string text from i: the next quotation mark, backslash or
    // control character, or n. `complete` tells whether its bytes beyond ASCII are all
    // well-formed sequences.
    std::size_t scanRun(std::size_t i, bool &nonASCII, bool &complete) {
        std::uint64_t high = 0;
        const std::size_t start = i;
        i = bytescan::nextEscape(p_, i, n_, high);
        nonASCII = nonASCII || high != 0;
        complete = high == 0 || checkSequences(start, i, false);
        return i;
    }
#endif

    // Reads the string at the quotation mark into `out`: its range in the input when it
    // holds no escape, else its unescaped text appended to the scratch text.
    bool parseString(Pending &out) {
        const unsigned char *const p = p_;
        const std::size_t n = n_;
        std::size_t i = i_ + 1;
        const std::size_t first = i;
        std::size_t start = i; // the start of the run since the last escape
        std::size_t bufferStart = 0;
        bool escaped = false;
        bool nonASCII = false;
        for (;;) {
            // The run up to the next quotation mark, backslash or control character, with
            // its bytes beyond ASCII checked on the way: the scan stops for nothing else.
#if defined(__SSE2__)
            // Sixteen bytes at a time; the UTF-8 check runs only for blocks that hold a byte
            // beyond ASCII (up to the end of the run) or continue a sequence.
            UTF8Carry carry;
            for (;;) {
                __m128i x;
                if (i + 16 <= n) {
                    x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                } else {
                    // The last bytes of the input, padded with NUL, which stops the run where
                    // the input ends.
                    alignas(16) unsigned char tail[16] = {};
                    std::memcpy(tail, p + i, n - i);
                    x = _mm_load_si128(reinterpret_cast<const __m128i *>(tail));
                }
                const auto stopMask = bytescan::escapeMask(x);
                const auto high = static_cast<unsigned>(_mm_movemask_epi8(x));
                const unsigned k =
                    stopMask ? static_cast<unsigned>(std::countr_zero(stopMask)) : 16;
                const unsigned valid = (1u << k) - 1;
                if ((high & valid) != 0 || carry.pending()) {
                    nonASCII = nonASCII || (high & valid) != 0;
                    if (!blockWellFormed(x, high, valid, stopMask != 0, carry))
                        return checkSequences(start, std::min(i + k, n), true);
                }
                if (stopMask) {
                    i = std::min(i + k, n);
                    break;
                }
                i += 16;
            }
#else
            bool complete;
            i = scanRun(i, nonASCII, complete);
            if (!complete)
                return checkSequences(start, i, true);
#endif
            if (i >= n) {
                i_ = i;
                return fail("unterminated string");
            }
            const auto c = p[i];
            if (c == '"') {
                if (!escaped) {
                    out.offset = first;
                    out.size = i - first;
                } else {
                    appendText(p + start, i - start);
                    out.kind = Pending::Kind::bufferString;
                    out.offset = bufferStart;
                    out.size = textUsed_ - bufferStart;
                }
                out.nonASCII = nonASCII;
                i_ = i + 1;
                return true;
            }
            if (c != '\\') {
                i_ = i;
                return failAt("raw control character in string at byte ", i);
            }
            if (!escaped) {
                escaped = true;
                bufferStart = textUsed_;
            }
            appendText(p + start, i - start);
            i_ = i + 1;
            if (!parseEscape(nonASCII))
                return false;
            i = start = i_;
        }
    }

    bool parseEscape(bool &nonASCII) {
        if (i_ >= n_)
            return fail("unterminated escape");
        const auto c = p_[i_++];
        char simple;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            simple = static_cast<char>(c);
            break;
        case 'b':
            simple = '\b';
            break;
        case 'f':
            simple = '\f';
            break;
        case 'n':
            simple = '\n';
            break;
        case 'r':
            simple = '\r';
            break;
        case 't':
            simple = '\t';
            break;
        case 'u':
            return parseUnicodeEscape(nonASCII);
        default:
            return fail("invalid escape character");
        }
        *textRoom(1) = simple;
        ++textUsed_;
        return true;
    }

    bool parseUnicodeEscape(bool &nonASCII) {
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
            nonASCII = true;
            appendScalar(0x10000 + (v - 0xD800) * 0x400 + (w - 0xDC00));
            return true;
        }
        if (v >= 0xDC00 && v <= 0xDFFF)
            return fail("lone trailing surrogate in \\u escape");
        if (v >= 0x80)
            nonASCII = true;
        appendScalar(v);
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

    static bool isDigit(unsigned char c) {
        return c >= '0' && c <= '9';
    }

    // The number that eight decimal digits at p spell, when all eight are digits. The digits
    // are paired, the pairs paired and those paired again, each step one multiplication of
    // the whole word, in which no lane overflows into the next.
    static bool eightDigits(const unsigned char *p, std::uint64_t &value) {
        if constexpr (std::endian::native != std::endian::little)
            return false;
        std::uint64_t v = bytescan::load8(p);
        constexpr std::uint64_t highs = 0xF0F0F0F0F0F0F0F0ULL, zeros = 0x3030303030303030ULL;
        if ((v & highs) != zeros || ((v + 0x0606060606060606ULL) & highs) != zeros)
            return false;
        v -= zeros;                                        // byte k: digit k, the first lowest
        v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;   // 16-bit lanes: two digits
        v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL; // 32-bit lanes: four digits
        value = (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
        return true;
    }

    bool parseNumber(Pending &out) {
        // Locals, since the compiler must otherwise assume that the input bytes may alias
        // the parser's position.
        const unsigned char *const p = p_;
        const std::size_t n = n_;
        const std::size_t start = i_;
        std::size_t i = start;
        bool negative = false;
        if (p[i] == '-') {
            negative = true;
            ++i;
        }
        if (i >= n)
            return fail("truncated number");
        if (!isDigit(p[i])) {
            i_ = i;
            return failAt("invalid number at byte ", i);
        }
        // Integer part, accumulated as we go for the common case: nineteen digits always
        // fit, and only the ones after them need the overflow test. Runs of eight digits are
        // taken at once.
        std::uint64_t magnitude = 0;
        bool overflow = false;
        if (p[i] == '0') {
            ++i;
        } else {
            const std::size_t safeEnd = std::min(n, i + 19);
            for (int run = 0; run < 2 && i + 8 <= safeEnd; ++run) {
                std::uint64_t eight;
                if (!eightDigits(p + i, eight))
                    break;
                magnitude = magnitude * 100000000 + eight;
                i += 8;
            }
            while (i < safeEnd && isDigit(p[i]))
                magnitude = magnitude * 10 + (p[i++] - '0');
            while (i < n && isDigit(p[i])) {
                overflow = overflow || __builtin_mul_overflow(magnitude, 10u, &magnitude) ||
                           __builtin_add_overflow(magnitude, p[i] - '0', &magnitude);
                ++i;
            }
        }
        bool integral = true;
        if (i < n && p[i] == '.') {
            integral = false;
            ++i;
            if (i >= n || !isDigit(p[i])) {
                i_ = i;
                return fail("digit expected after decimal point");
            }
            while (i < n && isDigit(p[i]))
                ++i;
        }
        if (i < n && (p[i] == 'e' || p[i] == 'E')) {
            integral = false;
            ++i;
            if (i < n && (p[i] == '+' || p[i] == '-'))
                ++i;
            if (i >= n || !isDigit(p[i])) {
                i_ = i;
                return fail("digit expected in exponent");
            }
            while (i < n && isDigit(p[i]))
                ++i;
        }
        i_ = i;
        if (integral && !overflow) {
            constexpr std::uint64_t limit = 9223372036854775808ull;
            if (!negative && magnitude < limit) {
                out.integer = static_cast<std::int64_t>(magnitude);
                return true;
            }
            if (negative && magnitude <= limit) {
                out.integer = static_cast<std::int64_t>(0ull - magnitude);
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
        out.kind = Pending::Kind::floating;
        out.floating = d;
        return true;
    }
};

std::expected<JSONValue, JSONParseError> JSONValue::parse(std::string_view text) {
    return JSONParser(text, false, JSONKeyRepeats::lastWins).document();
}

std::expected<JSONValue, JSONParseError> JSONValue::parseBytes(std::string_view bytes,
                                                               JSONKeyRepeats repeats) {
    // A document that parses strictly is well-formed UTF-8 throughout (outside strings only
    // ASCII is accepted), so the whole input needs checking only when parsing fails, to
    // report ill-formed UTF-8 ahead of any other fault.
    auto result = JSONParser(bytes, true, repeats).document();
    if (!result && !text::isValidUTF8(bytes))
        return std::unexpected(JSONParseError{"input is not valid UTF-8"});
    return result;
}

} // namespace tarnwick
