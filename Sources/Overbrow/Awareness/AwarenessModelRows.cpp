// The rows of the awareness stack and the two caption lines of the model.

#include "Overbrow/Awareness/AwarenessFormat.h"
#include "Overbrow/Awareness/AwarenessModel.h"
#include "Overbrow/Awareness/AwarenessPrivacy.h"

namespace overbrow {

using AwarenessPrivacy::hiddenLabel;
using AwarenessPrivacy::safe;

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// Keeps an absent time absent, so a row without a status change time shows no age at all.
// Needs-you rows skip this helper because their createdAt is always present.
std::optional<QString> ageOf(const std::optional<QDateTime> &t, const QDateTime &now) {
    if (!t)
        return std::nullopt;
    return AwarenessFormat::age(*t, now);
}

// Builds the second line from up to two parts. The title "Disk alerts" with 2 flags gives "Disk
// alerts · 2 review flags", no title with 1 flag gives "1 review flag", and neither gives an empty
// string. Emptiness is tested on the text that safe returned, so a title that comes back empty
// leaves no leading separator.
QString needsYouContext(const AwarenessNeedsYouRow &n) {
    const QString investigation =
        n.investigationTitle ? safe(*n.investigationTitle, 120) : QString();
    if (n.reviewFlagCount < 1)
        return investigation;
    const QString flags = n.reviewFlagCount == 1 ? QStringLiteral("1 review flag")
                                                 : QString::number(n.reviewFlagCount) +
                                                       QStringLiteral(" review flags");
    return investigation.isEmpty() ? flags : investigation + separator + flags;
}

} // namespace

// Appends each group in display order and keeps the order of the source list within a group. The
// id prefixes keep rows of different groups apart: investigation 42 is "blk:42" among the blocked
// rows and "out:42" among the outcomes.
QList<AwarenessRow> AwarenessModel::rows(const QDateTime &now, bool hideDetails) const {
    using Kind = AwarenessRow::Kind;
    QList<AwarenessRow> out;
    for (const AwarenessHeldRequest &r : held_) {
        const AwarenessPrivacy::HeldCard card = AwarenessPrivacy::heldCard(r, hideDetails);
        out.push_back({QStringLiteral("req:") + r.id, Kind::pendingRequest, card.title, card.detail,
                       std::nullopt, std::nullopt, std::nullopt});
    }
    // Held requests come from held_ and not from the ledger, so they are already in the list when
    // no summary is in hand and are returned on their own.
    const std::optional<Current> shown = current();
    if (!shown)
        return out;
    const AwarenessSummary &s = shown->summary;

    for (const AwarenessNeedsYouRow &n : s.needsYou) {
        const bool decision = n.kind == AwarenessNeedsYouRow::Kind::decision;
        AwarenessRow row;
        row.id = (decision ? QStringLiteral("dec:") : QStringLiteral("les:")) + n.id;
        row.kind = decision ? Kind::decision : Kind::lesson;
        // With details hidden the title is fixed wording and the context keeps its default, so
        // neither the summary text nor the investigation title enters the row. Age and destination
        // are still set below, so the row can still lead to its item.
        if (hideDetails) {
            row.title = decision ? QStringLiteral("Decision \u00B7 awaiting review")
                                 : QStringLiteral("Lesson \u00B7 awaiting review");
        } else {
            row.title = safe(n.summary, 120);
            row.context = needsYouContext(n);
        }
        row.age = AwarenessFormat::age(n.createdAt, now);
        row.destination =
            decision ? AwarenessDestination::decision(n.id) : AwarenessDestination::lesson(n.id);
        out.push_back(std::move(row));
    }

    for (const AwarenessInvestigationRow &b : s.blocked) {
        AwarenessRow row;
        row.id = QStringLiteral("blk:") + b.investigationId;
        row.kind = Kind::blocked;
        if (hideDetails) {
            // Only the severity is handed over here; the title and the reason stay out of the row.
            row.title = hiddenLabel(QStringLiteral("Blocked investigation"), b.severity, {});
        } else {
            row.title = safe(b.title, 120);
            // The reason is optional in the row type because active investigations share that
            // type, so a fallback word covers a row without one.
            row.context = safe(b.reason.value_or(QStringLiteral("Blocked")), 160);
        }
        row.age = ageOf(b.statusChangedAt, now);
        row.severity = b.severity;
        row.destination = AwarenessDestination::investigation(b.investigationId);
        out.push_back(std::move(row));
    }

    for (const AwarenessInvestigationRow &a : s.active) {
        AwarenessRow row;
        row.id = QStringLiteral("act:") + a.investigationId;
        row.kind = Kind::active;
        if (hideDetails) {
            row.title = hiddenLabel(QStringLiteral("Investigation"), a.severity, {});
        } else {
            row.title = safe(a.title, 120);
            // A row without a current task still gets a context line.
            row.context =
                a.currentTask ? safe(a.currentTask->title, 160) : QStringLiteral("In progress");
        }
        row.age = ageOf(a.statusChangedAt, now);
        row.severity = a.severity;
        row.destination = AwarenessDestination::investigation(a.investigationId);
        out.push_back(std::move(row));
    }

    // These rows come from the summary's own list, not from observedResolved_, which holds only
    // what the latest read saw change.
    for (const AwarenessResolvedRow &o : s.resolvedRecent) {
        AwarenessRow row;
        row.id = QStringLiteral("out:") + o.investigationId;
        row.kind = Kind::outcome;
        if (hideDetails) {
            row.title = hiddenLabel(QStringLiteral("Resolved investigation"), o.severity, {});
        } else {
            row.title = safe(o.title, 120);
            row.context = AwarenessFormat::ruleText(o.statusRule);
        }
        row.age = ageOf(o.statusChangedAt, now);
        row.severity = o.severity;
        row.destination = AwarenessDestination::investigation(o.investigationId);
        out.push_back(std::move(row));
    }

    // This row is a bare count, so it looks the same whether or not details are hidden, and it has
    // no item to lead to.
    if (const std::optional<QString> clean = cleanScansLine(s))
        out.push_back({QStringLiteral("clean"),
                       Kind::cleanScans,
                       *clean,
                       {},
                       std::nullopt,
                       std::nullopt,
                       std::nullopt});
    return out;
}

// Depends only on its argument, so it works without a model. A cleanRecent of 1 gives "1 clean
// scan in the last …", 2 gives "2 clean scans in the last …", and 0 gives no line, which also
// drops the row from the stack.
std::optional<QString> AwarenessModel::cleanScansLine(const AwarenessSummary &summary) {
    const std::int64_t n = summary.counts.cleanRecent;
    if (n < 1)
        return std::nullopt;
    return QString::number(n) + QStringLiteral(" clean ") +
           (n == 1 ? QStringLiteral("scan") : QStringLiteral("scans")) +
           QStringLiteral(" in the last ") + AwarenessFormat::hoursText(summary.windowHours);
}

std::optional<QString> AwarenessModel::outcomesHonestyLine() const {
    const std::optional<Current> shown = current();
    if (!shown)
        return std::nullopt;
    const std::int64_t r = shown->summary.counts.resolvedRecent;
    const qsizetype k = shown->summary.resolvedRecent.size();
    // The count and the list arrive as separate values, so 12 counted with 3 rows listed is a
    // normal reply. Equal numbers, 0 and 0 included, need no caption.
    if (r == k)
        return std::nullopt;
    return QString::number(r) + QStringLiteral(" resolved \u00B7 showing ") + QString::number(k) +
           QStringLiteral(" important");
}

} // namespace overbrow
