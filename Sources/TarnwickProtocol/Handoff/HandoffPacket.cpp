/*
 * Turns a handoff packet into canonical JSON and reads it back strictly. Each type has a json()
 * that builds its part of the tree, and a packet's json() gathers those parts, which encoded()
 * renders as text for signing and for the armoured form. In the other direction decode() checks
 * the size, parses the bytes and passes the tree to fromJSON(), which hands nested objects to the
 * fromObject() readers. The first failed read ends the whole decoding, so a caller gets a complete
 * packet or an error, never a partly filled one. Members the readers do not look for are ignored
 * and do not come back when the packet is encoded again.
 */
#include "TarnwickProtocol/Handoff/HandoffPacket.h"

#include "TarnwickProtocol/Handoff/HandoffArmor.h"

#include <cmath>
#include <utility>

namespace tarnwick {

namespace {

using Error = HandoffPacketError;
// The single error for every malformed, missing or unknown member as well as for a version
// mismatch. The readers add no detail, so a caller cannot tell a missing key from a wrong version
// by the error.
constexpr auto kBad = Error::unsupportedVersion;

// Strict member readers: a present member must hold its own kind of value (never null).
std::expected<std::string, Error> requiredString(const JSONObject &o, std::string_view key) {
    const auto *v = o.find(key);
    if (!v || !v->stringValue())
        return std::unexpected(kBad);
    return *v->stringValue();
}

// Three outcomes: an absent key succeeds with an empty optional, a string succeeds with its text,
// and a value of another kind fails. Callers must test the outer expected before the inner
// optional.
std::expected<std::optional<std::string>, Error> optionalString(const JSONObject &o,
                                                                std::string_view key) {
    const auto *v = o.find(key);
    if (!v)
        return std::optional<std::string>{};
    if (!v->stringValue())
        return std::unexpected(kBad);
    return std::optional<std::string>(*v->stringValue());
}

// The kind is compared before the value is taken, so a floating value is refused rather than
// rounded to an integer.
std::expected<std::int64_t, Error> requiredInt(const JSONObject &o, std::string_view key) {
    const auto *v = o.find(key);
    if (!v || v->kind() != JSONValue::Kind::integer)
        return std::unexpected(kBad);
    return *v->intValue();
}

std::expected<std::optional<std::int64_t>, Error> optionalInt(const JSONObject &o,
                                                              std::string_view key) {
    const auto *v = o.find(key);
    if (!v)
        return std::optional<std::int64_t>{};
    if (v->kind() != JSONValue::Kind::integer)
        return std::unexpected(kBad);
    return std::optional<std::int64_t>(*v->intValue());
}

// Times may be written with or without a fraction, so 1700000000 and 1700000000.5 both read, the
// first widened to a double. This is the one number reader that takes both kinds.
std::expected<double, Error> requiredTime(const JSONObject &o, std::string_view key) {
    const auto *v = o.find(key);
    if (!v || (v->kind() != JSONValue::Kind::integer && v->kind() != JSONValue::Kind::floating))
        return std::unexpected(kBad);
    return *v->doubleValue();
}

// Hands back a pointer into the JSON tree instead of a copy, so the tree must outlive its use.
// decode() keeps the parsed value alive until fromJSON() has returned.
std::expected<const JSONObject *, Error> requiredObject(const JSONObject &o, std::string_view key) {
    const auto *v = o.find(key);
    if (!v || !v->objectValue())
        return std::unexpected(kBad);
    return v->objectValue();
}

// Reads the member as a string first, then looks the text up among the raw values of E. Text that
// matches none fails the read, so a packet naming an enumerator this build does not know is
// refused as a whole.
template <typename E>
std::expected<E, Error> requiredEnum(const JSONObject &o, std::string_view key) {
    auto text = requiredString(o, key);
    if (!text)
        return std::unexpected(text.error());
    if (auto value = fromRawValue<E>(*text))
        return *value;
    return std::unexpected(kBad);
}

// An absent key and an empty array both give an empty vector, and the difference is lost. One
// element that is not a string refuses the entire array; nothing is skipped.
std::expected<std::vector<std::string>, Error> optionalStringArray(const JSONObject &o,
                                                                   std::string_view key) {
    const auto *v = o.find(key);
    if (!v)
        return std::vector<std::string>{};
    const auto *array = v->arrayValue();
    if (!array)
        return std::unexpected(kBad);
    std::vector<std::string> out;
    out.reserve(array->size());
    for (const auto &element : *array) {
        if (!element.stringValue())
            return std::unexpected(kBad);
        out.push_back(*element.stringValue());
    }
    return out;
}

JSONValue stringArray(const std::vector<std::string> &items) {
    JSONArray out;
    out.reserve(items.size());
    for (const auto &s : items)
        out.emplace_back(s);
    return JSONValue(std::move(out));
}

// Unwraps an expected or returns its error from the enclosing reader.
#define TRY_READ(var, expr)                                                                        \
    auto var##Read = (expr);                                                                       \
    if (!var##Read)                                                                                \
        return std::unexpected(var##Read.error());                                                 \
    auto var = std::move(*var##Read)

} // namespace

// The switch has no default, which lets a compiler warn when a new enumerator lacks a case. A
// value outside the enumerators gets an empty view; the others point at string literals and stay
// valid for the whole run.
std::string_view name(HandoffPacketError e) {
    switch (e) {
    case Error::tooLarge:
        return "tooLarge";
    case Error::secretsFound:
        return "secretsFound";
    case Error::unsupportedVersion:
        return "unsupportedVersion";
    case Error::badSignature:
        return "badSignature";
    case Error::expired:
        return "expired";
    case Error::wrongRecipient:
        return "wrongRecipient";
    case Error::crossTeam:
        return "crossTeam";
    }
    return {};
}

JSONValue HandoffEvidence::json() const {
    return JSONValue::object({{"label", label}, {"target", target}});
}

std::expected<HandoffEvidence, Error> HandoffEvidence::fromObject(const JSONObject &o) {
    TRY_READ(l, requiredString(o, "label"));
    TRY_READ(t, requiredString(o, "target"));
    // Aggregate initialisation goes by member order. Both members are strings, so swapping the two
    // arguments would still compile.
    return HandoffEvidence{std::move(l), std::move(t)};
}

JSONValue HandoffClaim::json() const {
    return JSONValue::object({{"evidence", evidence.json()}, {"text", text}});
}

std::expected<HandoffClaim, Error> HandoffClaim::fromObject(const JSONObject &o) {
    TRY_READ(t, requiredString(o, "text"));
    TRY_READ(e, requiredObject(o, "evidence"));
    // The nested reader's error is passed on unchanged, so a fault in the evidence refuses the
    // claim that holds it.
    TRY_READ(evidence, HandoffEvidence::fromObject(*e));
    return HandoffClaim{std::move(evidence), std::move(t)};
}

// An unset count is left out, which keeps it distinct from zero: added = 3 with removed unset
// gives the members added and path only, while removed = 0 is written as 0. Writing null instead
// would make optionalInt() refuse the member on reading.
JSONValue HandoffFileStat::json() const {
    JSONObject o;
    if (added)
        o.set("added", JSONValue(static_cast<long long>(*added)));
    o.set("path", JSONValue(path));
    if (removed)
        o.set("removed", JSONValue(static_cast<long long>(*removed)));
    return JSONValue(std::move(o));
}

std::expected<HandoffFileStat, Error> HandoffFileStat::fromObject(const JSONObject &o) {
    TRY_READ(p, requiredString(o, "path"));
    TRY_READ(a, optionalInt(o, "added"));
    TRY_READ(r, optionalInt(o, "removed"));
    return HandoffFileStat{a, std::move(p), r};
}

JSONValue HandoffDiffSummary::json() const {
    JSONArray list;
    list.reserve(files.size());
    for (const auto &f : files)
        list.push_back(f.json());
    return JSONValue::object({{"added", JSONValue(static_cast<long long>(added))},
                              {"files", JSONValue(std::move(list))},
                              {"omittedFiles", JSONValue(static_cast<long long>(omittedFiles))},
                              {"removed", JSONValue(static_cast<long long>(removed))}});
}

// All four members are required, files included, though its array may be empty. The totals are
// taken as written and not compared with the sums over the files.
std::expected<HandoffDiffSummary, Error> HandoffDiffSummary::fromObject(const JSONObject &o) {
    TRY_READ(a, requiredInt(o, "added"));
    TRY_READ(om, requiredInt(o, "omittedFiles"));
    TRY_READ(r, requiredInt(o, "removed"));
    const auto *filesValue = o.find("files");
    if (!filesValue || !filesValue->arrayValue())
        return std::unexpected(kBad);
    std::vector<HandoffFileStat> files;
    for (const auto &element : *filesValue->arrayValue()) {
        if (!element.objectValue())
            return std::unexpected(kBad);
        TRY_READ(f, HandoffFileStat::fromObject(*element.objectValue()));
        files.push_back(std::move(f));
    }
    // Three of the four initialisers are integers, so their order (added, files, omittedFiles,
    // removed) must follow the struct; exchanging two of them would go unnoticed by the compiler.
    return HandoffDiffSummary{a, std::move(files), om, r};
}

JSONValue HandoffDestination::json() const {
    JSONObject o;
    if (agent)
        o.set("agent", JSONValue(rawValue(*agent)));
    o.set("kind", JSONValue(rawValue(kind)));
    if (memberID)
        o.set("memberID", JSONValue(*memberID));
    if (teamID)
        o.set("teamID", JSONValue(*teamID));
    return JSONValue(std::move(o));
}

std::expected<HandoffDestination, Error> HandoffDestination::fromObject(const JSONObject &o) {
    HandoffDestination d;
    // Presence is tested first because requiredEnum() treats an absent key as an error. A key that
    // is present with null or an unknown agent still fails instead of counting as absent.
    if (o.contains("agent")) {
        TRY_READ(a, requiredEnum<AgentKind>(o, "agent"));
        d.agent = a;
    }
    TRY_READ(k, requiredEnum<DestinationKind>(o, "kind"));
    d.kind = k;
    // The kind does not decide which identifiers may appear: either, both or neither is accepted
    // with any kind.
    TRY_READ(m, optionalString(o, "memberID"));
    TRY_READ(t, optionalString(o, "teamID"));
    d.memberID = std::move(m);
    d.teamID = std::move(t);
    return d;
}

JSONValue HandoffCodeLocation::json() const {
    JSONObject o;
    o.set("branch", JSONValue(branch));
    o.set("commit", JSONValue(commit));
    o.set("kind", JSONValue(rawValue(kind)));
    if (remoteName)
        o.set("remoteName", JSONValue(*remoteName));
    return JSONValue(std::move(o));
}

std::expected<HandoffCodeLocation, Error> HandoffCodeLocation::fromObject(const JSONObject &o) {
    TRY_READ(b, requiredString(o, "branch"));
    TRY_READ(c, requiredString(o, "commit"));
    TRY_READ(k, requiredEnum<CodeLocationKind>(o, "kind"));
    TRY_READ(r, optionalString(o, "remoteName"));
    return HandoffCodeLocation{std::move(b), std::move(c), k, std::move(r)};
}

JSONValue HandoffSecretFinding::json() const {
    JSONObject o;
    o.set("kind", JSONValue(rawValue(kind)));
    if (line)
        o.set("line", JSONValue(static_cast<long long>(*line)));
    o.set("location", JSONValue(location));
    return JSONValue(std::move(o));
}

// Optional parts are omitted when unset, while the three string lists are written even when empty.
// A packet received without "contract" therefore encodes again with an empty array, so its bytes
// can differ from those that arrived.
JSONValue HandoffPacket::json() const {
    JSONArray claims;
    claims.reserve(context.size());
    for (const auto &c : context)
        claims.push_back(c.json());
    JSONObject o;
    o.set("baseCommit", JSONValue(baseCommit));
    o.set("branch", JSONValue(branch));
    o.set("code", code.json());
    o.set("context", JSONValue(std::move(claims)));
    o.set("contract", stringArray(contract));
    o.set("createdAt", JSONValue(createdAt));
    o.set("dependencies", stringArray(dependencies));
    o.set("destination", destination.json());
    o.set("diff", diff.json());
    o.set("expiresAt", JSONValue(expiresAt));
    o.set("fromAgent", JSONValue(rawValue(fromAgent)));
    o.set("fromSession", JSONValue(fromSession));
    o.set("id", JSONValue(id));
    o.set("reason", JSONValue(rawValue(reason)));
    o.set("receivingInstructions", JSONValue(receivingInstructions));
    o.set("remaining", stringArray(remaining));
    o.set("repoName", JSONValue(repoName));
    o.set("schemaVersion", JSONValue(static_cast<long long>(schemaVersion)));
    o.set("senderKey", JSONValue(senderKey));
    o.set("senderName", JSONValue(senderName));
    // Leaving the key out, rather than writing null or an empty string, is what signingBytes()
    // relies on to get the unsigned form.
    if (signature)
        o.set("signature", JSONValue(*signature));
    o.set("task", JSONValue(task));
    return JSONValue(std::move(o));
}

std::string HandoffPacket::encoded() const {
    return json().canonical();
}

// Gives the same bytes before and after signing: the signature cannot cover itself, so it is
// removed from a copy and the rest is encoded. Any change to json() changes these bytes, and
// signatures made over the earlier form no longer match.
std::string HandoffPacket::signingBytes() const {
    if (!signature)
        return encoded();
    HandoffPacket unsigned_ = *this;
    unsigned_.signature.reset();
    return unsigned_.encoded();
}

// The expiry moment itself counts as expired: with expiresAt 100, a time of 99.5 gives false and
// 100 gives true. Both values must be in the same unit, seconds.
bool HandoffPacket::isExpired(double nowSeconds) const {
    if (std::isnan(nowSeconds) || std::isnan(expiresAt))
        return false;
    return nowSeconds >= expiresAt;
}

// The payload is the full encoding, signature included when set. armor() cleans the nonce, so the
// markers may carry a different text from the one passed in.
std::string HandoffPacket::armored(std::string_view nonce) const {
    return armor(encoded(), nonce);
}

// Reads the members into locals and moves them into the packet at the end; only the claims go
// straight in. The version may be any integer here, since comparing it with the current one is
// left to decode().
std::expected<HandoffPacket, Error> HandoffPacket::fromJSON(const JSONValue &value) {
    const auto *o = value.objectValue();
    if (!o)
        return std::unexpected(kBad);
    HandoffPacket p;
    TRY_READ(version, requiredInt(*o, "schemaVersion"));
    TRY_READ(id, requiredString(*o, "id"));
    TRY_READ(created, requiredTime(*o, "createdAt"));
    TRY_READ(expires, requiredTime(*o, "expiresAt"));
    TRY_READ(task, requiredString(*o, "task"));
    TRY_READ(repo, requiredString(*o, "repoName"));
    TRY_READ(base, requiredString(*o, "baseCommit"));
    TRY_READ(branch, requiredString(*o, "branch"));
    TRY_READ(codeObject, requiredObject(*o, "code"));
    TRY_READ(code, HandoffCodeLocation::fromObject(*codeObject));
    TRY_READ(diffObject, requiredObject(*o, "diff"));
    TRY_READ(diff, HandoffDiffSummary::fromObject(*diffObject));
    // The context must be present even when it holds no claims, unlike the three lists read below,
    // which may be absent. Claims keep the order of the array.
    const auto *contextValue = o->find("context");
    if (!contextValue || !contextValue->arrayValue())
        return std::unexpected(kBad);
    for (const auto &element : *contextValue->arrayValue()) {
        if (!element.objectValue())
            return std::unexpected(kBad);
        // The names TRY_READ declares live in the loop body, so each pass gets fresh ones. Used
        // twice with one name in the same scope, the macro would not compile.
        TRY_READ(claim, HandoffClaim::fromObject(*element.objectValue()));
        p.context.push_back(std::move(claim));
    }
    TRY_READ(remaining, optionalStringArray(*o, "remaining"));
    TRY_READ(dependencies, optionalStringArray(*o, "dependencies"));
    TRY_READ(contract, optionalStringArray(*o, "contract"));
    TRY_READ(instructions, requiredString(*o, "receivingInstructions"));
    TRY_READ(fromAgent, requiredEnum<AgentKind>(*o, "fromAgent"));
    TRY_READ(fromSession, requiredString(*o, "fromSession"));
    TRY_READ(reason, requiredEnum<HandoffReason>(*o, "reason"));
    TRY_READ(destinationObject, requiredObject(*o, "destination"));
    TRY_READ(destination, HandoffDestination::fromObject(*destinationObject));
    TRY_READ(senderName, requiredString(*o, "senderName"));
    TRY_READ(senderKey, requiredString(*o, "senderKey"));
    TRY_READ(signature, optionalString(*o, "signature"));

    p.schemaVersion = version;
    p.id = std::move(id);
    p.createdAt = created;
    p.expiresAt = expires;
    p.task = std::move(task);
    p.repoName = std::move(repo);
    p.baseCommit = std::move(base);
    p.branch = std::move(branch);
    p.code = std::move(code);
    p.diff = std::move(diff);
    p.remaining = std::move(remaining);
    p.dependencies = std::move(dependencies);
    p.contract = std::move(contract);
    p.receivingInstructions = std::move(instructions);
    p.fromAgent = fromAgent;
    p.fromSession = std::move(fromSession);
    p.reason = reason;
    p.destination = std::move(destination);
    p.senderName = std::move(senderName);
    p.senderKey = std::move(senderKey);
    p.signature = std::move(signature);
    return p;
}

// The signature and expiry are read but not judged here; a returned packet has passed the checks
// of size, form and version only.
std::expected<HandoffPacket, Error> HandoffPacket::decode(std::string_view bytes) {
    // Comes before parsing, so oversized input costs no parse. Exactly handoffMaxEncodedBytes is
    // still accepted; dearmor() cuts a longer payload to one byte more than that, which lands here
    // as tooLarge.
    if (bytes.size() > handoffMaxEncodedBytes)
        return std::unexpected(Error::tooLarge);
    // The byte form refuses text that is not UTF-8. A member named twice is refused at any
    // level: the text shown could then say what the signature was not made over.
    auto parsed = JSONValue::parseBytes(bytes, JSONKeyRepeats::refused);
    if (!parsed)
        return std::unexpected(kBad);
    auto packet = fromJSON(*parsed);
    if (!packet)
        return std::unexpected(kBad);
    // Requires an exact match, so older and newer versions are both refused. A packet of another
    // version whose members differ has already failed in fromJSON(), with the same error.
    if (packet->schemaVersion != handoffCurrentSchemaVersion)
        return std::unexpected(kBad);
    return packet;
}

// Accepts only a full hash of 40 lower-case hexadecimal digits. An abbreviation such as "a1b2c3d"
// fails on length, and a 40-character hash containing "A" fails in the loop.
bool HandoffCaps::isCommit(std::string_view text) {
    if (text.size() != 40)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace tarnwick
