// Redaction of JSON values member by member: strings as text, values under secret-named
// keys, the value after a secret option in an argument vector, and JSON text inside strings.

#include "TarnwickProtocol/Redaction/NamedSecrets.h"
#include "TarnwickProtocol/Redaction/SecretRedaction.h"
#include "TarnwickProtocol/Redaction/SecretRedactionDetail.h"

#include "TarnwickProtocol/Core/UnicodeText.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnwick {

namespace {

using redaction::patterns;

constexpr std::string_view kOmitted = "[omitted: nested too deeply]";

JSONValue walk(const JSONValue &value, int depth);

JSONValue masked(const JSONValue &v) {
    switch (v.kind()) {
    case JSONValue::Kind::boolean:
    case JSONValue::Kind::null:
        return v;
    case JSONValue::Kind::string: {
        const auto &s = *v.stringValue();
        if (s.empty() || s == SecretRedactor::marker || s == SecretRedactor::privateKeyMarker ||
            patterns().variableReference.matches(s))
            return v;
        return JSONValue(SecretRedactor::marker);
    }
    default:
        return JSONValue(SecretRedactor::marker);
    }
}

// An object with each member's value masked, its names kept.
JSONValue maskedMembers(const JSONObject &object) {
    JSONObject out;
    for (const auto &[key, member] : object)
        out.set(SecretRedactor::redact(key), masked(member));
    return JSONValue(std::move(out));
}

// A string that names a secret, as the name of a pair names its value.
bool isNamingString(const JSONValue &v) {
    const auto *s = v.stringValue();
    return s && s->size() <= 128 && redaction::namesSecretMember(*s);
}

// What a pair's value may be: a number, or a string that is no name of a secret and no label
// (it holds no blank).
bool isPairValue(const JSONValue &v) {
    if (v.kind() == JSONValue::Kind::integer || v.kind() == JSONValue::Kind::floating)
        return true;
    const auto *s = v.stringValue();
    return s && !s->empty() && s->find(' ') == std::string::npos &&
           !(s->size() <= 128 && SecretRedactor::isSecretKeyName(*s)) &&
           !patterns().variableReference.matches(*s);
}

// A member whose name names a secret, or a set of them ("secrets", "passwords").
bool namesSecret(std::string_view key) {
    return redaction::namesSecretMember(key) || redaction::namesSecretCollection(key);
}

// The string with the ranges replaced by the marker.
std::string withMarkers(std::string_view s, const std::vector<redaction::Range> &ranges) {
    return redaction::replacing(s, ranges, SecretRedactor::marker);
}

std::string redactString(const std::string &s, int depth) {
    if (depth < 32) {
        std::size_t i = 0;
        const auto cs = text::scalars(s);
        while (i < cs.size() && text::isWhitespaceOrNewline(cs[i]))
            ++i;
        if (i < cs.size() && (cs[i] == '{' || cs[i] == '[')) {
            if (auto parsed = JSONValue::parse(s)) {
                auto w = walk(*parsed, depth + 1);
                if (!(w == *parsed))
                    return SecretRedactor::redact(w.canonical());
            }
        }
    }
    return SecretRedactor::redact(s);
}

JSONValue walk(const JSONValue &value, int depth) {
    switch (value.kind()) {
    case JSONValue::Kind::boolean:
    case JSONValue::Kind::integer:
    case JSONValue::Kind::floating:
    case JSONValue::Kind::null:
        return value;
    case JSONValue::Kind::string:
        if (depth > 32)
            return JSONValue(kOmitted);
        return JSONValue(redactString(*value.stringValue(), depth));
    case JSONValue::Kind::array: {
        if (depth > 31)
            return JSONValue(kOmitted);
        const auto &elements = *value.arrayValue();
        JSONArray out;
        out.reserve(elements.size());
        // The elements read as the words of a command line, for the credentials that options
        // and operands give there.
        std::vector<std::vector<redaction::Range>> credentials;
        if (elements.size() >= 2) {
            std::vector<std::string_view> words;
            words.reserve(elements.size());
            for (const auto &element : elements) {
                const auto *s = element.stringValue();
                words.push_back(s ? std::string_view(*s) : std::string_view());
            }
            credentials = redaction::argumentCredentials(words);
        }
        // A pair of a name and its value (["password", "S"]).
        const bool pair =
            elements.size() == 2 && isNamingString(elements[0]) && isPairValue(elements[1]);
        bool afterSecretOption = false;
        for (std::size_t index = 0; index < elements.size(); ++index) {
            const auto &element = elements[index];
            const auto *s = element.stringValue();
            if ((afterSecretOption && !(s && redaction::startsWithCharacters(*s, "-"))) ||
                (pair && index == 1))
                out.push_back(masked(element));
            else if (s && !credentials.empty() && !credentials[index].empty())
                out.push_back(walk(JSONValue(withMarkers(*s, credentials[index])), depth + 1));
            else
                out.push_back(walk(element, depth + 1));
            afterSecretOption = s && redaction::startsWithCharacters(*s, "--") &&
                                s->find('=') == s->npos &&
                                SecretRedactor::isSecretKeyName(std::string_view(*s).substr(2));
        }
        return JSONValue(std::move(out));
    }
    case JSONValue::Kind::object: {
        if (depth > 31)
            return JSONValue(kOmitted);
        const auto &object = *value.objectValue();
        // A name/value pair ({"Name": "ApiKey", "Value": ...}), its member names in any case.
        // A field described as one for a password ({"type": "password", "value": ...}) too.
        bool namedSecret = false;
        for (const auto &[key, member] : object) {
            const auto lower = text::lowercased(key);
            const auto *s = member.stringValue();
            if (s && ((redaction::isNameMember(lower) && redaction::namesSecretMember(*s)) ||
                      (lower == "type" && text::lowercased(*s) == "password"))) {
                namedSecret = true;
                break;
            }
        }
        // A Kubernetes Secret: every member of its data, whatever its name.
        const auto *kind = object.find("kind");
        const bool kubernetesSecret =
            kind && kind->stringValue() && *kind->stringValue() == "Secret";
        // Two members of which one names a secret and the other holds it, whatever the
        // members are called ({"key": "password", "val": "S"}).
        std::optional<std::string> pairValue;
        if (object.size() == 2) {
            const auto &first = *object.begin();
            const auto &second = *std::next(object.begin());
            for (const auto *m : {&first, &second}) {
                const auto *other = m == &first ? &second : &first;
                const auto key = text::lowercased(m->first);
                const auto otherKey = text::lowercased(other->first);
                if (isNamingString(m->second) && !redaction::isFieldDescriptor(key) &&
                    !SecretRedactor::isSecretKeyName(m->first) &&
                    !redaction::isFieldDescriptor(otherKey) && !redaction::isNameMember(otherKey) &&
                    isPairValue(other->second))
                    pairValue = other->first;
            }
        }
        // A JSON Web Key: its private members, whatever their names say.
        const auto *type = object.find("kty");
        const bool webKey =
            type && type->stringValue() && redaction::isJWKType(*type->stringValue());
        // The members under their redacted keys, a key that is taken already numbered. Each
        // redacted key remembers the number it reached, so that many keys that redact alike
        // cost no more than as many different ones.
        std::vector<JSONObject::Member> members;
        members.reserve(object.size());
        std::unordered_set<std::string> taken;
        std::unordered_map<std::string, int> numbered;
        const auto normal = [](const std::string &key) {
            return text::quicklyNFC(key) ? key : text::nfc(key);
        };
        for (const auto &[key, member] : object) {
            auto rk = SecretRedactor::redact(key);
            const bool secret = namesSecret(key) || namesSecret(rk) ||
                                (namedSecret && redaction::isValueMember(text::lowercased(key))) ||
                                (webKey && redaction::isPrivateJWKMember(key)) ||
                                (pairValue && *pairValue == key);
            const bool data =
                kubernetesSecret && (key == "data" || key == "stringData") && member.objectValue();
            auto redacted = secret ? masked(member)
                            : data ? maskedMembers(*member.objectValue())
                                   : walk(member, depth + 1);
            std::string slot = rk;
            if (taken.contains(normal(slot))) {
                int &suffix = numbered.try_emplace(rk, 2).first->second;
                do
                    slot = rk + " #" + std::to_string(suffix++);
                while (taken.contains(normal(slot)));
            }
            taken.insert(normal(slot));
            members.emplace_back(std::move(slot), std::move(redacted));
        }
        // Stored in key order, each member is added at the end.
        std::sort(members.begin(), members.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        JSONObject out;
        for (auto &[key, member] : members)
            out.set(std::move(key), std::move(member));
        return JSONValue(std::move(out));
    }
    }
    return value;
}

} // namespace

JSONValue SecretRedactor::redactJSON(const JSONValue &value) {
    return walk(value, 0);
}

} // namespace tarnwick
