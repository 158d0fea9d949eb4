/*
 * Converts the auth shape and codec enums to and from JSON, where a value is an object whose
 * single key is the case name, such as {"bearer":{}}. Writing looks the name up by the enum's
 * number and wraps it with caseObject; reading checks the shape in caseName, then decode searches
 * the same table. Bad input comes back as an error text.
 */
#include "Overbrow/Assistant/AssistantProvider.h"

#include <array>
#include <string_view>

namespace overbrow {

namespace {

using tarnwick::JSONObject;
using tarnwick::JSONValue;

JSONValue caseObject(std::string_view name) {
    JSONObject object;
    object.set(std::string(name), JSONValue(JSONObject()));
    return JSONValue(std::move(object));
}

// The one key of a case object, or why there is none.
std::expected<std::string, QString> caseName(const JSONValue &value) {
    const JSONObject *object = value.objectValue();
    if (!object)
        return std::unexpected(QStringLiteral("Expected an object."));
    // Checked before begin() is dereferenced, which an empty object would not allow.
    if (object->size() != 1)
        return std::unexpected(QStringLiteral("Invalid number of keys found, expected one."));
    const auto &[name, payload] = *object->begin();
    if (!payload.objectValue())
        return std::unexpected(QStringLiteral("Expected an empty object for ") +
                               QString::fromStdString(name) + u'.');
    return name;
}

// The position of the matching name becomes the enum value: "apiKeyHeader" is found at index 1 and
// yields the enumerator numbered 1. The match is case-sensitive.
template <typename E, std::size_t N>
std::expected<E, QString> decode(const JSONValue &value,
                                 const std::array<std::string_view, N> &names) {
    auto name = caseName(value);
    if (!name)
        return std::unexpected(name.error());
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == *name)
            return static_cast<E>(i);
    return std::unexpected(QStringLiteral("Unknown case ") + QString::fromStdString(*name) + u'.');
}

// Order must follow the enumerators' numeric values, since both directions index by them. A new
// enumerator needs its name here, or toJSON would read past the end.
constexpr std::array<std::string_view, 2> authShapeNames{"bearer", "apiKeyHeader"};
constexpr std::array<std::string_view, 2> codecNames{"openAICompatible", "anthropicMessages"};

} // namespace

JSONValue toJSON(AssistantAuthShape shape) {
    return caseObject(authShapeNames[static_cast<std::size_t>(shape)]);
}

JSONValue toJSON(AssistantCodec codec) {
    return caseObject(codecNames[static_cast<std::size_t>(codec)]);
}

std::expected<AssistantAuthShape, QString> authShapeFromJSON(const JSONValue &value) {
    return decode<AssistantAuthShape>(value, authShapeNames);
}

std::expected<AssistantCodec, QString> codecFromJSON(const JSONValue &value) {
    return decode<AssistantCodec>(value, codecNames);
}

} // namespace overbrow
