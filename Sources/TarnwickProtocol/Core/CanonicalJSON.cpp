// The value itself: objects with their keys unique under canonical equivalence, the typed
// accessors and structural equality. The reader is JSONParser.cpp, the printer JSONPrinter.cpp.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "TarnwickProtocol/Core/JSONStringPool.h"
#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace tarnwick {

// ---------------------------------------------------------------------------------------------
// Element storage

namespace detail {

// Here size_ is also the loop counter, so it counts the elements built so far. If a copy throws,
// reset() destroys just those and frees the room, which the destructor would not do for a
// constructor that fails.
template <typename T> JSONElements<T>::JSONElements(const JSONElements &other) {
    if (other.size_ == 0)
        return;
    data_ = allocate(other.size_);
    capacity_ = other.size_;
    try {
        for (; size_ < other.size_; ++size_)
            ::new (static_cast<void *>(data_ + size_)) T(other.data_[size_]);
    } catch (...) {
        reset();
        throw;
    }
}

template <typename T> JSONElements<T> &JSONElements<T>::operator=(const JSONElements &other) {
    if (this != &other) {
        // Copying comes first, so a copy that throws leaves the old elements in place.
        JSONElements copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source must not live among this container's own elements, since reset() destroys them before
// it is read. JSONValue's move assignment keeps to this by moving the source out first.
template <typename T> JSONElements<T> &JSONElements<T>::operator=(JSONElements &&other) noexcept {
    if (this != &other) {
        reset();
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        arena_ = other.arena_;
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
        other.arena_ = 0;
        // A borrowed run gains a reference of its own here. One that already held a reference has
        // passed it over in arena_, so the count stays the same.
        holdArena();
    }
    return *this;
}

// The room has three cases: a held arena reference is released, a borrowed arena run is left
// alone, and heap room is deleted. Elements go first because they may lie in the arena being
// released.
template <typename T> void JSONElements<T>::reset() noexcept {
    clear();
    if (arena_ & kOwning)
        releaseArena(arena());
    else if (arena_ == 0 && data_)
        ::operator delete(static_cast<void *>(data_));
    data_ = nullptr;
    capacity_ = 0;
    arena_ = 0;
}

template <typename T> void JSONElements<T>::clear() noexcept {
    for (std::size_t i = size_; i > 0; --i)
        data_[i - 1].~T();
    size_ = 0;
}

// The container must not be empty: size_ is unsigned and would wrap around.
template <typename T> void JSONElements<T>::popBack() noexcept {
    data_[--size_].~T();
}

// The tail moves down over the gap and the leftover slots are destroyed. Erasing [1, 3) of 5
// elements moves 3 and 4 to 1 and 2, keeps 3, then destroys slots 4 and 3. Capacity stays, and
// last must not exceed size_.
template <typename T>
void JSONElements<T>::eraseRange(std::size_t first, std::size_t last) noexcept {
    if (first >= last)
        return;
    std::move(data_ + last, data_ + size_, data_ + first);
    const std::size_t kept = size_ - (last - first);
    for (std::size_t i = size_; i > kept; --i)
        data_[i - 1].~T();
    size_ = static_cast<std::uint32_t>(kept);
}

// Room grows to exactly n, with no doubling, and moves to the heap even if the elements were in an
// arena.
template <typename T> void JSONElements<T>::reserve(std::size_t n) {
    if (n <= capacity_)
        return;
    if (n > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("JSON container too large");
    relocate(allocate(n), n);
}

// Capacity goes 0, 4, 8, 16 and so on. The doubling is done in std::size_t so that it cannot wrap
// at 32 bits: from 3,000,000,000 it is cut to 4,294,967,295, the most the fields can hold.
template <typename T> std::size_t JSONElements<T>::grownCapacity() const {
    constexpr std::size_t largest = std::numeric_limits<std::uint32_t>::max();
    if (size_ == largest)
        throw std::length_error("JSON container too large");
    return std::min(largest, std::max<std::size_t>(4, std::size_t{capacity_} * 2));
}

template <typename T> T *JSONElements<T>::allocate(std::size_t n) {
    return static_cast<T *>(::operator new(n * sizeof(T)));
}

// Fills only the first size_ slots of fresh, so emplaceBack can already have built its new element
// just after them. Being noexcept, it relies on element moves that do not throw.
template <typename T> void JSONElements<T>::relocate(T *fresh, std::size_t capacity) noexcept {
    for (std::size_t i = 0; i < size_; ++i) {
        ::new (static_cast<void *>(fresh + i)) T(std::move(data_[i]));
        data_[i].~T();
    }
    // The old room goes only after every move: nested containers that borrowed from the arena took
    // their own references while moving, so it outlives this release.
    if (arena_ & kOwning)
        releaseArena(arena());
    else if (arena_ == 0 && data_)
        ::operator delete(static_cast<void *>(data_));
    data_ = fresh;
    capacity_ = static_cast<std::uint32_t>(capacity);
    arena_ = 0;
}

// The fields are overwritten without a reset, so the storage must be empty before the call.
// Capacity equals the count, which makes the next append move everything to the heap.
template <typename T>
void JSONElements<T>::adopt(JSONArena *arena, T *data, std::size_t count, bool owning) noexcept {
    data_ = data;
    size_ = capacity_ = static_cast<std::uint32_t>(count);
    arena_ = reinterpret_cast<std::uintptr_t>(arena) | (owning ? kOwning : 0);
}

// The members defined above are compiled for these two element types only; another type would need
// its own line here to link.
template class JSONElements<JSONValue>;
template class JSONElements<JSONObject::Member>;

} // namespace detail

// ---------------------------------------------------------------------------------------------
// JSONArray

JSONArray::JSONArray(std::initializer_list<JSONValue> items) {
    reserve(items.size());
    for (const auto &item : items)
        elements_.emplaceBack(item);
}

JSONArray::JSONArray(size_type count) {
    reserve(count);
    for (size_type i = 0; i < count; ++i)
        elements_.emplaceBack();
}

JSONArray::JSONArray(size_type count, const JSONValue &value) {
    reserve(count);
    for (size_type i = 0; i < count; ++i)
        elements_.emplaceBack(value);
}

JSONArray &JSONArray::operator=(std::initializer_list<JSONValue> items) {
    JSONArray fresh(items);
    swap(fresh);
    return *this;
}

JSONArray::reference JSONArray::at(size_type i) {
    if (i >= size())
        throw std::out_of_range("JSONArray::at");
    return (*this)[i];
}

JSONArray::const_reference JSONArray::at(size_type i) const {
    if (i >= size())
        throw std::out_of_range("JSONArray::at");
    return (*this)[i];
}

// The value may be an element of this array: emplaceBack builds the new element before it moves
// the old ones.
void JSONArray::push_back(const JSONValue &value) {
    elements_.emplaceBack(value);
}

void JSONArray::push_back(JSONValue &&value) {
    elements_.emplaceBack(std::move(value));
}

// Added elements are null. Since reserve() takes the exact count, growing a full array by one
// through resize() moves all its elements each time, unlike push_back.
void JSONArray::resize(size_type count) {
    if (count < size()) {
        elements_.eraseRange(count, size());
        return;
    }
    reserve(count);
    while (size() < count)
        elements_.emplaceBack();
}

void JSONArray::resize(size_type count, const JSONValue &value) {
    if (count < size()) {
        elements_.eraseRange(count, size());
        return;
    }
    const JSONValue copy(value); // the value may be an element that moves
    reserve(count);
    while (size() < count)
        elements_.emplaceBack(copy);
}

// The position is turned into an index before anything moves, and the result points into the room
// in use afterwards. Older iterators may dangle once the array has grown.
JSONArray::iterator JSONArray::insert(const_iterator at, const JSONValue &value) {
    return &elements_.emplaceAt(static_cast<size_type>(at - begin()), value);
}

JSONArray::iterator JSONArray::insert(const_iterator at, JSONValue &&value) {
    return &elements_.emplaceAt(static_cast<size_type>(at - begin()), std::move(value));
}

// The iterator must point at an element; end() is not allowed.
JSONArray::iterator JSONArray::erase(const_iterator at) {
    return erase(at, at + 1);
}

JSONArray::iterator JSONArray::erase(const_iterator first, const_iterator last) {
    const auto from = static_cast<size_type>(first - begin());
    elements_.eraseRange(from, static_cast<size_type>(last - begin()));
    return begin() + from;
}

bool JSONArray::operator==(const JSONArray &other) const {
    if (size() != other.size())
        return false;
    for (size_type i = 0; i < size(); ++i)
        if (!((*this)[i] == other[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// JSONObject

JSONObject::JSONObject(std::initializer_list<Member> members) {
    // Going through set() makes a later duplicate win: a=1 followed by a=2 leaves one member with
    // the value 2.
    for (const auto &m : members)
        set(m.first, m.second);
}

JSONObject::JSONObject(const JSONObject &other)
    : members_(other.members_),
      aliases_(other.aliases_ ? std::make_unique<std::vector<Alias>>(*other.aliases_) : nullptr) {}

JSONObject &JSONObject::operator=(const JSONObject &other) {
    if (this != &other)
        *this = JSONObject(other);
    return *this;
}

JSONObject::~JSONObject() = default;

// Gives the first member whose key is not less than this one, or size(). That is also where set()
// inserts a new key to keep the order.
std::size_t JSONObject::lowerBound(std::string_view key) const {
    auto it = std::lower_bound(begin(), end(), key,
                               [](const Member &m, std::string_view k) { return m.first < k; });
    return static_cast<std::size_t>(it - begin());
}

namespace {

// The composed normal form of a key, or nothing when the key is in that form already.
std::optional<std::string> normalFormIfDifferent(std::string_view key) {
    // A false answer here does not prove that the key differs, so the full form is still computed
    // and compared.
    if (text::quicklyNFC(key))
        return std::nullopt;
    auto normal = text::nfc(key);
    if (normal == key)
        return std::nullopt;
    return normal;
}

} // namespace

// Tries the exact bytes, then the normal form, then the aliases. With é stored decomposed (65 CC
// 81), a search for the composed C3 A9 fails on bytes, matches an alias's normal form and is
// looked up again under 65 CC 81.
std::size_t JSONObject::indexOf(std::string_view key) const {
    const auto at = [this](std::string_view k) {
        const auto i = lowerBound(k);
        return i < members_.size() && members_.data()[i].first == k ? i : members_.size();
    };
    if (const auto i = at(key); i < members_.size())
        return i;
    // The shortcut holds only without aliases: a stored Kelvin sign (U+212A) normalises to plain
    // K, so a search for the ASCII key K must go on to them.
    if (!aliases_ && text::isASCII(key))
        return members_.size(); // an ASCII key has no other form among keys in normal form
    // Stored keys in normal form are found under the key's own normal form; the others
    // through their aliases.
    const auto normal = normalFormIfDifferent(key);
    const std::string_view wanted = normal ? std::string_view(*normal) : key;
    if (normal)
        if (const auto i = at(wanted); i < members_.size())
            return i;
    if (!aliases_)
        return members_.size();
    const auto it =
        std::lower_bound(aliases_->begin(), aliases_->end(), wanted,
                         [](const Alias &a, std::string_view k) { return a.normal < k; });
    if (it == aliases_->end() || it->normal != wanted)
        return members_.size();
    // Aliases hold key bytes and not positions, since positions shift with each insertion or
    // removal.
    return at(it->key);
}

const JSONValue *JSONObject::find(std::string_view key) const {
    const auto i = indexOf(key);
    return i < members_.size() ? &members_.data()[i].second : nullptr;
}

JSONValue *JSONObject::find(std::string_view key) {
    const auto i = indexOf(key);
    return i < members_.size() ? &members_.data()[i].second : nullptr;
}

void JSONObject::addAlias(std::string normal, const std::string &key) {
    if (!aliases_)
        aliases_ = std::make_unique<std::vector<Alias>>();
    const auto it =
        std::lower_bound(aliases_->begin(), aliases_->end(), normal,
                         [](const Alias &a, const std::string &k) { return a.normal < k; });
    aliases_->insert(it, Alias{std::move(normal), key});
}

void JSONObject::set(std::string key, JSONValue value) {
    // Only the value is replaced; the key keeps its first stored form, so the order and the
    // aliases stay right.
    if (auto *existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    // This must be worked out before the key is moved into the member.
    auto normal = normalFormIfDifferent(key);
    // std::move is only a cast and emplaceAt takes references, so lowerBound still sees the whole
    // key whichever argument is evaluated first.
    const auto &stored =
        members_.emplaceAt(lowerBound(key), std::move(key), std::move(value)).first;
    if (normal)
        addAlias(std::move(*normal), stored);
}

bool JSONObject::erase(std::string_view key) {
    const auto i = indexOf(key);
    if (i == members_.size())
        return false;
    // Aliases go before the member, because stored refers to a string that eraseRange overwrites
    // or destroys. An emptied list returns to null, which lets lookups and comparison take their
    // short paths again.
    if (aliases_) {
        const auto &stored = members_.data()[i].first;
        std::erase_if(*aliases_, [&](const Alias &a) { return a.key == stored; });
        if (aliases_->empty())
            aliases_.reset();
    }
    members_.eraseRange(i, i + 1);
    return true;
}

// A missing key is added with a null value, so even reading through this can change the object.
// Adding another member may invalidate the reference.
JSONValue &JSONObject::operator[](std::string_view key) {
    if (auto *existing = find(key))
        return *existing;
    set(std::string(key), JSONValue());
    return *find(key);
}

std::vector<std::string> JSONObject::keys() const {
    std::vector<std::string> out;
    out.reserve(members_.size());
    for (const auto &m : *this)
        out.push_back(m.first);
    return out;
}

bool JSONObject::operator==(const JSONObject &other) const {
    if (members_.size() != other.members_.size())
        return false;
    if (!aliases_ && !other.aliases_) {
        // Every key is in normal form on both sides, so equivalent keys are equal bytes and
        // both member lists are in the same order.
        const Member *mine = members_.data();
        const Member *theirs = other.members_.data();
        for (std::size_t i = 0; i < members_.size(); ++i) {
            if (mine[i].first != theirs[i].first)
                return false;
            if (!(mine[i].second == theirs[i].second))
                return false;
        }
        return true;
    }
    // With aliases the two orders can differ: decomposed é (65 CC 81) sorts before z (7A),
    // composed é (C3 A9) after it. Looking up one side is enough, as sizes match and no two keys
    // on a side are equivalent.
    for (const auto &m : *this) {
        const auto *theirs = other.find(m.first);
        if (!theirs || !(m.second == *theirs))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// JSONValue: storage, accessors and equality

void JSONValue::destroy() noexcept {
    switch (kind_) {
    case Kind::string:
        // The inline destructor skips this call for strings of smaller capacity, but move
        // assignment does not, so the limit is tested here too.
        if (string_.capacity() >= 16)
            detail::recycleString(detail::stringPool(), string_);
        string_.~basic_string();
        break;
    case Kind::array:
        array_.~JSONArray();
        break;
    case Kind::object:
        object_.~JSONObject();
        break;
    default:
        break;
    }
}

// The target must hold no string, array or object, since nothing is destroyed first. A source
// moved from keeps its kind: a moved array is still an array, now empty.
template <class Source> void JSONValue::construct(Source &&other) {
    switch (other.kind_) {
    case Kind::null:
        break;
    case Kind::boolean:
        bool_ = other.bool_;
        break;
    case Kind::integer:
        int_ = other.int_;
        break;
    case Kind::floating:
        double_ = other.double_;
        break;
    case Kind::string:
        ::new (&string_) std::string(std::forward<Source>(other).string_);
        break;
    case Kind::array:
        ::new (&array_) JSONArray(std::forward<Source>(other).array_);
        break;
    case Kind::object:
        ::new (&object_) JSONObject(std::forward<Source>(other).object_);
        break;
    }
    kind_ = other.kind_;
}

JSONValue::JSONValue(const JSONValue &other) {
    construct(other);
}

JSONValue::JSONValue(JSONValue &&other) noexcept {
    construct(std::move(other));
}

JSONValue &JSONValue::operator=(const JSONValue &other) {
    if (this != &other) {
        // Copied first: the other value may live inside this one.
        JSONValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

JSONValue &JSONValue::operator=(JSONValue &&other) noexcept {
    if (this != &other) {
        // Moved out first: the other value may live inside this one.
        JSONValue moved(std::move(other));
        // This relies on string, array and object being the last enumerators of Kind; the kinds
        // before them own nothing.
        if (kind_ >= Kind::string)
            destroy();
        kind_ = Kind::null;
        construct(std::move(moved));
    }
    return *this;
}

const JSONValue *JSONValue::operator[](std::string_view key) const {
    const auto *o = objectValue();
    return o ? o->find(key) : nullptr;
}

// Returns a copy. A member holding JSON null gives a null value, while a missing key or a value
// that is not an object gives nothing.
std::optional<JSONValue> JSONValue::member(std::string_view key) const {
    if (const auto *v = (*this)[key])
        return *v;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const {
    if (kind_ == Kind::boolean)
        return bool_;
    return std::nullopt;
}

// A floating value is never converted, so 3.0 gives nothing here.
std::optional<std::int64_t> JSONValue::intValue() const {
    if (kind_ == Kind::integer)
        return int_;
    return std::nullopt;
}

std::optional<double> JSONValue::doubleValue() const {
    if (kind_ == Kind::floating)
        return double_;
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
    if (kind_ == Kind::integer)
        return static_cast<double>(int_);
    return std::nullopt;
}

// Kinds must match first, so integer 1 and floating 1.0 are unequal. Floating values follow the
// usual rules: 0.0 equals -0.0, and NaN does not equal itself.
bool JSONValue::operator==(const JSONValue &other) const {
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case Kind::null:
        return true;
    case Kind::boolean:
        return bool_ == other.bool_;
    case Kind::integer:
        return int_ == other.int_;
    case Kind::floating:
        return double_ == other.double_;
    case Kind::string:
        return text::canonicallyEqual(string_, other.string_);
    case Kind::array:
        return array_ == other.array_;
    case Kind::object:
        return object_ == other.object_;
    }
    return false;
}

} // namespace tarnwick
