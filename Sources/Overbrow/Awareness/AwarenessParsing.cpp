/*
 * Builds the params of the awareness call and turns its JSON reply into typed values. The presence
 * of one key decides whether a reply is read as the unchanged form or as a full summary. Either
 * way a single Reader passes through every nested record and carries one failure flag, which the
 * form's function checks before it returns a value. Record readers may therefore return
 * half-filled rows after a failure, and their results count only once that check has passed.
 */
#include "Overbrow/Awareness/AwarenessParsing.h"

#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerParsing.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace overbrow {

using tarnwick::JSONArray;
using tarnwick::JSONObject;
using tarnwick::JSONValue;

// The inverse of kindFromRaw; the two must change together. A further enumerator would come out as
// "lesson" here until it gets its own case.
QString AwarenessNeedsYouRow::rawValue(Kind kind) {
    return kind == Kind::decision ? QStringLiteral("decision") : QStringLiteral("lesson");
}

std::optional<AwarenessNeedsYouRow::Kind> AwarenessNeedsYouRow::kindFromRaw(const QString &raw) {
    if (raw == QLatin1String("decision"))
        return Kind::decision;
    if (raw == QLatin1String("lesson"))
        return Kind::lesson;
    return std::nullopt;
}

namespace AwarenessParsing {

namespace {

// How much a text is altered on the way in. Ids and cursors are read asSent, since a changed
// character would no longer match the ledger's own value. Titles, summaries and reasons are
// cleaned and capped, while short words such as status and severity are only cleaned.
enum class Clean { asSent, cleaned, cleanedCapped };

QString cleanAs(const std::string &text, Clean clean) {
    const QString value = QString::fromStdString(text);
    switch (clean) {
    case Clean::asSent:
        return value;
    case Clean::cleaned:
        return LedgerParsing::cleanText(value);
    case Clean::cleanedCapped:
        // Cleaning comes first, so the cap applies to the text that is kept.
        return LedgerParsing::capText(LedgerParsing::cleanText(value));
    }
    return value;
}

// Remembers the first broken rule; every read after it gives an empty value, so a record
// reader reads its fields in order and asks once at the end.
class Reader {
public:
    bool ok() const { return ok_; }
    void reject() { ok_ = false; }

    // On failure it returns a shared empty object instead of a null, so callers can go on reading
    // fields without a check. Otherwise the reference points into the parsed reply, which must
    // outlive its use. After an earlier failure even a good object gives the empty one.
    const JSONObject &object(const JSONValue *value) {
        static const JSONObject none;
        if (ok_ && value)
            if (const JSONObject *o = value->objectValue())
                return *o;
        ok_ = false;
        return none;
    }

    const JSONObject &object(const JSONObject &o, std::string_view key) {
        return object(member(o, key));
    }

    // A missing key, a null or another type breaks the rule, but an empty string is accepted.
    QString text(const JSONObject &o, std::string_view key, Clean clean) {
        const JSONValue *v = member(o, key);
        if (!v || !v->stringValue()) {
            ok_ = false;
            return {};
        }
        return cleanAs(*v->stringValue(), clean);
    }

    // A missing key and an explicit null both mean absent and are no failure. Only a value of
    // another type rejects the reply.
    std::optional<QString> optString(const JSONObject &o, std::string_view key, Clean clean) {
        const JSONValue *v = member(o, key);
        if (!v || v->isNull())
            return std::nullopt;
        if (!v->stringValue()) {
            ok_ = false;
            return std::nullopt;
        }
        return cleanAs(*v->stringValue(), clean);
    }

    // Accepts whole numbers from 0 to 999,999,999. So 7 and 7.0 both give 7, while 7.5, -1 and
    // 1,000,000,000 reject the reply.
    std::int64_t count(const JSONObject &o, std::string_view key) {
        const JSONValue *v = member(o, key);
        if (!v) {
            ok_ = false;
            return 0;
        }
        std::optional<std::int64_t> n = v->intValue();
        if (!n && v->kind() == JSONValue::Kind::floating) {
            // A number written with a fraction of zero ("7.0") is still a whole count.
            const double d = *v->doubleValue();
            // The range is tested before the cast, because converting a double that does not fit
            // the integer type is undefined behaviour.
            if (std::isfinite(d) && std::trunc(d) == d && d >= 0 && d < 1e9)
                n = std::int64_t(d);
        }
        if (!n || *n < 0 || *n >= 1'000'000'000) {
            ok_ = false;
            return 0;
        }
        return *n;
    }

    // The test is whether a boolean is there, not what it says, so a sent false is accepted. A
    // returned false can also mean failure, which only ok() tells apart.
    bool flag(const JSONObject &o, std::string_view key) {
        const JSONValue *v = member(o, key);
        if (!v || !v->boolValue()) {
            ok_ = false;
            return false;
        }
        return *v->boolValue();
    }

    QDateTime stamp(const JSONObject &o, std::string_view key) {
        const JSONValue *v = member(o, key);
        if (!v || !v->stringValue()) {
            ok_ = false;
            return {};
        }
        return stampText(*v->stringValue());
    }

    std::optional<QDateTime> optStamp(const JSONObject &o, std::string_view key) {
        const JSONValue *v = member(o, key);
        if (!v || v->isNull())
            return std::nullopt;
        if (!v->stringValue()) {
            ok_ = false;
            return std::nullopt;
        }
        QDateTime t = stampText(*v->stringValue());
        // A string that is no valid time has just cleared the flag; returning nothing keeps an
        // invalid QDateTime out of the optional.
        if (!ok_)
            return std::nullopt;
        return t;
    }

    // The length may have a fraction, such as 0.5, but must be finite and above zero.
    double windowLength(const JSONObject &o, std::string_view key) {
        const JSONValue *v = member(o, key);
        const std::optional<double> d = v ? v->doubleValue() : std::nullopt;
        if (!d || !std::isfinite(*d) || *d <= 0) {
            ok_ = false;
            return 0;
        }
        return *d;
    }

    QString cursor(const JSONObject &o) {
        const QString c = text(o, "cursor", Clean::asSent);
        // The flag is tested first because text gives an empty string after a failure. A cursor of
        // exactly maxCursor characters passes and one more is refused.
        if (ok_ && (c.isEmpty() || Text::graphemeCount(c) > maxCursor))
            ok_ = false;
        return ok_ ? c : QString();
    }

    const JSONArray &array(const JSONObject &o, std::string_view key) {
        static const JSONArray none;
        const JSONValue *v = member(o, key);
        const JSONArray *a = v ? v->arrayValue() : nullptr;
        // An empty array is valid and 100 rows still pass; 101 rows, a missing key or another type
        // reject the reply.
        if (!a || qsizetype(a->size()) > maxRows) {
            ok_ = false;
            return none;
        }
        return *a;
    }

    // Reads the elements in order and stops at the first bad one. If the second of three rows is
    // broken, the third is not read and the first is dropped with it.
    template <typename T, typename Read> QList<T> rows(const JSONArray &array, Read read) {
        QList<T> out;
        if (!ok_)
            return out;
        out.reserve(qsizetype(array.size()));
        for (const JSONValue &element : array) {
            const JSONObject &row = object(&element);
            T value = read(row);
            // Must follow each read, since a record reader returns a partly filled value after a
            // failure.
            if (!ok_)
                return {};
            out.push_back(std::move(value));
        }
        return out;
    }

private:
    // This is what makes a failure stick: once the flag is down, every lookup finds nothing.
    // Required fields then take their missing branch and optional ones come back absent. A new
    // field reader should look its key up here.
    const JSONValue *member(const JSONObject &o, std::string_view key) const {
        return ok_ ? o.find(key) : nullptr;
    }

    QDateTime stampText(const std::string &text) {
        const auto parsed =
            iso8601::parse(QString::fromStdString(text), iso8601::Fraction::optional);
        if (!parsed) {
            ok_ = false;
            return {};
        }
        return *parsed;
    }

    bool ok_ = true;
};

AwarenessNeedsYouRow needsYouRow(Reader &r, const JSONObject &o) {
    AwarenessNeedsYouRow row;
    // After a failed read the text is empty, which matches neither kind, so that case also ends in
    // the reject below, where a second rejection changes nothing.
    const auto kind = AwarenessNeedsYouRow::kindFromRaw(r.text(o, "kind", Clean::asSent));
    if (!kind) {
        r.reject(); // a third kind, or one of the two in another letter case
        return row;
    }
    row.kind = *kind;
    row.id = r.text(o, "id", Clean::asSent);
    row.investigationId = r.optString(o, "investigationId", Clean::asSent);
    row.investigationTitle = r.optString(o, "investigationTitle", Clean::cleanedCapped);
    row.summary = r.text(o, "summary", Clean::cleanedCapped);
    row.createdAt = r.stamp(o, "createdAt");
    row.reviewFlagCount = r.count(o, "reviewFlagCount");
    return row;
}

std::optional<AwarenessTask> currentTask(Reader &r, const JSONObject &o) {
    // Looks the key up directly, so it also runs after a failure. That does no harm, because the
    // object and its fields then read as empty and the row is discarded.
    const JSONValue *v = o.find("currentTask");
    if (!v || v->isNull())
        return std::nullopt;
    // A task may be absent, but one that is present must have all three of its fields.
    const JSONObject &task = r.object(v);
    AwarenessTask t;
    t.id = r.text(task, "id", Clean::asSent);
    t.title = r.text(task, "title", Clean::cleanedCapped);
    t.status = r.text(task, "status", Clean::cleaned);
    return t;
}

AwarenessInvestigationRow investigationRow(Reader &r, const JSONObject &o, bool blocked) {
    AwarenessInvestigationRow row;
    row.currentTask = currentTask(r, o);
    row.investigationId = r.text(o, "investigationId", Clean::asSent);
    row.title = r.text(o, "title", Clean::cleanedCapped);
    row.severity = r.optString(o, "severity", Clean::cleaned);
    row.status = r.text(o, "status", Clean::cleaned);
    row.statusRule = r.optString(o, "statusRule", Clean::cleaned);
    row.statusChangedAt = r.optStamp(o, "statusChangedAt");
    row.updatedAt = r.stamp(o, "updatedAt");
    // Only the blocked list must give a reason. In an active row the field stays unset, even if
    // the reply carries one.
    if (blocked)
        row.reason = r.text(o, "reason", Clean::cleanedCapped);
    return row;
}

AwarenessResolvedRow resolvedRow(Reader &r, const JSONObject &o) {
    AwarenessResolvedRow row;
    row.investigationId = r.text(o, "investigationId", Clean::asSent);
    row.title = r.text(o, "title", Clean::cleanedCapped);
    row.severity = r.optString(o, "severity", Clean::cleaned);
    row.statusRule = r.optString(o, "statusRule", Clean::cleaned);
    row.statusChangedAt = r.optStamp(o, "statusChangedAt");
    return row;
}

LedgerResult<AwarenessResult> unchanged(Reader &r, const JSONObject &o) {
    // The key's presence alone chose this form, so a reply with "unchanged" set to false is
    // refused here and not read as a summary.
    if (!r.flag(o, "unchanged"))
        return std::unexpected(LedgerViewerError::invalid);
    AwarenessUnchanged u;
    u.cursor = r.cursor(o);
    u.validUntil = r.optStamp(o, "validUntil");
    u.generatedAt = r.stamp(o, "generatedAt");
    if (!r.ok())
        return std::unexpected(LedgerViewerError::invalid);
    return AwarenessResult(std::move(u));
}

// Fetches the nested objects first. If one is missing, the reads below run against empty objects
// and yield empty values until the check at the end.
LedgerResult<AwarenessResult> summary(Reader &r, const JSONObject &o) {
    const JSONObject &window = r.object(o, "window");
    const JSONObject &counts = r.object(o, "counts");
    const JSONObject &truncated = r.object(o, "truncated");
    const JSONObject &operations = r.object(o, "operations");
    const JSONObject &needsYouCounts = r.object(counts, "needsYou");
    const JSONObject &deliveries = r.object(operations, "deliveries");

    AwarenessSummary s;
    s.windowHours = r.windowLength(window, "hours");
    s.cursor = r.cursor(o);
    s.generatedAt = r.stamp(o, "generatedAt");
    s.windowSince = r.stamp(window, "since");
    s.validUntil = r.optStamp(o, "validUntil");

    s.counts.needsYouDecisions = r.count(needsYouCounts, "decisions");
    s.counts.needsYouLessons = r.count(needsYouCounts, "lessons");
    s.counts.needsYouTotal = r.count(needsYouCounts, "total");
    s.counts.active = r.count(counts, "active");
    s.counts.blocked = r.count(counts, "blocked");
    s.counts.open = r.count(counts, "open");
    s.counts.resolvedRecent = r.count(counts, "resolvedRecent");
    s.counts.resolvedRecentImportant = r.count(counts, "resolvedRecentImportant");
    s.counts.cleanRecent = r.count(counts, "cleanRecent");

    // The array is fetched before rows starts, so a missing or overlong list has already cleared
    // the flag and rows returns at its first test.
    s.needsYou = r.rows<AwarenessNeedsYouRow>(
        r.array(o, "needsYou"), [&](const JSONObject &row) { return needsYouRow(r, row); });
    s.active = r.rows<AwarenessInvestigationRow>(r.array(o, "active"), [&](const JSONObject &row) {
        return investigationRow(r, row, false);
    });
    s.blocked =
        r.rows<AwarenessInvestigationRow>(r.array(o, "blocked"), [&](const JSONObject &row) {
            return investigationRow(r, row, true);
        });
    s.resolvedRecent = r.rows<AwarenessResolvedRow>(
        r.array(o, "resolvedRecent"), [&](const JSONObject &row) { return resolvedRow(r, row); });

    s.truncated.needsYou = r.flag(truncated, "needsYou");
    s.truncated.active = r.flag(truncated, "active");
    s.truncated.blocked = r.flag(truncated, "blocked");
    s.truncated.resolvedRecent = r.flag(truncated, "resolvedRecent");

    s.operations.deliveriesReceived = r.count(deliveries, "received");
    s.operations.deliveriesFailed = r.count(deliveries, "failed");
    s.operations.deliveriesAwaitingObject = r.count(deliveries, "awaitingObject");
    s.operations.deliveriesLastAt = r.optStamp(deliveries, "lastAt");
    s.operations.autoPrepareFailedRecent = r.count(operations, "autoPrepareFailedRecent");
    s.operations.lastScanAt = r.optStamp(operations, "lastScanAt");

    // The one check for everything read above. Counts are not compared with list lengths, so a
    // resolvedRecent count of 12 beside 3 rows is accepted, and outcomesHonestyLine depends on
    // that difference.
    if (!r.ok())
        return std::unexpected(LedgerViewerError::invalid);
    return AwarenessResult(std::move(s));
}

} // namespace

// Out-of-range arguments are pulled to the nearest limit: a top of 50 is sent as 20 and a
// sinceHours of 0 as 1.
JSONObject params(int top, int sinceHours, const std::optional<QString> &ifCursor) {
    JSONObject p;
    p.set("top", JSONValue(std::clamp(top, 1, 20)));
    p.set("sinceHours", JSONValue(std::clamp(sinceHours, 1, 168)));
    if (ifCursor && !ifCursor->isEmpty())
        p.set("ifCursor", JSONValue(ifCursor->toStdString()));
    return p;
}

LedgerResult<AwarenessResult> parse(const JSONValue &result) {
    const JSONObject *o = result.objectValue();
    if (!o)
        return std::unexpected(LedgerViewerError::invalid);
    Reader r;
    // Tests for the key only, whatever its value. Fields are looked up by name, so keys that no
    // reader asks for are ignored.
    if (o->contains("unchanged"))
        return unchanged(r, *o);
    return summary(r, *o);
}

} // namespace AwarenessParsing

} // namespace overbrow
