/*
 * Turns the viewer's JSON replies into typed records. `parseEnvelope` unwraps the reply first; its
 * result then goes to one of the parse functions, which creates a `Reader`, runs the record
 * readers over the value and ends in `finish`. The `Reader` carries one shared failure flag
 * through nested records and lists, so a single broken field anywhere makes the whole result
 * `invalid`. Record readers therefore return half-filled values after a failure, and these must
 * not be used before the flag has been checked.
 */
#include "Overbrow/LedgerViewer/LedgerParsing.h"

#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerReading.h"

#include "TarnwickProtocol/Core/ISO8601.h"

#include <initializer_list>

namespace overbrow {

namespace ledgerreading {

// The length is passed along, so a NUL inside the text does not end it. Bytes that are not valid
// UTF-8 become replacement characters instead of failing the read.
QString fromJSON(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Cleaning comes before the cap, so characters that are dropped do not use up any of the allowed
// length.
QString cleanAs(const QString &text, Clean clean) {
    switch (clean) {
    case Clean::asSent:
        return text;
    case Clean::cleaned:
        return LedgerParsing::cleanText(text);
    case Clean::cleanedCapped:
        return LedgerParsing::capText(LedgerParsing::cleanText(text));
    }
    return text;
}

// The gate that makes a failure stick: once `ok_` is false every key looks absent. A missing key
// is not a failure here; the calling read decides whether it needed the value.
const JSONValue *Reader::member(const JSONObject &o, std::string_view key) {
    return ok_ ? o.find(key) : nullptr;
}

const JSONObject &Reader::object(const JSONValue *value) {
    static const JSONObject empty;
    if (ok_ && value && value->objectValue())
        return *value->objectValue();
    ok_ = false;
    return empty;
}

// Only presence and type are required. An empty text, or one that cleaning empties, is accepted.
QString Reader::text(const JSONObject &o, std::string_view key, Clean clean) {
    const JSONValue *v = member(o, key);
    if (!v || !v->stringValue()) {
        ok_ = false;
        return {};
    }
    return cleanAs(fromJSON(*v->stringValue()), clean);
}

// After an earlier failure this gives none, just as for an absent key, so none alone does not show
// that the field was missing; `ok()` tells the two apart.
std::optional<QString> Reader::optText(const JSONObject &o, std::string_view key, Clean clean) {
    const JSONValue *v = member(o, key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->stringValue()) {
        ok_ = false;
        return std::nullopt;
    }
    return cleanAs(fromJSON(*v->stringValue()), clean);
}

// Emptiness is judged after cleaning: a note of one space and U+200B is cleaned to nothing and
// gives none. With `Clean::asSent` the same note would be kept.
std::optional<QString> Reader::optNonEmpty(const JSONObject &o, std::string_view key, Clean clean) {
    auto text = optText(o, key, clean);
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

QString Reader::textOrEmpty(const JSONObject &o, std::string_view key, Clean clean) {
    return optText(o, key, clean).value_or(QString());
}

// `raw` is written only when the text parsed, and keeps the sender's exact spelling, which
// formatting the parsed time again might not reproduce.
QDateTime Reader::time(const JSONObject &o, std::string_view key, QString *raw) {
    const JSONValue *v = member(o, key);
    if (!v || !v->stringValue()) {
        ok_ = false;
        return {};
    }
    const std::string &text = *v->stringValue();
    const auto parsed = tarnwick::iso8601::parseEither(text);
    if (!parsed) {
        ok_ = false;
        return {};
    }
    if (raw)
        *raw = fromJSON(text);
    return iso8601::fromTimestamp(*parsed);
}

// The limit is inclusive: 500 elements pass, 501 fail the whole read. The reference points into
// `o`, or to a static empty array after a failure.
const JSONArray &Reader::list(const JSONObject &o, std::string_view key) {
    static const JSONArray empty;
    const JSONValue *v = member(o, key);
    if (!v || !v->arrayValue() ||
        static_cast<qsizetype>(v->arrayValue()->size()) > LedgerParsing::maxItems) {
        ok_ = false;
        return empty;
    }
    return *v->arrayValue();
}

qint64 Reader::count(const JSONObject &o, std::string_view key) {
    const JSONValue *v = member(o, key);
    if (!v || !v->arrayValue()) {
        ok_ = false;
        return 0;
    }
    return static_cast<qint64>(v->arrayValue()->size());
}

// Ids and the digest are read as sent, so they still equal the viewer's own values; the texts are
// cleaned, and the long ones capped. If `value` is no object, `o` is empty and the remaining reads
// run harmlessly on it.
NeedsDecision readDecision(Reader &r, const JSONValue &value) {
    const JSONObject &o = r.object(&value);
    NeedsDecision d;
    d.id = r.text(o, "id", Clean::asSent);
    d.summary = r.text(o, "summary", Clean::cleanedCapped);
    d.rationale = r.textOrEmpty(o, "rationale", Clean::cleanedCapped);
    d.status = r.text(o, "status", Clean::cleaned);
    d.investigationId = r.optText(o, "investigationId", Clean::asSent);
    d.createdAt = r.time(o, "createdAt");
    d.updatedAt = r.time(o, "updatedAt", &d.updatedAtRaw);
    d.replacesDecisionId = r.optText(o, "replacesDecisionId", Clean::asSent);
    d.decidedReason = r.optText(o, "decidedReason", Clean::cleanedCapped);
    d.patchDigest = r.optText(o, "patchDigest", Clean::asSent);
    return d;
}

static QStringList readConditions(Reader &r, const JSONObject &o) {
    // `Reader::list` fails on a missing key, so absent and null are sorted out first: both mean no
    // conditions. Once the key holds anything else, it must be an array made up of texts.
    const JSONValue *v = o.find("conditions");
    if (!r.ok() || !v || v->isNull())
        return {};
    QStringList out;
    const JSONArray &items = r.list(o, "conditions");
    for (const JSONValue &item : items) {
        if (!item.stringValue()) {
            r.reject();
            return {};
        }
        out.push_back(cleanAs(fromJSON(*item.stringValue()), Clean::cleanedCapped));
    }
    return out;
}

NeedsLesson readLesson(Reader &r, const JSONValue &value) {
    const JSONObject &o = r.object(&value);
    NeedsLesson l;
    l.id = r.text(o, "id", Clean::asSent);
    l.summary = r.text(o, "summary", Clean::cleanedCapped);
    l.conditions = readConditions(r, o);
    l.status = r.text(o, "status", Clean::cleaned);
    l.applicability = r.optText(o, "applicability", Clean::cleanedCapped);
    l.evidenceStrength = r.optText(o, "evidenceStrength", Clean::cleanedCapped);
    l.investigationId = r.optText(o, "investigationId", Clean::asSent);
    l.createdAt = r.time(o, "createdAt");
    l.updatedAt = r.time(o, "updatedAt", &l.updatedAtRaw);
    return l;
}

} // namespace ledgerreading

namespace LedgerParsing {

using namespace ledgerreading;

namespace {

// Tab, line feed and carriage return count as dropped too; `cleanText` puts a space in their
// place. The range ends at U+009F, so the no-break space U+00A0 stays and is only trimmed at the
// ends.
bool dropped(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The space set of the trim: the space separators and tab (line breaks are not in it; the
// controls among them are gone by then, and U+2028 and U+2029 stay).
bool trimmedSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The values are given by position, so their order must follow the member order of
// `LedgerInvestigation`. A braced list is evaluated from left to right, so the fields are also
// read in that order.
LedgerInvestigation readInvestigation(Reader &r, const JSONValue &value) {
    const JSONObject &o = r.object(&value);
    return LedgerInvestigation{
        r.text(o, "id", Clean::asSent),
        r.text(o, "title", Clean::cleanedCapped),
        r.optNonEmpty(o, "source", Clean::cleanedCapped),
        r.text(o, "status", Clean::cleaned),
        r.optNonEmpty(o, "severity", Clean::cleaned),
        r.textOrEmpty(o, "summary", Clean::cleanedCapped),
        r.time(o, "createdAt"),
        r.time(o, "updatedAt"),
    };
}

LedgerEvidenceRow readEvidenceRow(Reader &r, const JSONValue &value) {
    const JSONObject &o = r.object(&value);
    return LedgerEvidenceRow{
        r.text(o, "artifactId", Clean::cleaned),
        r.optNonEmpty(o, "artifactUri", Clean::cleaned),
        r.text(o, "relation", Clean::cleaned),
        r.optNonEmpty(o, "note", Clean::cleanedCapped),
    };
}

// The evidence rows share this `Reader`, so one malformed row, or more than 500 of them, fails the
// finding and with it the list that holds it.
LedgerFinding readFinding(Reader &r, const JSONValue &value) {
    const JSONObject &o = r.object(&value);
    return LedgerFinding{
        r.text(o, "id", Clean::asSent),
        r.text(o, "title", Clean::cleanedCapped),
        r.optNonEmpty(o, "detail", Clean::cleanedCapped),
        r.text(o, "severity", Clean::cleaned),
        r.text(o, "status", Clean::cleaned),
        r.elements(r.list(o, "evidence"), readEvidenceRow),
    };
}

// `score` and `current` have no `Reader` method, so they are looked up directly and rejected by
// hand when absent or of another type. After an earlier failure that second rejection changes
// nothing.
RecallHit readRecallHit(Reader &r, const JSONValue &value) {
    const JSONObject &o = r.object(&value);
    RecallHit h;
    h.objectType = r.text(o, "objectType", Clean::cleaned);
    h.id = r.text(o, "id", Clean::asSent);
    h.investigationId = r.optText(o, "investigationId", Clean::asSent);
    h.title = r.text(o, "title", Clean::cleanedCapped);
    if (const JSONValue *score = o.find("score"); score && score->doubleValue())
        h.score = *score->doubleValue();
    else
        r.reject();
    h.tier = r.text(o, "tier", Clean::cleaned);
    h.matchedField = r.text(o, "matchedField", Clean::cleaned);
    h.snippet = r.text(o, "snippet", Clean::cleanedCapped);
    if (const JSONValue *current = o.find("current"); current && current->boolValue())
        h.current = *current->boolValue();
    else
        r.reject();
    return h;
}

// The id length is first tested in UTF-16 units, which are never fewer than the graphemes, so the
// costlier count runs only above 200 units: 150 emoji of two units each make 300 units but 150
// graphemes, and pass. A `note` that is not a text is left unset without failing the record,
// unlike in `optText`.
LedgerLessonEvidence readLessonEvidence(Reader &r, const JSONValue &value) {
    const JSONObject &o = r.object(&value);
    LedgerLessonEvidence e;
    e.artifactId = r.text(o, "artifactId", Clean::asSent);
    // A report id goes back to the ledger in a promotion, so it must be exactly what a user
    // would read: no invisible or surrounding characters, and short.
    if (r.ok() && (e.artifactId.isEmpty() || cleanText(e.artifactId) != e.artifactId ||
                   (e.artifactId.size() > 200 && Text::graphemeCount(e.artifactId) > 200)))
        r.reject();
    e.relation = r.text(o, "relation", Clean::asSent);
    if (const JSONValue *note = o.find("note"); note && note->stringValue())
        e.note = fromJSON(*note->stringValue());
    return e;
}

// The list of a list result: the result itself, else the first of `keys` that holds an array.
const JSONArray &arrayResult(Reader &r, const JSONValue &result,
                             std::initializer_list<std::string_view> keys) {
    static const JSONArray empty;
    const JSONArray *found = result.arrayValue();
    // A bare array is taken as it is. In an object, a key that holds something other than an array
    // is passed over: `{"investigations": null, "items": [...]}` yields the items.
    if (!found) {
        if (const JSONObject *o = result.objectValue()) {
            for (std::string_view key : keys) {
                const JSONValue *v = o->find(key);
                if (v && v->arrayValue()) {
                    found = v->arrayValue();
                    break;
                }
            }
        }
    }
    // Finding no array at all is a failure, not an empty list; only an array that is really empty
    // gives an empty result.
    if (!found || static_cast<qsizetype>(found->size()) > maxItems) {
        r.reject();
        return empty;
    }
    return *found;
}

} // namespace

QString cleanText(const QString &text) {
    const qsizetype n = text.size();
    const QChar *s = text.constData();
    // Most texts need nothing, and the others only a few changes: the runs between them are
    // copied whole, and a text without any is shared, not copied.
    QString out;
    bool changed = false;
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Surrogates are never among the dropped code points; they pass as they are.
        const char16_t u = s[i].unicode();
        if (!dropped(u))
            continue;
        if (!changed)
            out.reserve(n);
        changed = true;
        // Copies the untouched stretch before the dropped character. For "a\tb" the loop stops at
        // index 1, appends "a" and a space and sets `run` to 2; the append after the loop then
        // adds "b".
        out.append(s + run, i - run);
        if (u == 0x09 || u == 0x0A || u == 0x0D)
            out.append(u' ');
        run = i + 1;
    }
    if (changed)
        out.append(s + run, n - run);
    else
        out = text;
    // Trimming has to follow the replacement: a leading line feed has become a space by now and
    // goes with the others, so "\nA" ends as "A".
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && trimmedSpace(out.at(begin)))
        ++begin;
    while (end > begin && trimmedSpace(out.at(end - 1)))
        --end;
    if (begin == 0 && end == out.size())
        return out;
    return out.mid(begin, end - begin);
}

QString capText(const QString &text) {
    // A character is at least one UTF-16 unit, so a short text cannot be over the cap.
    if (text.size() <= maxText)
        return text;
    // The limit counts graphemes, so a base letter is not cut from its combining marks, and the
    // result may still be longer than `maxText` UTF-16 units.
    return Text::graphemePrefix(text, maxText);
}

LedgerResult<QDateTime> parseStamp(const QString &text) {
    const auto parsed = iso8601::parse(text, iso8601::Fraction::optional);
    if (!parsed)
        return std::unexpected(LedgerViewerError::invalid);
    return *parsed;
}

// There are three outcomes: a body that is not an object with a boolean `ok` is `invalid`, a true
// `ok` hands on the result, and a false one becomes the error that `classify` picks.
LedgerResult<JSONValue> parseEnvelope(const QByteArray &body) {
    auto parsed = JSONValue::parseBytes(std::string_view(body.constData(), body.size()));
    if (!parsed || !parsed->objectValue())
        return std::unexpected(LedgerViewerError::invalid);
    const JSONValue *ok = (*parsed)["ok"];
    if (!ok || !ok->boolValue())
        return std::unexpected(LedgerViewerError::invalid);
    if (*ok->boolValue()) {
        // The result is moved out of the parsed tree, which is local and ends here, so a large
        // reply is not copied. A missing result gives null, which the record parsers then refuse
        // because they need an object or an array.
        if (JSONValue *result = parsed->objectValue()->find("result"))
            return std::move(*result);
        return JSONValue();
    }
    const JSONValue *code = (*parsed)["error"];
    const JSONValue *message = (*parsed)["message"];
    // No HTTP status is known here, so 0 leaves the choice to the texts. A code or message that is
    // missing or not a text counts as empty, and with both empty the error is `service`.
    return std::unexpected(classify(
        0, code && code->stringValue() ? fromJSON(*code->stringValue()) : QString(),
        message && message->stringValue() ? fromJSON(*message->stringValue()) : QString()));
}

// The order of the tests decides mixed cases. A 404 whose message says "Unknown method" is
// `unsupported`, not `notFound`, because the method test runs first; a 403 with the code
// "not_found" is `denied`. What matches nothing is `service`.
LedgerViewerError classify(int status, const QString &code, const QString &message) {
    const QString c = code.toLower();
    const QString m = message.toLower();
    if (m.contains(u"unknown method") || m.contains(u"method not allowed") ||
        c.contains(u"unknown_method"))
        return LedgerViewerError::unsupported;
    if (status == 401 || status == 403 || c.contains(u"unauthorized") || c.contains(u"forbidden") ||
        c.contains(u"denied"))
        return LedgerViewerError::denied;
    if (status == 404 || c.contains(u"notfound") || c.contains(u"not_found"))
        return LedgerViewerError::notFound;
    return LedgerViewerError::service;
}

LedgerResult<LedgerInvestigation> parseInvestigation(const JSONValue &value) {
    Reader r;
    // `finish` takes the reader by reference and asks `ok()` in its body, after both arguments
    // have been evaluated, so it sees failures from the read in the same call. The other parse
    // functions rely on this too.
    return finish(r, readInvestigation(r, value));
}

LedgerResult<QList<LedgerInvestigation>> parseInvestigations(const JSONValue &result) {
    Reader r;
    const JSONArray &items = arrayResult(r, result, {"investigations", "items"});
    return finish(r, r.elements(items, readInvestigation));
}

LedgerResult<LedgerFinding> parseFinding(const JSONValue &value) {
    Reader r;
    return finish(r, readFinding(r, value));
}

LedgerResult<NeedsDecision> parseDecision(const JSONValue &value) {
    Reader r;
    return finish(r, readDecision(r, value));
}

LedgerResult<NeedsLesson> parseLesson(const JSONValue &value) {
    Reader r;
    return finish(r, readLesson(r, value));
}

LedgerResult<QList<NeedsLesson>> parseLessons(const JSONValue &result) {
    Reader r;
    const JSONArray &items = arrayResult(r, result, {"lessons", "items"});
    return finish(r, r.elements(items, readLesson));
}

LedgerResult<QList<RecallHit>> parseRecall(const JSONValue &result) {
    Reader r;
    const JSONArray &items = arrayResult(r, result, {"results", "hits", "items"});
    return finish(r, r.elements(items, readRecallHit));
}

// Works without a `Reader` and is lenient: an observation of another kind or shape is skipped, not
// rejected. One incomplete scan is enough, even if a later one covered everything.
bool scanCoverageIncomplete(const JSONArray &observations) {
    for (const JSONValue &observation : observations) {
        const JSONValue *kind = observation["kind"];
        if (!kind || !kind->stringValue() || *kind->stringValue() != "scan_completed")
            continue;
        const JSONValue *payload = observation["payload"];
        const JSONValue *coverage = payload ? (*payload)["coverage"] : nullptr;
        if (!coverage || !coverage->objectValue())
            continue;
        const JSONValue *complete = (*coverage)["coverageComplete"];
        // An empty optional does not equal false, so a `coverageComplete` that is no boolean does
        // not count as incomplete by itself. The skipped files are looked at in that case, and
        // also when the flag is true.
        if (complete && complete->boolValue() == false)
            return true;
        const JSONValue *skipped = (*coverage)["skippedFiles"];
        if (skipped && skipped->arrayValue() && !skipped->arrayValue()->empty())
            return true;
    }
    return false;
}

LedgerResult<InvestigationDetail> parseInvestigationDetail(const JSONValue &result) {
    Reader r;
    const JSONObject &o = r.object(&result);
    InvestigationDetail d;
    // Must come before the scan below: a successful count proves that `observations` is present
    // and an array, which is what allows the unchecked dereferences there. Unlike the lists
    // further down, it has no limit of 500.
    d.observations = r.count(o, "observations");
    if (r.ok())
        d.scanCoverageIncomplete = scanCoverageIncomplete(*o.find("observations")->arrayValue());
    // A missing investigation is passed on as a null value, which `readInvestigation` rejects
    // because it is not an object. The temporary lives until the call returns, and the record
    // keeps no reference to it.
    d.investigation = readInvestigation(
        r, r.ok() && o.find("investigation") ? *o.find("investigation") : JSONValue());
    d.findings = r.elements(r.list(o, "findings"), readFinding);
    d.decisions = r.elements(r.list(o, "decisions"), readDecision);
    d.lessons = r.elements(r.list(o, "lessons"), readLesson);
    // Tasks and contributions must be arrays, but only their number is kept; their elements are
    // never checked.
    d.tasks = r.count(o, "tasks");
    d.contributions = r.count(o, "contributions");
    return finish(r, std::move(d));
}

LedgerResult<LedgerLessonDetail> parseLessonDetail(const JSONValue &result) {
    Reader r;
    const JSONObject &o = r.object(&result);
    // The id and the investigation come from the nested `lesson` object, while the evidence list
    // sits beside it in the outer one. A missing lesson arrives as a null pointer, which `object`
    // rejects.
    const JSONObject &lesson = r.object(r.ok() ? o.find("lesson") : nullptr);
    LedgerLessonDetail d;
    d.lessonId = r.text(lesson, "id", Clean::asSent);
    d.evidence = r.elements(r.list(o, "evidence"), readLessonEvidence);
    d.investigationId = r.optText(lesson, "investigationId", Clean::asSent);
    return finish(r, std::move(d));
}

} // namespace LedgerParsing

} // namespace overbrow
