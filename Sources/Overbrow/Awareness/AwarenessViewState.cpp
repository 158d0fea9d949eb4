/*
 * Turns the awareness model into the plain value that the stack shows. The headline is read first,
 * and its kind then steers the label, the compact line, the caption and the footer. Rows are
 * filtered and reordered before any section uses them, and sections are appended in display order:
 * held requests, then the notice, then either the row list or one compact line. The functions keep
 * no state, so the result depends on the arguments and on what the model answers for the given
 * time.
 */
#include "Overbrow/Awareness/AwarenessViewState.h"

#include "Overbrow/Awareness/AwarenessFormat.h"
#include "Overbrow/Awareness/AwarenessPrivacy.h"

namespace overbrow {

namespace {

using Kind = AwarenessHeadline::Kind;
using Compact = AwarenessViewState::Compact;

bool isStatusKind(Kind kind) {
    return kind == Kind::checking || kind == Kind::offline || kind == Kind::unreadable;
}

// The order of the rows decides, not that of the kinds: with a lesson ahead of a decision, asking
// for both returns the lesson.
std::optional<AwarenessRow> first(const QList<AwarenessRow> &rows,
                                  std::initializer_list<AwarenessRow::Kind> kinds) {
    for (const AwarenessRow &row : rows)
        for (AwarenessRow::Kind kind : kinds)
            if (row.kind == kind)
                return row;
    return std::nullopt;
}

Compact resolvedLine(const AwarenessModel &model, const AwarenessHeadline &headline,
                     const QDateTime &now, bool hideDetails) {
    QList<AwarenessResolvedRow> recent;
    // Observed resolutions count strictly before their end time. At that instant, or with no end
    // time, the list stays empty and the headline's subline is shown instead.
    if (model.resolvedUntil() && now < *model.resolvedUntil())
        recent = model.observedResolved();
    if (recent.isEmpty())
        return {Compact::Message{headline.subline}};
    const AwarenessResolvedRow &row = recent.first();
    std::optional<QString> age;
    if (row.statusChangedAt)
        age = AwarenessFormat::age(*row.statusChangedAt, now);
    // With details hidden the title gives way to a label built from fixed words and the severity,
    // and the rule text is blanked; the age stays.
    if (hideDetails)
        return {Compact::Resolved{
            AwarenessPrivacy::hiddenLabel(QStringLiteral("Resolved investigation"), row.severity,
                                          std::nullopt),
            QString(), age}};
    return {Compact::Resolved{AwarenessPrivacy::safe(row.title, 120),
                              AwarenessFormat::ruleText(row.statusRule), age}};
}

std::optional<Compact> runningLine(const QList<AwarenessRow> &rows, bool hideDetails) {
    const std::optional<AwarenessRow> row = first(rows, {AwarenessRow::Kind::active});
    if (!row)
        return std::nullopt;
    // The rows were built with the same switch, so the title is used as it stands, while the
    // context is left out.
    if (hideDetails)
        return Compact{Compact::Running{row->title, QString(), row->age}};
    // A telling context takes the main line and pushes the title below: context "Check logs" and
    // title "Slow start" show as "Check logs" over "Slow start". An empty context, or the plain
    // "In progress", keeps the title on top.
    if (!row->context.isEmpty() && row->context != QLatin1String("In progress"))
        return Compact{Compact::Running{row->context, row->title, row->age}};
    return Compact{Compact::Running{row->title, QStringLiteral("In progress"), row->age}};
}

} // namespace

QString AwarenessViewState::statusLabelFor(const AwarenessHeadline &headline) {
    switch (headline.kind) {
    case Kind::needsYou:
        return QStringLiteral("Needs you");
    case Kind::blocked:
        return QStringLiteral("Blocked");
    case Kind::resolved:
        return QStringLiteral("Resolved");
    case Kind::running:
        return QStringLiteral("Running");
    case Kind::monitoring:
        return QStringLiteral("Monitoring");
    case Kind::checking:
    case Kind::offline:
    case Kind::unreadable:
        break;
    }
    return headline.text;
}

std::optional<QString> AwarenessViewState::asOf(const std::optional<QDateTime> &date, bool isFresh,
                                                const QTimeZone &timeZone) {
    if (!date)
        return std::nullopt;
    // The time is converted before it is formatted: a read at 13:05 UTC shows as 14:05 in a zone
    // one hour ahead.
    const QString time = date->toTimeZone(timeZone).toString(QStringLiteral("HH:mm"));
    if (isFresh)
        return QStringLiteral("as of ") + time;
    return QStringLiteral("last observed ") + time + QStringLiteral(" · may be out of date");
}

QList<AwarenessRow> AwarenessViewState::leadDecision(const std::optional<QString> &id,
                                                     QList<AwarenessRow> rows) {
    if (!id || id->isEmpty())
        return rows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &destination = rows[i].destination;
        if (destination && destination->kind == AwarenessDestination::Kind::decision &&
            destination->id == *id) {
            // The rows in between keep their order: A, B, C with C leading becomes C, A, B. An id
            // that matches no decision row changes nothing.
            if (i > 0)
                rows.move(i, 0);
            break;
        }
    }
    return rows;
}

AwarenessViewState AwarenessViewState::make(const AwarenessModel &model, bool hideDetails,
                                            const QDateTime &now, bool isFresh, bool isExpanded,
                                            const QTimeZone &timeZone,
                                            const std::optional<QString> &leadDecisionId) {
    AwarenessViewState state;
    state.headline = model.headline(now);
    QList<AwarenessRow> rows;
    // Held requests get their own sections below, so their rows are left out here to avoid showing
    // them twice.
    for (const AwarenessRow &row : model.rows(now, hideDetails))
        if (row.kind != AwarenessRow::Kind::pendingRequest)
            rows.append(row);
    // This has to come before the compact line is chosen, since that line takes the first matching
    // row and so shows the lead decision as well.
    rows = leadDecision(leadDecisionId, std::move(rows));

    for (const AwarenessHeldRequest &held : model.held())
        state.sections.append({held});
    if (std::optional<AwarenessBlockedNotice> notice = model.notice(now)) {
        // Only the reason is replaced, and only in this local copy of the notice.
        if (hideDetails)
            notice->reason = privacyNoticeReason;
        state.sections.append({*notice});
    }

    const Kind kind = state.headline.kind;
    // A held request silences the status message in both the expanded and the compact form.
    const bool statusMessage =
        model.held().isEmpty() && isStatusKind(kind) && !state.headline.subline.isEmpty();
    if (isExpanded) {
        // Rows win over the status message, so an offline headline with rows still present shows
        // the rows. With neither, no section is added.
        if (!rows.isEmpty())
            state.sections.append({Section::Rows{rows}});
        else if (statusMessage)
            state.sections.append({Compact{Compact::Message{state.headline.subline}}});
        state.showsOpenFooter = true;
    } else {
        std::optional<Compact> line;
        switch (kind) {
        case Kind::needsYou:
            if (auto row = first(rows, {AwarenessRow::Kind::decision, AwarenessRow::Kind::lesson}))
                line = Compact{Compact::NeedsRow{*row}};
            break;
        case Kind::blocked:
            if (auto row = first(rows, {AwarenessRow::Kind::blocked}))
                line = Compact{Compact::Blocked{*row}};
            break;
        case Kind::resolved:
            line = resolvedLine(model, state.headline, now, hideDetails);
            break;
        case Kind::running:
            line = runningLine(rows, hideDetails);
            break;
        // Monitoring adds no compact line; the status label alone tells it.
        case Kind::monitoring:
            break;
        case Kind::checking:
        case Kind::offline:
        case Kind::unreadable:
            if (statusMessage)
                line = Compact{Compact::Message{state.headline.subline}};
            break;
        }
        if (line)
            state.sections.append({*line});
        state.showsOpenFooter = kind == Kind::resolved;
    }

    if (!isExpanded && kind == Kind::needsYou) {
        const std::optional<AwarenessModel::Current> current = model.current();
        // A missing summary counts as zero. One held request plus one waiting decision makes 2 and
        // brings the caption; a single item of either sort does not.
        const qint64 total =
            model.held().size() + (current ? current->summary.counts.needsYouTotal : 0);
        if (total >= 2)
            state.caption = state.headline.text;
    }
    state.statusLabel = statusLabelFor(state.headline);
    if (isExpanded)
        state.honestyLine = model.outcomesHonestyLine();
    const std::optional<AwarenessModel::Current> current = model.current();
    state.asOfText =
        asOf(current ? std::optional(current->readAt) : std::nullopt, isFresh, timeZone);
    state.isExpanded = isExpanded;
    return state;
}

} // namespace overbrow
