#pragma once

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// String-keyed members of a JSON object. Keys are unique under canonical equivalence (the
// composed and decomposed form of one character name the same member); a key keeps the form
// it was first stored with. Iteration is in the canonical key order (UTF-8 bytes).
class JSONObject {
public:
    using Member = std::pair<std::string, JSONValue>;
    using const_iterator = std::vector<Member>::const_iterator;

    JSONObject() = default;
    JSONObject(std::initializer_list<Member> members);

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
    std::size_t lowerBound(std::string_view key) const;
    std::vector<Member> members_; // sorted by key bytes
    bool hasNonASCIIKey_ = false;
};

using JSONArray = std::vector<JSONValue>;

class JSONValue {
public:
    enum class Kind { null, boolean, integer, floating, string, array, object };

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(std::nullopt_t) {}
    JSONValue(bool b) : storage_(b) {}
    JSONValue(int i) : storage_(static_cast<std::int64_t>(i)) {}
    JSONValue(long i) : storage_(static_cast<std::int64_t>(i)) {}
    JSONValue(long long i) : storage_(static_cast<std::int64_t>(i)) {}
    JSONValue(unsigned i) : storage_(static_cast<std::int64_t>(i)) {}
    JSONValue(double d) : storage_(d) {}
    JSONValue(const char *s) : storage_(std::string(s)) {}
    JSONValue(std::string s) : storage_(std::move(s)) {}
    JSONValue(std::string_view s) : storage_(std::string(s)) {}
    JSONValue(JSONArray a) : storage_(std::move(a)) {}
    JSONValue(JSONObject o) : storage_(std::move(o)) {}
    // Deliberately not constructible from other pointers (a stray pointer would become bool).
    template <typename T> JSONValue(T *) = delete;

    static JSONValue array(std::initializer_list<JSONValue> items = {}) { return JSONArray(items); }
    static JSONValue object(std::initializer_list<JSONObject::Member> members = {}) {
        return JSONObject(members);
    }

    static std::expected<JSONValue, JSONParseError> parse(std::string_view text);
    // The byte-string form: refuses input that is not well-formed UTF-8.
    static std::expected<JSONValue, JSONParseError> parseBytes(std::string_view bytes);

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // Member lookup: the member stored under the key of an object, nothing otherwise.
    const JSONValue *operator[](std::string_view key) const;
    std::optional<JSONValue> member(std::string_view key) const;

    const JSONObject *objectValue() const { return std::get_if<JSONObject>(&storage_); }
    JSONObject *objectValue() { return std::get_if<JSONObject>(&storage_); }
    const JSONArray *arrayValue() const { return std::get_if<JSONArray>(&storage_); }
    JSONArray *arrayValue() { return std::get_if<JSONArray>(&storage_); }
    const std::string *stringValue() const { return std::get_if<std::string>(&storage_); }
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
    std::variant<std::monostate, bool, std::int64_t, double, std::string, JSONArray, JSONObject>
        storage_;
};

inline std::size_t JSONObject::size() const {
    return members_.size();
}
inline bool JSONObject::empty() const {
    return members_.empty();
}
inline JSONObject::const_iterator JSONObject::begin() const {
    return members_.begin();
}
inline JSONObject::const_iterator JSONObject::end() const {
    return members_.end();
}

} // namespace tarnwick
