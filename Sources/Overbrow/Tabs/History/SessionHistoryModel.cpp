/*
 * Turns stored history values into the short words the rows show. Each function works from its
 * arguments alone and keeps no state. They are meant to be chained: outcomeLabel() makes a label,
 * and tone() then judges that label by its wording, so a change to the words "DENIED" or "ALLOWED"
 * here also changes how chips are tinted.
 */
#include "Overbrow/Tabs/History/SessionHistoryModel.h"

#include <cmath>

namespace overbrow::SessionHistoryModel {

using tarnwick::HookEventKind;

QString kindLabel(HookEventKind kind) {
    switch (kind) {
    case HookEventKind::sessionStart:
        return QStringLiteral("START");
    case HookEventKind::sessionEnd:
        return QStringLiteral("END");
    case HookEventKind::userPromptSubmit:
        return QStringLiteral("PROMPT");
    case HookEventKind::preToolUse:
        return QStringLiteral("TOOL");
    case HookEventKind::postToolUse:
        return QStringLiteral("TOOL OK");
    case HookEventKind::postToolUseFailure:
        return QStringLiteral("TOOL FAIL");
    case HookEventKind::permissionRequest:
        return QStringLiteral("ASKING");
    case HookEventKind::notification:
        return QStringLiteral("NOTICE");
    case HookEventKind::stop:
        return QStringLiteral("STOP");
    case HookEventKind::stopFailure:
        return QStringLiteral("STOP FAIL");
    case HookEventKind::subagentStop:
        return QStringLiteral("SUBAGENT");
    case HookEventKind::other:
        break;
    }
    // Reached for the kind `other`, and for a value that matches no case above.
    return QStringLiteral("EVENT");
}

QString rowTitle(const HistoryEntry &entry) {
    // An empty tool name counts as a missing one, so the title is not left blank.
    if (entry.toolName && !entry.toolName->empty())
        return QString::fromStdString(*entry.toolName);
    return kindLabel(entry.kind);
}

QString relativeTime(IntakeTime from, IntakeTime to) {
    // The fraction goes first: 59.9 seconds become 59 and read "59s", and -0.4 becomes zero.
    const double span = std::trunc(secondsBetween(from, to));
    const qint64 seconds = span < 0 ? 0 : qint64(span);
    if (seconds < 60)
        return QString::number(seconds) + u's';
    if (seconds < 3600)
        return QString::number(seconds / 60) + u'm';
    // Days are tested ahead of the hours, which are what remains: 86399 seconds give "23h", 90000
    // give "1d".
    if (seconds >= 86400)
        return QString::number(seconds / 86400) + u'd';
    return QString::number(seconds / 3600) + u'h';
}

std::optional<QString> outcomeLabel(const std::optional<HistoryOutcome> &outcome) {
    if (!outcome)
        return std::nullopt;
    using Kind = HistoryOutcome::Kind;
    switch (outcome->kind) {
    case Kind::allowed:
        return QStringLiteral("ALLOWED");
    case Kind::allowedAlwaysSession:
        return QStringLiteral("ALLOWED (SESSION)");
    case Kind::denied:
        return QStringLiteral("DENIED");
    case Kind::expired:
        return QStringLiteral("EXPIRED");
    case Kind::hookGone:
        return QStringLiteral("HOOK GONE");
    case Kind::appQuit:
        return QStringLiteral("APP QUIT");
    case Kind::unmodeled:
        break;
    }
    // An unmodeled text is capitalised before tone() sees it, so one that contains "denied" in
    // small letters is still tinted as a stop.
    return QString::fromStdString(outcome->text).toUpper();
}

Tone tone(const QString &label) {
    if (label.contains(QStringLiteral("DENIED")))
        return Tone::stop;
    if (label.startsWith(QStringLiteral("ALLOWED")))
        return Tone::done;
    return Tone::neutral;
}

} // namespace overbrow::SessionHistoryModel
