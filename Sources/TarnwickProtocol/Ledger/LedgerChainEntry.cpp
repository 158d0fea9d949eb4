/*
 * Converts a ledger record to and from JSON and seals it into the hash chain. The same members are
 * written in two ways, as a JSON value and directly as canonical text, and the direct text without
 * the hash member is what the hash covers, after the previous hash and a line feed. Sealing
 * therefore comes last: a field changed afterwards leaves the stored hash stale. A member added or
 * renamed must change in both writers, in the reader here and in CanonicalRecordLine, or the forms
 * no longer agree.
 */
#include "TarnwickProtocol/Ledger/LedgerChainEntry.h"

#include "TarnwickProtocol/Core/Crypto.h"
#include "TarnwickProtocol/Ledger/LedgerRecordFields.h"

namespace tarnwick {

using namespace ledgerfields;

// Takes `hash` as it stands without computing it, so a record changed since it was sealed carries
// its old hash here.
JSONValue LedgerChainEntry::json() const {
    JSONObject object;
    object.set("seq", sequenceValue(seq));
    object.set("id", id);
    setIfPresent(object, "requestKeyHash", requestKeyHash);
    object.set("timestamp", timestamp);
    setIfPresent(object, "sessionID", sessionID);
    object.set("agent", agent);
    object.set("toolName", toolName);
    object.set("actionKind", rawValue(actionKind));
    object.set("summary", summary);
    object.set("summaryDigest", summaryDigest);
    object.set("files", filesValue(files));
    if (risk)
        object.set("risk", rawValue(*risk));
    object.set("decision", rawValue(decision));
    if (outcome)
        object.set("outcome", rawValue(*outcome));
    if (decidedBy)
        object.set("decidedBy", actorValue(*decidedBy));
    object.set("surface", rawValue(surface));
    setIfPresent(object, "policyRule", policyRule);
    setIfPresent(object, "policyEffect", policyEffect);
    object.set("enforcement", rawValue(enforcement));
    setIfPresent(object, "repoPath", repoPath);
    setIfPresent(object, "repoIdentity", repoIdentity);
    object.set("prevHash", prevHash);
    object.set("hash", hash);
    return JSONValue(std::move(object));
}

// Checks the form of the members only; whether the stored hash fits the record is left to the
// caller.
std::expected<LedgerChainEntry, LedgerError> LedgerChainEntry::fromJSON(const JSONValue &value) {
    const JSONObject *object = value.objectValue();
    if (!object || object->empty())
        return std::unexpected(LedgerError::malformedEntry);
    Reader in(*object);
    LedgerChainEntry entry;
    entry.seq = in.sequence("seq");
    entry.id = in.requiredString("id");
    entry.requestKeyHash = in.optionalString("requestKeyHash");
    entry.timestamp = in.requiredString("timestamp");
    entry.sessionID = in.optionalString("sessionID");
    entry.agent = in.requiredString("agent");
    entry.toolName = in.requiredString("toolName");
    entry.actionKind = in.requiredCase("actionKind", LedgerActionKind::other);
    entry.summary = in.requiredString("summary");
    entry.summaryDigest = in.requiredString("summaryDigest");
    entry.files = in.files("files");
    entry.risk = in.optionalCase<LedgerRisk>("risk");
    entry.decision = in.requiredCase("decision", LedgerDecision::observed);
    entry.outcome = in.optionalCase<LedgerOutcome>("outcome");
    entry.decidedBy = in.actor("decidedBy");
    entry.surface = in.requiredCase("surface", LedgerSurface::notch);
    entry.policyRule = in.optionalString("policyRule");
    entry.policyEffect = in.optionalString("policyEffect");
    entry.enforcement = in.requiredCase("enforcement", LedgerEnforcement::observedOnly);
    entry.repoPath = in.optionalString("repoPath");
    entry.repoIdentity = in.optionalString("repoIdentity");
    entry.prevHash = in.requiredString("prevHash");
    entry.hash = in.requiredString("hash");
    // Asked once, after all the members: until this check passes, the fields filled above must not
    // be used.
    if (!in.ok())
        return std::unexpected(LedgerError::malformedEntry);
    return entry;
}

namespace {

// Writes one JSON object into a string it does not own. The closing brace comes from the
// destructor, so the text is complete only once the writer has gone out of scope.
class MemberWriter {
public:
    explicit MemberWriter(std::string &out) : out_(out) { out_.push_back('{'); }
    ~MemberWriter() { out_.push_back('}'); }

    // Keys are plain ASCII names that need no escaping.
    std::string &key(std::string_view name) {
        // Leaves the buffer just after the colon; the caller must append exactly one value before
        // the next key.
        if (!first_)
            out_.push_back(',');
        first_ = false;
        out_.push_back('"');
        out_.append(name);
        out_.append("\":");
        return out_;
    }
    void text(std::string_view name, std::string_view value) {
        JSONValue::appendEscapedString(key(name), value);
    }
    void optionalText(std::string_view name, const std::optional<std::string> &value) {
        if (value)
            text(name, *value);
    }

private:
    std::string &out_;
    bool first_ = true;
};

} // namespace

// Adds to `out` without clearing it. The order of the calls is part of the format: moving one
// changes the hash of every record and makes CanonicalRecordLine::read refuse the lines.
void LedgerChainEntry::appendCanonical(std::string &out, bool withHash, std::size_t *hashAt) const {
    MemberWriter w(out);
    w.text("actionKind", rawValue(actionKind));
    w.text("agent", agent);
    if (decidedBy) {
        // The block ends the inner writer's life, which puts its closing brace before the comma of
        // the next member.
        MemberWriter actor(w.key("decidedBy"));
        actor.text("id", decidedBy->id);
        actor.text("kind", rawValue(decidedBy->kind));
    }
    w.text("decision", rawValue(decision));
    w.text("enforcement", rawValue(enforcement));
    // `list` is `out` itself, so the array lands directly after its key.
    std::string &list = w.key("files");
    list.push_back('[');
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i)
            list.push_back(',');
        JSONValue::appendEscapedString(list, files[i]);
    }
    list.push_back(']');
    // "hash" sorts between "files" and "id". The offset noted without it is that of the comma
    // before "id", which is always written; with the hash included, `hashAt` is left untouched.
    if (withHash)
        w.text("hash", hash);
    else if (hashAt)
        *hashAt = out.size();
    w.text("id", id);
    if (outcome)
        w.text("outcome", rawValue(*outcome));
    w.optionalText("policyEffect", policyEffect);
    w.optionalText("policyRule", policyRule);
    w.text("prevHash", prevHash);
    w.optionalText("repoIdentity", repoIdentity);
    w.optionalText("repoPath", repoPath);
    w.optionalText("requestKeyHash", requestKeyHash);
    if (risk)
        w.text("risk", rawValue(*risk));
    sequenceValue(seq).appendCanonical(w.key("seq"));
    w.optionalText("sessionID", sessionID);
    w.text("summary", summary);
    w.text("summaryDigest", summaryDigest);
    w.text("surface", rawValue(surface));
    w.text("timestamp", timestamp);
    w.text("toolName", toolName);
}

std::string LedgerChainEntry::payloadJSON() const {
    std::string out;
    // Only a starting size that spares small growth steps; longer records still fit.
    out.reserve(1024);
    appendCanonical(out, false);
    return out;
}

std::string LedgerChainEntry::canonicalJSON() const {
    std::string out;
    out.reserve(1024);
    appendCanonical(out, true);
    return out;
}

// Leaves `hash` alone, so comparing the two tells whether the record still matches its seal.
std::string LedgerChainEntry::computeHash() const {
    return chainHash(prevHash, payloadJSON());
}

std::string LedgerChainEntry::chainHash(std::string_view prevHash, std::string_view payload) {
    return hashOf(prevHash, "\n", payload);
}

// The hash covers `seq` and `prevHash`, so both must be final before this call.
void LedgerChainEntry::seal() {
    hash = computeHash();
}

std::string LedgerChainEntry::sealedLine() {
    // What the hash covers, the previous hash, a line feed and the payload, is written into one
    // buffer; the line is the payload with the hash member put in where its key sorts.
    std::string covered;
    covered.reserve(prevHash.size() + 1 + 1024);
    covered.append(prevHash).push_back('\n');
    // The payload starts after the previous hash and the line feed: at 65 when that hash has 64
    // characters. hashAt counts from the start of the whole buffer, so it includes this prefix.
    const std::size_t payloadAt = covered.size();
    std::size_t hashAt = 0;
    appendCanonical(covered, false, &hashAt);
    hash = crypto::sha256Hex(covered);
    std::string line;
    // The 16 leaves room for the 8 bytes of the key with its comma and colon, two quotation marks
    // and the line feed, 11 in all.
    line.reserve(covered.size() - payloadAt + hash.size() + 16);
    // With payloadAt 65 and hashAt 465, this copies the 400 bytes before the hash member; the
    // later append takes everything from 465 on, starting with the comma before "id".
    line.append(covered, payloadAt, hashAt - payloadAt);
    line.append(",\"hash\":");
    JSONValue::appendEscapedString(line, hash);
    line.append(covered, hashAt);
    line.push_back('\n');
    return line;
}

LedgerChainEntry LedgerChainEntry::sealed() const {
    LedgerChainEntry copy = *this;
    copy.seal();
    return copy;
}

// The new link must be in place before sealing, since the hash covers it. A caller that moves the
// record within the chain has to set `seq` beforehand.
LedgerChainEntry LedgerChainEntry::chained(std::string_view newPrevHash) const {
    LedgerChainEntry copy = *this;
    copy.prevHash = std::string(newPrevHash);
    copy.seal();
    return copy;
}

ChainStatus verifyRecoveredChain(std::span<const LedgerChainEntry> entries) {
    return verifyLinks(entries);
}

} // namespace tarnwick
