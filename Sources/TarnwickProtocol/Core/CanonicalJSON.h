#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick {

class JSONValue;

struct JSONParseError {
    std::string reason;
    std::string description() const { return "JSON parse error: " + reason; }
    bool operator==(const JSONParseError &) const = default;
};

// What the reader does with an object that names one key twice (or two equivalent keys):
// keep the last value, as JSON readers usually do, or refuse the document, where the text is
// signed or shown and a second member could say something the first did not.
enum class JSONKeyRepeats { lastWins, refused };

class JSONArena;

namespace detail {

void retainArena(JSONArena *arena) noexcept;
void releaseArena(JSONArena *arena) noexcept;

// The elements of an array or the members of an object, contiguous: on the heap, or, for a
// container the reader built, in the arena of its document. Only the top container of a
// document holds a reference to the arena; the ones inside it borrow, since they cannot
// outlive it, until one is moved out of the tree, which takes a reference of its own. A
// container that grows moves its elements to the heap, so arena room never grows.
template <typename T> class JSONElements {
public:
    JSONElements() noexcept = default;
    JSONElements(const JSONElements &other); // always onto the heap
    JSONElements(JSONElements &&other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_), arena_(other.arena_) {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
        other.arena_ = 0;
        holdArena();
    }
    JSONElements &operator=(const JSONElements &other);
    JSONElements &operator=(JSONElements &&other) noexcept;
    ~JSONElements() { reset(); }

    T *data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }

    void reserve(std::size_t n);
    void clear() noexcept;
    void popBack() noexcept;
    void eraseRange(std::size_t first, std::size_t last) noexcept;
    template <typename... Args> T &emplaceBack(Args &&...args);
    template <typename... Args> T &emplaceAt(std::size_t at, Args &&...args);

    // For the reader: `count` elements already constructed at `data`, in the arena; with
    // `owning`, a reference to the arena that the storage now holds.
    void adopt(JSONArena *arena, T *data, std::size_t count, bool owning) noexcept;

private:
    static constexpr std::uintptr_t kOwning = 1; // arenas are aligned, so the low bit is free

    T *data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
    std::uintptr_t arena_ = 0; // the arena of data_, with kOwning when a reference is held

    JSONArena *arena() const noexcept { return reinterpret_cast<JSONArena *>(arena_ & ~kOwning); }
    // Takes a reference when the elements lie in an arena and none is held.
    void holdArena() noexcept {
        if (arena_ != 0 && (arena_ & kOwning) == 0) {
            retainArena(arena());
            arena_ |= kOwning;
        }
    }
    void reset() noexcept; // destroys the elements and gives the room back
    std::size_t grownCapacity() const;
    static T *allocate(std::size_t n);
    // Moves the elements into `fresh` (room for `capacity`) and gives the old room back.
    void relocate(T *fresh, std::size_t capacity) noexcept;
};

} // namespace detail

// String-keyed members of a JSON object. Keys are unique under canonical equivalence (the
// composed and decomposed form of one character name the same member); a key keeps the form
// it was first stored with. Iteration is in the canonical key order (UTF-8 bytes).
class JSONObject {
public:
    using Member = std::pair<std::string, JSONValue>;
    using const_iterator = const Member *;

    JSONObject() = default;
    JSONObject(std::initializer_list<Member> members);
    JSONObject(const JSONObject &other);
    JSONObject(JSONObject &&other) noexcept = default;
    JSONObject &operator=(const JSONObject &other);
    JSONObject &operator=(JSONObject &&other) noexcept = default;
    ~JSONObject();

    const JSONValue *find(std::string_view key) const;
    JSONValue *find(std::string_view key);
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    // Stores the value under the key, replacing the value of an equivalent key.
    void set(std::string key, JSONValue value);
    bool erase(std::string_view key);
    JSONValue &operator[](std::string_view key);

    std::size_t size() const;
    bool empty() const;
    const_iterator begin() const;
    const_iterator end() const;
    std::vector<std::string> keys() const;

    bool operator==(const JSONObject &other) const;

private:
    friend class JSONParser;
    // A stored key that is not in composed normal form, under the form it normalises to. Most
    // objects have none, so lookups stay a binary search over the members themselves.
    struct Alias {
        std::string normal;
        std::string key;
    };
    std::size_t lowerBound(std::string_view key) const;
    // The position of the member stored under the key or an equivalent one, or size().
    std::size_t indexOf(std::string_view key) const;
    void addAlias(std::string normal, const std::string &key);
    detail::JSONElements<Member> members_;        // sorted by key bytes
    std::unique_ptr<std::vector<Alias>> aliases_; // sorted by normal form; null when empty
};

// The elements of a JSON array, in order: a sequence with the interface of std::vector.
class JSONArray {
public:
    using value_type = JSONValue;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = JSONValue &;
    using const_reference = const JSONValue &;
    using pointer = JSONValue *;
    using const_pointer = const JSONValue *;
    using iterator = JSONValue *;
    using const_iterator = const JSONValue *;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    JSONArray() noexcept = default;
    JSONArray(std::initializer_list<JSONValue> items);
    explicit JSONArray(size_type count);
    JSONArray(size_type count, const JSONValue &value);
    template <typename It>
    requires(!std::is_integral_v<It>) JSONArray(It first, It last);
    JSONArray &operator=(std::initializer_list<JSONValue> items);

    iterator begin() noexcept { return elements_.data(); }
    iterator end() noexcept;
    const_iterator begin() const noexcept { return elements_.data(); }
    const_iterator end() const noexcept;
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    size_type size() const noexcept { return elements_.size(); }
    bool empty() const noexcept { return elements_.size() == 0; }
    size_type capacity() const noexcept { return elements_.capacity(); }
    void reserve(size_type n) { elements_.reserve(n); }
    void shrink_to_fit() {}

    reference operator[](size_type i);
    const_reference operator[](size_type i) const;
    reference at(size_type i);
    const_reference at(size_type i) const;
    reference front() { return *begin(); }
    const_reference front() const { return *begin(); }
    reference back();
    const_reference back() const;
    pointer data() noexcept { return elements_.data(); }
    const_pointer data() const noexcept { return elements_.data(); }

    void clear() noexcept { elements_.clear(); }
    void push_back(const JSONValue &value);
    void push_back(JSONValue &&value);
    template <typename... Args> reference emplace_back(Args &&...args);
    void pop_back() noexcept { elements_.popBack(); }
    void resize(size_type count);
    void resize(size_type count, const JSONValue &value);
    iterator insert(const_iterator at, const JSONValue &value);
    iterator insert(const_iterator at, JSONValue &&value);
    template <typename... Args> iterator emplace(const_iterator at, Args &&...args);
    iterator erase(const_iterator at);
    iterator erase(const_iterator first, const_iterator last);
    void swap(JSONArray &other) noexcept { std::swap(elements_, other.elements_); }

    bool operator==(const JSONArray &other) const;

private:
    friend class JSONParser;
    detail::JSONElements<JSONValue> elements_;
};

class JSONValue {
public:
    enum class Kind { null, boolean, integer, floating, string, array, object };

    JSONValue() noexcept {}
    JSONValue(std::nullptr_t) noexcept {}
    JSONValue(std::nullopt_t) noexcept {}
    JSONValue(bool b) noexcept : kind_(Kind::boolean), bool_(b) {}
    JSONValue(int i) noexcept : kind_(Kind::integer), int_(i) {}
    JSONValue(long i) noexcept : kind_(Kind::integer), int_(i) {}
    JSONValue(long long i) noexcept : kind_(Kind::integer), int_(i) {}
    JSONValue(unsigned i) noexcept : kind_(Kind::integer), int_(i) {}
    JSONValue(double d) noexcept : kind_(Kind::floating), double_(d) {}
    JSONValue(const char *s) : kind_(Kind::string), string_(s) {}
    JSONValue(std::string s) noexcept : kind_(Kind::string), string_(std::move(s)) {}
    JSONValue(std::string_view s) : kind_(Kind::string), string_(s) {}
    JSONValue(JSONArray a) noexcept : kind_(Kind::array), array_(std::move(a)) {}
    JSONValue(JSONObject o) noexcept : kind_(Kind::object), object_(std::move(o)) {}
    // Deliberately not constructible from other pointers (a stray pointer would become bool).
    template <typename T> JSONValue(T *) = delete;

    JSONValue(const JSONValue &other);
    JSONValue(JSONValue &&other) noexcept;
    JSONValue &operator=(const JSONValue &other);
    JSONValue &operator=(JSONValue &&other) noexcept;
    ~JSONValue() {
        // Short strings hold no allocation to give back: they need no call.
        if (kind_ == Kind::string && string_.capacity() < 16)
            string_.~basic_string();
        else if (kind_ >= Kind::string)
            destroy();
    }

    static JSONValue array(std::initializer_list<JSONValue> items = {}) { return JSONArray(items); }
    static JSONValue object(std::initializer_list<JSONObject::Member> members = {}) {
        return JSONObject(members);
    }

    static std::expected<JSONValue, JSONParseError> parse(std::string_view text);
    // The byte-string form: refuses input that is not well-formed UTF-8. With
    // JSONKeyRepeats::refused an object that repeats a key (or an equivalent one) fails with
    // "repeated key at byte " and the offset of the later key.
    static std::expected<JSONValue, JSONParseError>
    parseBytes(std::string_view bytes, JSONKeyRepeats repeats = JSONKeyRepeats::lastWins);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::null; }

    // Member lookup: the member stored under the key of an object, nothing otherwise.
    const JSONValue *operator[](std::string_view key) const;
    std::optional<JSONValue> member(std::string_view key) const;

    const JSONObject *objectValue() const { return kind_ == Kind::object ? &object_ : nullptr; }
    JSONObject *objectValue() { return kind_ == Kind::object ? &object_ : nullptr; }
    const JSONArray *arrayValue() const { return kind_ == Kind::array ? &array_ : nullptr; }
    JSONArray *arrayValue() { return kind_ == Kind::array ? &array_ : nullptr; }
    const std::string *stringValue() const { return kind_ == Kind::string ? &string_ : nullptr; }
    std::optional<bool> boolValue() const;
    std::optional<std::int64_t> intValue() const;
    std::optional<double> doubleValue() const;

    std::string canonical() const;
    std::string canonicalData() const { return canonical(); }
    void appendCanonical(std::string &out) const;

    static std::string numberText(double x);
    static std::string escapedString(std::string_view text);
    static void appendEscapedString(std::string &out, std::string_view text);
    static bool byteOrdered(std::string_view a, std::string_view b) { return a < b; }

    bool operator==(const JSONValue &other) const;

private:
    friend class JSONParser; // builds values in place
    friend class JSONWriter; // prints them
    void destroy() noexcept; // of a string, array or object
    // Takes the kind and value of `other`, copied from an lvalue and moved from an rvalue.
    template <class Source> void construct(Source &&other);

    Kind kind_ = Kind::null;
    union {
        bool bool_;
        std::int64_t int_;
        double double_;
        std::string string_;
        JSONArray array_;
        JSONObject object_;
    };
};

inline std::size_t JSONObject::size() const {
    return members_.size();
}
inline bool JSONObject::empty() const {
    return members_.size() == 0;
}
inline JSONObject::const_iterator JSONObject::begin() const {
    return members_.data();
}
inline JSONObject::const_iterator JSONObject::end() const {
    return members_.data() + members_.size();
}

inline JSONArray::iterator JSONArray::end() noexcept {
    return elements_.data() + elements_.size();
}
inline JSONArray::const_iterator JSONArray::end() const noexcept {
    return elements_.data() + elements_.size();
}
inline JSONArray::reference JSONArray::operator[](size_type i) {
    return elements_.data()[i];
}
inline JSONArray::const_reference JSONArray::operator[](size_type i) const {
    return elements_.data()[i];
}
inline JSONArray::reference JSONArray::back() {
    return *(end() - 1);
}
inline JSONArray::const_reference JSONArray::back() const {
    return *(end() - 1);
}

namespace detail {

template <typename T> template <typename... Args> T &JSONElements<T>::emplaceBack(Args &&...args) {
    if (size_ < capacity_) {
        ::new (static_cast<void *>(data_ + size_)) T(std::forward<Args>(args)...);
        return data_[size_++];
    }
    // The new element is made first: the arguments may refer to the elements that move.
    const std::size_t n = grownCapacity();
    T *fresh = allocate(n);
    try {
        ::new (static_cast<void *>(fresh + size_)) T(std::forward<Args>(args)...);
    } catch (...) {
        ::operator delete(static_cast<void *>(fresh));
        throw;
    }
    relocate(fresh, n);
    return data_[size_++];
}

template <typename T>
template <typename... Args>
T &JSONElements<T>::emplaceAt(std::size_t at, Args &&...args) {
    if (at == size_)
        return emplaceBack(std::forward<Args>(args)...);
    T value(std::forward<Args>(args)...);
    if (size_ == capacity_)
        reserve(grownCapacity());
    ::new (static_cast<void *>(data_ + size_)) T(std::move(data_[size_ - 1]));
    for (std::size_t i = size_ - 1; i > at; --i)
        data_[i] = std::move(data_[i - 1]);
    data_[at] = std::move(value);
    ++size_;
    return data_[at];
}

} // namespace detail

template <typename It>
requires(!std::is_integral_v<It>) JSONArray::JSONArray(It first, It last) {
    if constexpr (std::forward_iterator<It>)
        reserve(static_cast<size_type>(std::distance(first, last)));
    for (; first != last; ++first)
        elements_.emplaceBack(*first);
}

template <typename... Args> JSONArray::reference JSONArray::emplace_back(Args &&...args) {
    return elements_.emplaceBack(std::forward<Args>(args)...);
}

template <typename... Args>
JSONArray::iterator JSONArray::emplace(const_iterator at, Args &&...args) {
    return &elements_.emplaceAt(static_cast<size_type>(at - begin()), std::forward<Args>(args)...);
}

} // namespace tarnwick
