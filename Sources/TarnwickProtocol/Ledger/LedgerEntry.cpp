/*
 * Turns one receipt into JSON and back, and computes the hash that ties it to the receipt before
 * it. Writing and hashing both go through jsonObject, so the stored form and the hashed payload
 * differ only in the hash field. Reading fills the same fields but does not test the hash; a
 * forged or damaged receipt that still decodes shows up only when computeHash is compared with it.
 */
#include "TarnwickProtocol/Ledger/LedgerEntry.h"

#include "TarnwickProtocol/Ledger/LedgerRecordFields.h"

namespace tarnwick {

using namespace ledgerfields;

// A field set here must also be read in fromJSON: one written but not read back would give a
// reloaded receipt a different payload, and so a different hash.
JSONObject LedgerEntry::jsonObject(bool withHash) const {
    JSONObject object;
    setIfPresent(object, "requestKeyHash", requestKeyHash);
    object.set("id", id);
    object.set("seq", sequenceValue(seq));
    object.set("timestamp", timestamp);
    object.set("agent", agent);
    setIfPresent(object, "sessionID", sessionID);
    setIfPresent(object, "repoPath", repoPath);
    setIfPresent(object, "repoIdentity", repoIdentity);
    object.set("tool", tool);
    object.set("actionKind", rawValue(actionKind));
    object.set("summary", summary);
    object.set("files", filesValue(files));
    object.set("risk", rawValue(risk));
    object.set("decision", rawValue(decision));
    if (outcome)
        object.set("outcome", rawValue(*outcome));
    if (decidedBy)
        object.set("decidedBy", actorValue(*decidedBy));
    object.set("surface", rawValue(surface));
    setIfPresent(object, "policyRule", policyRule);
    object.set("enforcement", rawValue(enforcement));
    setIfPresent(object, "note", note);
    object.set("prevHash", prevHash);
    // The hash cannot cover itself, so payloadJSON leaves it out.
    if (withHash)
        object.set("hash", hash);
    return object;
}

JSONValue LedgerEntry::json() const {
    return JSONValue(jsonObject(true));
}

std::expected<LedgerEntry, LedgerError> LedgerEntry::fromJSON(const JSONValue &value) {
    const JSONObject *object = value.objectValue();
    if (!object || object->empty())
        return std::unexpected(LedgerError::malformedEntry);
    Reader in(*object);
    LedgerEntry entry;
    entry.requestKeyHash = in.optionalString("requestKeyHash");
    entry.id = in.requiredString("id");
    entry.seq = in.sequence("seq");
    entry.timestamp = in.requiredString("timestamp");
    entry.agent = in.requiredString("agent");
    entry.sessionID = in.optionalString("sessionID");
    entry.repoPath = in.optionalString("repoPath");
    entry.repoIdentity = in.optionalString("repoIdentity");
    entry.tool = in.requiredString("tool");
    entry.actionKind = in.requiredCase("actionKind", LedgerActionKind::other);
    entry.summary = in.requiredString("summary");
    entry.files = in.files("files");
    entry.risk = in.requiredCase("risk", LedgerRisk::low);
    entry.decision = in.requiredCase("decision", LedgerDecision::observed);
    entry.outcome = in.optionalCase<LedgerOutcome>("outcome");
    entry.decidedBy = in.actor("decidedBy");
    entry.surface = in.requiredCase("surface", LedgerSurface::notch);
    entry.policyRule = in.optionalString("policyRule");
    entry.enforcement = in.requiredCase("enforcement", LedgerEnforcement::observedOnly);
    entry.note = in.optionalString("note");
    entry.prevHash = in.requiredString("prevHash");
    entry.hash = in.requiredString("hash");
    // The reads above run to the end whatever they meet; the reader is asked once, here, whether
    // they went well, and a partly filled entry never leaves.
    if (!in.ok())
        return std::unexpected(LedgerError::malformedEntry);
    return entry;
}

std::string LedgerEntry::payloadJSON() const {
    return JSONValue(jsonObject(false)).canonical();
}

// The previous hash counts twice: once as the prefix and once inside the payload, which holds
// prevHash as a field.
std::string LedgerEntry::computeHash() const {
    return hashOf(prevHash, "", payloadJSON());
}

// Must come after the last change to any other field, since each of them is hashed.
void LedgerEntry::seal() {
    hash = computeHash();
}

LedgerEntry LedgerEntry::sealed() const {
    LedgerEntry copy = *this;
    copy.seal();
    return copy;
}

LedgerEntry LedgerEntry::chained(std::string_view newPrevHash) const {
    LedgerEntry copy = *this;
    // Set before sealing, because the new hash depends on it.
    copy.prevHash = std::string(newPrevHash);
    copy.seal();
    return copy;
}

ChainStatus verifyChain(std::span<const LedgerEntry> entries) {
    return verifyLinks(entries);
}

} // namespace tarnwick
