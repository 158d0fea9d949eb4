/*
 * Turns times, status codes and window lengths into short display texts through three independent
 * functions that share no state. None of them reports an error: a time in the future or an unknown
 * code ends in a fallback text.
 */
#include "Overbrow/Awareness/AwarenessFormat.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace overbrow::AwarenessFormat {

QString age(const QDateTime &from, const QDateTime &to) {
    // Whole seconds, cut towards zero.
    const qint64 s = from.msecsTo(to) / 1000;
    // A `to` earlier than `from` gives a negative count, which also lands here.
    if (s < 60)
        return QStringLiteral("<1m");
    // Each unit is cut down, never rounded up: 3599 seconds give 59m, and 5400 seconds give 5400 /
    // 3600 = 1h.
    if (s < 3600)
        return QString::number(s / 60) + QLatin1Char('m');
    if (s < 86400)
        return QString::number(s / 3600) + QLatin1Char('h');
    return QString::number(s / 86400) + QLatin1Char('d');
}

QString ruleText(const std::optional<QString> &rule) {
    static const std::array<std::pair<const char *, const char *>, 13> table{{
        {"all_findings_decided", "Accepted before outcome tracking"},
        {"accepted_pending_outcome", "Accepted locally; deployment not verified"},
        {"legacy_all_findings_decided",
         "Accepted before outcome tracking; deployment not verified"},
        {"outcome_observed", "Outcome observed after application"},
        {"closed_by_human", "Closed by a person"},
        {"clean", "Clean scan"},
        {"findings_withdrawn", "Findings withdrawn"},
        {"legacy_clean", "Clean scan recorded before scan facts"},
        {"prepare_blocked", "Preparation blocked"},
        {"auto_prepare_failed", "Automatic preparation failed"},
        {"task_running", "Task running"},
        {"awaiting_decision", "Awaiting a decision"},
        {"open", "Open"},
    }};
    // Codes match exactly, so a different case or a stray space ends in the fallback below.
    if (rule) {
        for (const auto &[code, text] : table) {
            if (*rule == QLatin1String(code))
                return QString::fromUtf8(text);
        }
    }
    return QStringLiteral("Status recorded");
}

QString hoursText(double hours) {
    if (hours == 1)
        return QStringLiteral("1 hour");
    // std::round takes halves away from zero.
    const double whole = std::round(hours);
    // Only whole values lose the decimal: 24 gives "24 hours", while 1.04 rounds to 1, fails this
    // test and prints as "1.0 hours".
    if (whole == hours)
        return QString::number(whole, 'f', 0) + QStringLiteral(" hours");
    // The C library's "%.1f": Qt's own formatting rounds an exact half the other way.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", hours);
    return QString::fromLatin1(buffer) + QStringLiteral(" hours");
}

} // namespace overbrow::AwarenessFormat
