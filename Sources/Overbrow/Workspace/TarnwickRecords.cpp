/*
 * Turns the service's JSON into records and works out the texts and order in which agent sessions
 * are shown. Each decoder reads its fields through a reader that remembers failure, then tests
 * ok() once at the end and returns either a full record or nothing. Failures found in nested
 * values are handed to the outer reader, so one bad part rejects the whole answer. The display
 * functions take stamps as text, read them through readStamp() and measure them against a time
 * passed in by the caller; nothing here asks for the clock itself.
 */
#include "Overbrow/Workspace/TarnwickRecords.h"

#include "Overbrow/Workspace/WireReader.h"

#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Foundation/Text.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <algorithm>
#include <limits>

namespace overbrow {

using tarnwick::JSONValue;

namespace {

using Reader = WireReader;

// An optional text that counts only when something is left after trimming.
std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    QString t = Text::trimmed(*text);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Case and diacritics ignored, without a locale: decomposed, marks dropped, case folded.
QString foldedForComparison(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (char32_t c : decomposed.toUcs4()) {
        const auto category = QChar::category(c);
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
            category == QChar::Mark_SpacingCombining)
            continue;
        out += QString::fromUcs4(&c, 1);
    }
    return out.toCaseFolded();
}

} // namespace

std::optional<TarnwickWorkspace> TarnwickWorkspace::fromJSON(const JSONValue &value) {
    Reader r(value);
    TarnwickWorkspace w;
    w.id = r.requiredString("id");
    w.name = r.requiredString("name");
    w.status = r.optionalString("status");
    w.description = r.optionalString("description");
    // Checked after all the reads, before the half-filled record can leave the function.
    if (!r.ok())
        return std::nullopt;
    return w;
}

std::optional<TarnwickRecord> TarnwickRecord::fromJSON(const JSONValue &value) {
    Reader r(value);
    TarnwickRecord rec;
    rec.id = r.requiredString("id");
    // "summary" stands in only for a missing title, so it is read only then.
    std::optional<QString> title = r.optionalString("title");
    if (!title)
        title = r.optionalString("summary");
    // All the alternatives are read before ok() is tested, so a field that makes the reader fail
    // rejects the record even if a better candidate would have been shown in its place.
    const auto status = r.optionalString("status");
    const auto currentness = r.optionalString("currentness");
    const auto detail = r.optionalString("detail");
    const auto rationale = r.optionalString("rationale");
    const auto description = r.optionalString("description");
    const auto uriOrPath = r.optionalString("uriOrPath");
    const auto type = r.optionalString("type");
    if (!r.ok())
        return std::nullopt;

    // The id stands in only when neither key gave a text. Unlike the status and the detail below,
    // the title is taken as it came, without trimming.
    rec.title = title ? *title : rec.id;
    // A blank status gives way to currentness; when both are blank the status stays empty and the
    // record is still accepted.
    if (auto s = trimmedNonEmpty(status))
        rec.status = *s;
    else if (auto c = trimmedNonEmpty(currentness))
        rec.status = *c;
    // The order is the preference: with a blank detail and the rationale "Cheaper", the record
    // shows "Cheaper" even if a description exists. The type is the last resort.
    for (const auto *candidate : {&detail, &rationale, &description, &uriOrPath, &type}) {
        if (auto d = trimmedNonEmpty(*candidate)) {
            rec.detail = *d;
            break;
        }
    }
    // Set whichever candidate won above, so the same text can be both the detail and the path.
    rec.path = trimmedNonEmpty(uriOrPath);
    return rec;
}

std::optional<TarnwickAttention> TarnwickAttention::fromJSON(const JSONValue &value) {
    Reader r(value);
    TarnwickAttention a;
    a.id = r.requiredString("id");
    a.kind = r.requiredString("kind");
    a.summary = r.requiredString("summary");
    a.status = r.requiredString("status");
    a.reason = r.requiredString("reason");
    if (!r.ok())
        return std::nullopt;
    return a;
}

std::optional<TarnwickParticipant> TarnwickParticipant::fromJSON(const JSONValue &value) {
    Reader r(value);
    TarnwickParticipant p;
    if (const JSONValue *actor = r.requiredValue("actor")) {
        Reader a(*actor);
        p.id = a.requiredString("actorId");
        p.actorType = a.requiredString("actorType");
        // The nested reader keeps its own result, so its failure has to be passed on by hand or a
        // participant with a bad actor would be accepted.
        if (!a.ok())
            r.fail();
    }
    p.name = r.requiredString("name");
    p.role = r.requiredString("role");
    if (!r.ok())
        return std::nullopt;
    return p;
}

std::optional<TarnwickWorkspaceContext> TarnwickWorkspaceContext::fromJSON(const JSONValue &value) {
    Reader r(value);
    TarnwickWorkspaceContext c;
    if (auto w = r.requiredRecord<TarnwickWorkspace>("workspace"))
        c.workspace = std::move(*w);
    c.goal = r.optionalRecord<TarnwickRecord>("goal");
    c.openTasks = r.requiredList<TarnwickRecord>("openTasks");
    c.findings = r.requiredList<TarnwickRecord>("findings");
    c.proposedDecisions = r.requiredList<TarnwickRecord>("proposedDecisions");
    c.acceptedDecisions = r.requiredList<TarnwickRecord>("acceptedDecisions");
    c.artifacts = r.requiredList<TarnwickRecord>("artifacts");
    c.needsYou = r.requiredList<TarnwickAttention>("needsYou");
    c.needsAttention = r.requiredList<TarnwickAttention>("needsAttention");
    c.participants = r.requiredList<TarnwickParticipant>("participants");

    // Read by hand because the elements are plain strings and not records. An element of another
    // type fails the whole context instead of being skipped.
    if (const JSONValue *summary = r.requiredValue("provenanceSummary")) {
        const auto *items = summary->arrayValue();
        if (!items)
            r.fail();
        else
            for (const JSONValue &item : *items) {
                const std::string *s = item.stringValue();
                if (!s) {
                    r.fail();
                    break;
                }
                c.provenanceSummary.push_back(QString::fromStdString(*s));
            }
    }
    // The one flag here that may be absent; it then counts as not truncated.
    c.provenanceTruncated = r.optionalBool("provenanceTruncated").value_or(false);

    if (const JSONValue *coverage = r.requiredValue("attentionCoverage")) {
        Reader cov(*coverage);
        c.attentionComplete = cov.requiredBool("completeUnderRules");
        if (!cov.ok())
            r.fail();
    }

    // Each slice must carry its flag, even though only the names of the truncated ones are kept.
    // An empty object is accepted and leaves the list empty.
    if (const auto *slices = r.requiredObject("slices")) {
        for (const auto &[name, slice] : *slices) {
            Reader s(slice);
            const bool truncated = s.requiredBool("truncated");
            if (!s.ok()) {
                r.fail();
                break;
            }
            if (truncated)
                c.truncatedSections.push_back(QString::fromStdString(name));
        }
        // Makes the list, and so the comparison of two contexts, independent of the order in which
        // the object is walked.
        std::stable_sort(c.truncatedSections.begin(), c.truncatedSections.end(), standardTextLess);
    }

    if (!r.ok())
        return std::nullopt;
    return c;
}

std::optional<TarnwickAgentSession> TarnwickAgentSession::fromJSON(const JSONValue &value) {
    Reader r(value);
    TarnwickAgentSession s;
    s.id = r.requiredString("id");
    s.workspaceId = r.requiredString("workspaceId");
    s.agentDisplayName = r.requiredString("agentDisplayName");
    s.harness = r.requiredString("harness");
    s.state = r.requiredString("state");
    s.expiresAt = r.optionalString("expiresAt");
    s.taskTitle = r.optionalString("taskTitle");
    s.startedAt = r.optionalString("startedAt");
    if (!r.ok())
        return std::nullopt;
    return s;
}

std::optional<TarnwickAgentSessions> TarnwickAgentSessions::fromJSON(const JSONValue &value) {
    Reader r(value);
    TarnwickAgentSessions s;
    s.workspaceId = r.requiredString("workspaceId");
    s.sessions = r.requiredList<TarnwickAgentSession>("sessions");
    s.truncated = r.requiredBool("truncated");
    if (!r.ok())
        return std::nullopt;
    return s;
}

// An empty array gives an empty list, while a value that is no array gives nothing, so callers can
// tell "no workspaces" from an unreadable answer.
std::optional<QList<TarnwickWorkspace>> decodeWorkspaceList(const JSONValue &value) {
    const auto *items = value.arrayValue();
    if (!items)
        return std::nullopt;
    QList<TarnwickWorkspace> out;
    out.reserve(static_cast<qsizetype>(items->size()));
    for (const JSONValue &item : *items) {
        auto w = TarnwickWorkspace::fromJSON(item);
        if (!w)
            return std::nullopt;
        out.push_back(std::move(*w));
    }
    return out;
}

// Composing first makes the two spellings of an accented letter equal. Comparing the QStrings
// directly would go by UTF-16 units and put U+1F600 (D83D DE00) before U+FF01; as UTF-8 their
// first bytes are F0 and EF, which puts it after.
bool standardTextLess(const QString &a, const QString &b) {
    // UTF-8 byte order of the composed forms is code-point order.
    return a.normalized(QString::NormalizationForm_C).toUtf8() <
           b.normalized(QString::NormalizationForm_C).toUtf8();
}

// Display rules

std::optional<QDateTime> TarnwickAgentSession::readStamp(const std::optional<QString> &stamp) {
    if (!stamp)
        return std::nullopt;
    return iso8601::parse(*stamp, iso8601::Fraction::optional);
}

QString TarnwickAgentSession::displayedState(const QDateTime &now) const {
    // Only these three states claim that the session is alive, so only they need a valid expiry.
    // Ended, failed and idle sessions are shown as such however old their stamp is.
    if (state == u"running" || state == u"starting" || state == u"stopping") {
        const auto expiry = readStamp(expiresAt);
        // A missing or unreadable expiry counts as passed, and so does one exactly equal to now.
        if (!expiry || !(*expiry > now))
            return QStringLiteral("Unknown");
    }
    if (state == u"running")
        return QStringLiteral("Active");
    if (state == u"starting")
        return QStringLiteral("Starting");
    if (state == u"stopping")
        return QStringLiteral("Stopping");
    if (state == u"exited")
        return QStringLiteral("Ended");
    if (state == u"failed")
        return QStringLiteral("Failed");
    if (state == u"idle")
        return QStringLiteral("Idle");
    return QStringLiteral("Unknown");
}

QString TarnwickAgentSession::listTitle() const {
    const QString name = Text::trimmed(agentDisplayName);
    const QString task = taskTitle ? Text::trimmed(*taskTitle) : QString();
    // With no task the name is enough, and the harness identifier fills in for a blank name.
    if (task.isEmpty())
        return name.isEmpty() ? harness : name;
    if (name.isEmpty())
        return task;
    const QString foldedName = foldedForComparison(name);
    const QString foldedTask = foldedForComparison(task);
    if (foldedTask == foldedName)
        return name;
    const QString prefix = foldedForComparison(name + QStringLiteral(" \u00B7 "));
    if (foldedTask.startsWith(prefix))
        return task;
    return name + QStringLiteral(" \u00B7 ") + task;
}

bool TarnwickAgentSession::listOrder(const TarnwickAgentSession &a, const TarnwickAgentSession &b) {
    // Absent or unreadable starts count as the most distant past.
    const auto ta = readStamp(a.startedAt);
    const auto tb = readStamp(b.startedAt);
    // The smallest value puts sessions without a usable start at the end, since later starts come
    // first. They tie with one another and are then ordered by id.
    const qint64 ma = ta ? ta->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    const qint64 mb = tb ? tb->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    if (ma == mb)
        return standardTextLess(a.id, b.id);
    return ma > mb;
}

namespace {
// A start in the future, as when two clocks disagree, counts as zero and not as a negative age.
// Part seconds are dropped: 1999 ms is 1 second.
std::int64_t secondsBetween(const QDateTime &from, const QDateTime &now) {
    const qint64 ms = from.msecsTo(now);
    if (ms <= 0)
        return 0;
    return ms / 1000;
}
} // namespace

// Nothing means that there is no readable start, which differs from 0, a start at or after now.
std::optional<std::int64_t> TarnwickAgentSession::elapsed(const std::optional<QString> &since,
                                                          const QDateTime &now) {
    const auto t = readStamp(since);
    if (!t)
        return std::nullopt;
    return secondsBetween(*t, now);
}

// Each unit is rounded down and changes at its full size: 3599 gives "59m", 3600 gives "1h", 86399
// gives "23h" and 172800 gives "2d".
QString TarnwickAgentSession::ageLabel(std::int64_t s) {
    if (s < 60)
        return QStringLiteral("<1m");
    if (s < 3600)
        return QString::number(s / 60) + u'm';
    if (s < 86400)
        return QString::number(s / 3600) + u'h';
    return QString::number(s / 86400) + u'd';
}

QString TarnwickAgentSession::spokenAge(std::int64_t s) {
    // The singular is a complete text and the plural only an ending put after the number: 119
    // seconds give "1 minute", 120 give "2 minutes".
    auto worded = [](std::int64_t q, const char *one, const char *many) {
        return q == 1 ? QString::fromLatin1(one) : QString::number(q) + QString::fromLatin1(many);
    };
    if (s < 60)
        return QStringLiteral("less than a minute");
    if (s < 3600)
        return worded(s / 60, "1 minute", " minutes");
    if (s < 86400)
        return worded(s / 3600, "1 hour", " hours");
    return worded(s / 86400, "1 day", " days");
}

QString TarnwickAgentSession::ageLabel(const QDateTime &from, const QDateTime &now) {
    return ageLabel(secondsBetween(from, now));
}

QString TarnwickAgentSession::spokenAge(const QDateTime &from, const QDateTime &now) {
    return spokenAge(secondsBetween(from, now));
}

// Unlike the overload that takes two times, this one can give nothing, so a view can leave the age
// out when the start is unknown.
std::optional<QString> TarnwickAgentSession::ageLabel(const std::optional<QString> &since,
                                                      const QDateTime &now) {
    const auto s = elapsed(since, now);
    if (!s)
        return std::nullopt;
    return ageLabel(*s);
}

std::optional<QString> TarnwickAgentSession::spokenAge(const std::optional<QString> &since,
                                                       const QDateTime &now) {
    const auto s = elapsed(since, now);
    if (!s)
        return std::nullopt;
    return spokenAge(*s);
}

std::optional<QString> TarnwickAgentSession::ageLabel(const QDateTime &now) const {
    return ageLabel(startedAt, now);
}

std::optional<QString> TarnwickAgentSession::spokenAge(const QDateTime &now) const {
    return spokenAge(startedAt, now);
}

} // namespace overbrow
