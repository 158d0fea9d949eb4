// The value itself: objects with their keys unique under canonical equivalence, the typed
// accessors and structural equality. The reader is JSONParser.cpp, the printer JSONPrinter.cpp.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>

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

} // namespace tarnwick
