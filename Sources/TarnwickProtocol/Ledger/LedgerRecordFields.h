#pragma once

// Reading and writing the members that both ledger record forms share. Every reader is strict:
// a present member of the wrong type (null included) is a fault, an absent optional member is
// simply absent.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Ledger/LedgerVocabulary.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::ledgerfields {

// Each reader sets `ok` to false on a fault and leaves it alone otherwise, so that a record
// reader can look up every member and test once at the end.
class Reader {
public:
    explicit Reader(const JSONObject &object) : object_(object) {}

    bool ok() const { return ok_; }

    std::string requiredString(std::string_view key);
    std::optional<std::string> optionalString(std::string_view key);
    std::uint64_t sequence(std::string_view key);
    std::vector<std::string> files(std::string_view key);
    std::optional<LedgerActor> actor(std::string_view key);

    template <typename E> E requiredCase(std::string_view key, E fallback) {
        const JSONValue *value = object_.find(key);
        const std::string *text = value ? value->stringValue() : nullptr;
        if (!text)
            return fail(fallback);
        const auto found = fromRawValue<E>(*text);
        return found ? *found : fail(fallback);
    }

    template <typename E> std::optional<E> optionalCase(std::string_view key) {
        const JSONValue *value = object_.find(key);
        if (!value)
            return std::nullopt;
        const std::string *text = value->stringValue();
        std::optional<E> found = text ? fromRawValue<E>(*text) : std::nullopt;
        if (!found)
            ok_ = false;
        return found;
    }

private:
    template <typename T> T fail(T fallback) {
        ok_ = false;
        return fallback;
    }

    const JSONObject &object_;
    bool ok_ = true;
};

JSONValue sequenceValue(std::uint64_t seq);
JSONValue filesValue(const std::vector<std::string> &files);
JSONValue actorValue(const LedgerActor &actor);
void setIfPresent(JSONObject &object, std::string_view key, const std::optional<std::string> &text);

// The checks of a chain of either record form, in chain order from the genesis link: every
// link, every hash and strictly rising sequence numbers (gaps allowed).
template <typename Entry> ChainStatus verifyLinks(std::span<const Entry> entries) {
    if (entries.empty())
        return ChainStatus::empty;
    std::string_view expected = genesisPrevHash;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry &entry = entries[i];
        if (entry.prevHash != expected)
            return ChainStatus::broken;
        if (entry.hash != entry.computeHash())
            return ChainStatus::broken;
        expected = entry.hash;
        if (i + 1 < entries.size() && !(entry.seq < entries[i + 1].seq))
            return ChainStatus::broken;
    }
    return ChainStatus::verified;
}

// Lower-case hexadecimal SHA-256 of the bytes of the two texts, with the separator between them.
std::string hashOf(std::string_view prevHash, std::string_view separator, std::string_view payload);

} // namespace tarnwick::ledgerfields
