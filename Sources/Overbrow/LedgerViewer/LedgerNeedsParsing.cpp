// The reader of the needs-attention result. Unlike the other readers it passes over review
// entries that have no identifier and list texts that come out empty, but a value of the
// wrong type still gives up the whole payload.

#include "Overbrow/LedgerViewer/LedgerParsing.h"
#include "Overbrow/LedgerViewer/LedgerReading.h"

namespace overbrow {

using namespace ledgerreading;

namespace {

// The object of a review map, or an empty map (`present` false) when the key is absent or
// null; anything but an object, or more than the list limit of keys, fails.
const JSONObject *reviewMap(Reader &r, const JSONValue *value) {
    if (!value || value->isNull())
        return nullptr;
    const JSONObject &o = r.object(value);
    if (static_cast<qsizetype>(o.size()) > LedgerParsing::maxItems)
        r.reject();
    // Null stands for both "nothing there" and "failed"; callers return an empty map either way,
    // and the failure itself stays in `r`.
    return r.ok() ? &o : nullptr;
}

// An identifier that a review entry needs: none when absent, null or empty (the entry is
// passed over); a value of another type fails.
std::optional<QString> entryId(Reader &r, const JSONObject &o, std::string_view key) {
    const JSONValue *v = o.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->stringValue()) {
        r.reject();
        return std::nullopt;
    }
    if (v->stringValue()->empty())
        return std::nullopt;
    return LedgerParsing::cleanText(fromJSON(*v->stringValue()));
}

QList<ReviewFlagEvidence> readFlagEvidence(Reader &r, const JSONObject &flag) {
    QList<ReviewFlagEvidence> out;
    const JSONValue *v = flag.find("evidence");
    // Absent or null evidence leaves the flag valid with an empty list.
    if (!v || v->isNull())
        return out;
    const JSONArray &items = r.list(flag, "evidence");
    for (const JSONValue &item : items) {
        const JSONObject &o = r.object(&item);
        const auto artifactId = entryId(r, o, "artifactId");
        // This test must precede the one for a missing identifier: `entryId` returns nothing in
        // both cases, and only `r` tells a wrong type, which ends the read, from an entry to pass
        // over.
        if (!r.ok())
            return {};
        // The entry is passed over before its other fields are read, so a wrong type in those does
        // not fail the payload.
        if (!artifactId)
            continue;
        ReviewFlagEvidence e{*artifactId, r.optNonEmpty(o, "artifactUri", Clean::cleaned),
                             r.optNonEmpty(o, "note", Clean::cleanedCapped)};
        if (!r.ok())
            return {};
        out.push_back(std::move(e));
    }
    return out;
}

// A JSON array of texts, cleaned and capped, empty ones dropped.
QStringList readTextList(Reader &r, const JSONObject &o, std::string_view key) {
    QStringList out;
    for (const JSONValue &item : r.list(o, key)) {
        if (!item.stringValue()) {
            r.reject();
            return {};
        }
        QString text = cleanAs(fromJSON(*item.stringValue()), Clean::cleanedCapped);
        // Emptiness is judged after cleaning, so a text that cleaning reduces to nothing is
        // dropped as well, while a single entry that is not a string has already given up the
        // list.
        if (!text.isEmpty())
            out.push_back(std::move(text));
    }
    return out;
}

bool absentOrNull(const JSONObject &o, std::string_view key) {
    const JSONValue *v = o.find(key);
    return !v || v->isNull();
}

std::optional<QString> packetText(Reader &r, const JSONObject &o, std::string_view key) {
    return r.optNonEmpty(o, key, Clean::cleanedCapped);
}

std::optional<ReviewVerification> readVerification(Reader &r, const JSONValue *value) {
    // No verification at all stays distinct from a verification object without a verdict, which is
    // kept and gets the verdict "missing".
    if (!value || value->isNull())
        return std::nullopt;
    const JSONObject &o = r.object(value);
    ReviewVerification v;
    v.verdict = r.optNonEmpty(o, "verdict", Clean::cleaned).value_or(QStringLiteral("missing"));
    v.claim = packetText(r, o, "claim");
    v.baseSha = packetText(r, o, "baseSha");
    v.headSha = packetText(r, o, "headSha");
    v.beforeDigest = packetText(r, o, "beforeDigest");
    v.afterDigest = packetText(r, o, "afterDigest");
    return v;
}

// Each field of a packet is optional, so an empty object gives a packet with empty lists and no
// texts. Failures are not tested here but left in `r`, which `readPackets` checks before it stores
// the packet.
ReviewPacket readPacket(Reader &r, const JSONObject &o) {
    ReviewPacket p;
    if (!absentOrNull(o, "changedFiles"))
        p.changedFiles = readTextList(r, o, "changedFiles");
    if (!absentOrNull(o, "limits"))
        p.limits = readTextList(r, o, "limits");
    p.findingId = packetText(r, o, "findingId");
    p.findingTitle = packetText(r, o, "findingTitle");
    p.patchDigest = packetText(r, o, "patchDigest");
    p.targetAssetKey = packetText(r, o, "targetAssetKey");
    p.verification = readVerification(r, o.find("verification"));
    return p;
}

// Reads the flags by decision in three levels: decision key, flags, evidence of each flag. Entries
// without an identifier drop out at their own level, while any failure empties the whole result.
std::map<QString, QList<ReviewFlag>> readFlags(Reader &r, const JSONValue *value) {
    std::map<QString, QList<ReviewFlag>> out;
    const JSONObject *map = reviewMap(r, value);
    if (!map)
        return out;
    for (const auto &[key, list] : *map) {
        // The length is checked before any flag is read. A null list under a key fails here,
        // unlike a null in place of the whole map, which reads as no flags.
        if (!list.arrayValue() ||
            static_cast<qsizetype>(list.arrayValue()->size()) > LedgerParsing::maxItems) {
            r.reject();
            return {};
        }
        QList<ReviewFlag> flags;
        for (const JSONValue &item : *list.arrayValue()) {
            const JSONObject &o = r.object(&item);
            const auto lessonId = entryId(r, o, "lessonId");
            if (!r.ok())
                return {};
            if (!lessonId)
                continue;
            ReviewFlag flag;
            flag.lessonId = *lessonId;
            flag.evidence = readFlagEvidence(r, o);
            flag.lessonSummary = r.textOrEmpty(o, "lessonSummary", Clean::cleanedCapped);
            flag.lessonStatus = r.textOrEmpty(o, "lessonStatus", Clean::cleaned);
            // Checked once for the three reads above, so that a half-read flag is never stored.
            if (!r.ok())
                return {};
            flags.push_back(std::move(flag));
        }
        // A key that cleans to nothing names no decision; it is dropped like a packet's.
        const QString cleanedKey = LedgerParsing::cleanText(fromJSON(key));
        // A decision whose flags were all passed over gets no entry, and `flags` answers an empty
        // list for it just as for an unknown decision. If two keys clean to the same text, the one
        // visited later replaces the earlier.
        if (!flags.isEmpty() && !cleanedKey.isEmpty())
            out[cleanedKey] = std::move(flags);
    }
    return out;
}

std::map<QString, ReviewPacket> readPackets(Reader &r, const JSONValue *value) {
    std::map<QString, ReviewPacket> out;
    const JSONObject *map = reviewMap(r, value);
    if (!map)
        return out;
    for (const auto &[key, packet] : *map) {
        const JSONObject &o = r.object(&packet);
        // Comes before the key test, so a packet that is not an object fails the payload even
        // under a key that would be dropped.
        if (!r.ok())
            return {};
        const QString cleanedKey = LedgerParsing::cleanText(fromJSON(key));
        // Dropped before the packet's fields are read, so their types do not matter; `readFlags`
        // tests its key last, and a bad flag under such a key still fails.
        if (cleanedKey.isEmpty())
            continue;
        ReviewPacket read = readPacket(r, o);
        if (!r.ok())
            return {};
        out[cleanedKey] = std::move(read);
    }
    return out;
}

} // namespace

// The list is built on the first call and then shared, so the reference stays valid for later use.
const QStringList &ReviewPacket::limitLines() {
    static const QStringList lines{
        QStringLiteral("A passing check is about the recorded revisions, not a deployed system."),
        QStringLiteral("An inconclusive or failed check does not approve the patch."),
        QStringLiteral("Accepting records a human decision. It does not record a verified "
                       "deployed outcome."),
    };
    return lines;
}

QString ReviewPacket::missingClaim() {
    return QStringLiteral("No verification report is bound to this patch.");
}

QList<ReviewFlag> NeedsPayload::flags(const QString &decisionId) const {
    // The maps are stored under cleaned keys, so the identifier has to be cleaned the same way or
    // a raw one could miss its entry.
    const auto found = reviewFlags.find(LedgerParsing::cleanText(decisionId));
    return found == reviewFlags.end() ? QList<ReviewFlag>() : found->second;
}

// Returns nothing, rather than an empty packet, for a decision without one, so the caller can tell
// the two apart.
std::optional<ReviewPacket> NeedsPayload::packet(const QString &decisionId) const {
    const auto found = reviewPackets.find(LedgerParsing::cleanText(decisionId));
    if (found == reviewPackets.end())
        return std::nullopt;
    return found->second;
}

namespace LedgerParsing {

// Reads the map on its own with a fresh reader; an absent or null value is a success with no
// flags.
LedgerResult<std::map<QString, QList<ReviewFlag>>> parseReviewFlags(const JSONValue *value) {
    Reader r;
    return finish(r, readFlags(r, value));
}

LedgerResult<std::map<QString, ReviewPacket>> parseReviewPackets(const JSONValue *value) {
    Reader r;
    return finish(r, readPackets(r, value));
}

// Reads the two record lists first, then the two review maps, all through one reader, so a failure
// in any part gives up the whole result.
LedgerResult<NeedsPayload> parseNeedsAttention(const JSONValue &result) {
    Reader r;
    const JSONObject &o = r.object(&result);
    const JSONArray &decisions = r.list(o, "proposedDecisions");
    const JSONArray &lessons = r.list(o, "lessonsInFlight");
    NeedsPayload payload;
    payload.decisions = r.elements(decisions, readDecision);
    payload.lessons = r.elements(lessons, readLesson);
    // The maps are read only once both lists have succeeded. Either key may be missing: `find`
    // then gives null, which `reviewMap` turns into an empty map, so a result without review data
    // still parses.
    if (r.ok()) {
        payload.reviewFlags = readFlags(r, o.find("reviewFlagsByDecision"));
        payload.reviewPackets = readPackets(r, o.find("reviewByDecision"));
    }
    return finish(r, std::move(payload));
}

} // namespace LedgerParsing

} // namespace overbrow
