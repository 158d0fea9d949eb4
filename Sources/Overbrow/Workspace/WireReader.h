/*
 * Pulls typed members out of a parsed JSON object for decoders that read field after field and
 * check for failure once. The accessors look members up through present(), and a breach sets the
 * shared failed_ flag, which nothing here clears again. Reading goes on after a breach with empty,
 * false or null results, so a caller has to consult ok() before it uses what it read.
 */
#pragma once

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace overbrow {

// Reads the members of one wire object under the strict rules: a required member must be
// present, not null and of its type; an optional one may be missing or null but never of
// another type. The first breach marks the whole object as unreadable.
class WireReader {
public:
    // Only a pointer into the value is kept, so the value must outlive the reader. Anything but an
    // object leaves that pointer null and the reader failed from the start.
    explicit WireReader(const tarnwick::JSONValue &value) : object_(value.objectValue()) {
        if (!object_)
            failed_ = true;
    }

    bool ok() const { return !failed_; }
    // Lets a decoder mark a breach of its own that the type checks here can't express.
    void fail() { failed_ = true; }

    // The member when present and not null.
    const tarnwick::JSONValue *present(std::string_view key) const {
        // Returning null here lets the optional accessors report a plain absence; the failure
        // itself was already recorded by the constructor.
        if (!object_)
            return nullptr;
        const tarnwick::JSONValue *v = object_->find(key);
        return (v && !v->isNull()) ? v : nullptr;
    }

    const tarnwick::JSONValue *requiredValue(std::string_view key) {
        const tarnwick::JSONValue *v = present(key);
        if (!v)
            failed_ = true;
        return v;
    }

    // The empty string returned on a breach looks the same as a genuine one: "" passes, while 7
    // also gives an empty string but sets failed_.
    QString requiredString(std::string_view key) {
        const tarnwick::JSONValue *v = requiredValue(key);
        if (!v)
            return {};
        if (const std::string *s = v->stringValue())
            return QString::fromStdString(*s);
        failed_ = true;
        return {};
    }

    std::optional<QString> optionalString(std::string_view key) {
        const tarnwick::JSONValue *v = present(key);
        if (!v)
            return std::nullopt;
        if (const std::string *s = v->stringValue())
            return QString::fromStdString(*s);
        // The member is there with another type, which is a breach even for an optional one; the
        // absent case returned earlier and left failed_ alone.
        failed_ = true;
        return std::nullopt;
    }

    bool requiredBool(std::string_view key) {
        const tarnwick::JSONValue *v = requiredValue(key);
        if (!v)
            return false;
        // Tests whether the value holds a boolean, not which one, so a JSON false is returned
        // without failing.
        if (auto b = v->boolValue())
            return *b;
        failed_ = true;
        return false;
    }

    std::optional<bool> optionalBool(std::string_view key) {
        const tarnwick::JSONValue *v = present(key);
        if (!v)
            return std::nullopt;
        if (auto b = v->boolValue())
            return b;
        failed_ = true;
        return std::nullopt;
    }

    const tarnwick::JSONObject *requiredObject(std::string_view key) {
        const tarnwick::JSONValue *v = requiredValue(key);
        if (!v)
            return nullptr;
        if (const auto *o = v->objectValue())
            return o;
        failed_ = true;
        return nullptr;
    }

    // All or nothing: when the second of three items doesn't decode, the first is dropped too and
    // the list comes back empty with failed_ set. An empty array is a valid, empty result.
    template <typename T> QList<T> requiredList(std::string_view key) {
        QList<T> out;
        const tarnwick::JSONValue *v = requiredValue(key);
        if (!v)
            return out;
        const auto *items = v->arrayValue();
        if (!items) {
            failed_ = true;
            return out;
        }
        out.reserve(static_cast<qsizetype>(items->size()));
        for (const tarnwick::JSONValue &item : *items) {
            auto decoded = T::fromJSON(item);
            if (!decoded) {
                failed_ = true;
                return {};
            }
            out.push_back(std::move(*decoded));
        }
        return out;
    }

    template <typename T> std::optional<T> requiredRecord(std::string_view key) {
        const tarnwick::JSONValue *v = requiredValue(key);
        if (!v)
            return std::nullopt;
        auto decoded = T::fromJSON(*v);
        if (!decoded)
            failed_ = true;
        return decoded;
    }

    // An empty result has two meanings: ok() stays true when the member was absent, and turns
    // false when it was there but T::fromJSON rejected it.
    template <typename T> std::optional<T> optionalRecord(std::string_view key) {
        const tarnwick::JSONValue *v = present(key);
        if (!v)
            return std::nullopt;
        auto decoded = T::fromJSON(*v);
        if (!decoded)
            failed_ = true;
        return decoded;
    }

private:
    const tarnwick::JSONObject *object_;
    bool failed_ = false;
};

} // namespace overbrow
