/*
 * Converts the shared members of ledger records between JSON values and C++ types, and hashes
 * record text. Reader looks up one member per call and, on a fault, clears its flag and returns a
 * placeholder, so results count only once ok() has been tested. The writing functions produce
 * forms that the matching readers accept, apart from sequence numbers too large for a JSON
 * integer.
 */
#include "TarnwickProtocol/Ledger/LedgerRecordFields.h"

#include "TarnwickProtocol/Core/Crypto.h"

#include <limits>

namespace tarnwick::ledgerfields {

std::string Reader::requiredString(std::string_view key) {
    const JSONValue *value = object_.find(key);
    const std::string *text = value ? value->stringValue() : nullptr;
    if (!text)
        return fail(std::string());
    return *text;
}

std::optional<std::string> Reader::optionalString(std::string_view key) {
    const JSONValue *value = object_.find(key);
    if (!value)
        return std::nullopt;
    const std::string *text = value->stringValue();
    if (!text)
        return fail(std::optional<std::string>());
    return *text;
}

// Absent, non-integer and negative values are all faults and return 0. Since 0 is also a valid
// number, only ok() tells the two apart.
std::uint64_t Reader::sequence(std::string_view key) {
    const JSONValue *value = object_.find(key);
    const auto number = value ? value->intValue() : std::nullopt;
    if (!number || *number < 0)
        return fail(std::uint64_t{0});
    return static_cast<std::uint64_t>(*number);
}

// An absent member gives an empty list without a fault. One item that is not a string discards the
// whole list, so no shortened list is returned.
std::vector<std::string> Reader::files(std::string_view key) {
    std::vector<std::string> out;
    const JSONValue *value = object_.find(key);
    if (!value)
        return out;
    const JSONArray *items = value->arrayValue();
    if (!items)
        return fail(std::move(out));
    out.reserve(items->size());
    for (const JSONValue &item : *items) {
        const std::string *text = item.stringValue();
        if (!text)
            return fail(std::vector<std::string>());
        out.push_back(*text);
    }
    return out;
}

std::optional<LedgerActor> Reader::actor(std::string_view key) {
    const JSONValue *value = object_.find(key);
    if (!value)
        return std::nullopt;
    const JSONObject *members = value->objectValue();
    if (!members)
        return fail(std::optional<LedgerActor>());
    Reader inner(*members);
    LedgerActor actor;
    actor.kind = inner.requiredCase("kind", LedgerActorKind::user);
    actor.id = inner.requiredString("id");
    // The inner reader has a flag of its own; its fault must be passed on here or the outer record
    // would still read as well formed.
    if (!inner.ok())
        return fail(std::optional<LedgerActor>());
    return actor;
}

// For example, 2^63 - 1 is written as an integer and 2^63 as a double, where a plain cast would
// give -2^63.
JSONValue sequenceValue(std::uint64_t seq) {
    // A JSON integer holds at most 2^63 - 1; the stores never assign more. A larger value is
    // written as a number that no record reader accepts rather than as a wrapped negative one.
    if (seq > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return JSONValue(static_cast<double>(seq));
    return JSONValue(static_cast<long long>(seq));
}

JSONValue filesValue(const std::vector<std::string> &files) {
    JSONArray items;
    items.reserve(files.size());
    for (const std::string &file : files)
        items.emplace_back(file);
    return JSONValue(std::move(items));
}

JSONValue actorValue(const LedgerActor &actor) {
    return JSONValue::object({{"id", actor.id}, {"kind", rawValue(actor.kind)}});
}

// An absent text leaves the member out. Writing null instead would make optionalString report a
// fault when the record is read back.
void setIfPresent(JSONObject &object, std::string_view key,
                  const std::optional<std::string> &text) {
    if (text)
        object.set(std::string(key), *text);
}

// The order of the three pieces is part of the hash: the same texts joined differently give
// another value and would no longer match a stored one.
std::string hashOf(std::string_view prevHash, std::string_view separator,
                   std::string_view payload) {
    std::string bytes;
    bytes.reserve(prevHash.size() + separator.size() + payload.size());
    bytes.append(prevHash).append(separator).append(payload);
    return crypto::sha256Hex(bytes);
}

} // namespace tarnwick::ledgerfields
