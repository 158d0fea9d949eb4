/*
 * Turns board values into what the Work views show: a status into a tone, a time into text, and
 * the board's items into the pinned list. The functions keep no state apart from constants built
 * on first use.
 */
#include "Overbrow/Work/WorkRules.h"

#include <QRegularExpression>

namespace overbrow {

WorkTone WorkToneRule::of(const QString &status) {
    // "In_Progress" becomes "in progress" and is green; the whole text has to match, so
    // "completed" falls through to neutral.
    QString word = status.toLower();
    word.replace(QLatin1Char('_'), QLatin1Char(' '));
    static const QStringList greens{QStringLiteral("in progress"), QStringLiteral("working"),
                                    QStringLiteral("complete"), QStringLiteral("done")};
    static const QStringList ambers{QStringLiteral("blocked"), QStringLiteral("needs your input"),
                                    QStringLiteral("ready"), QStringLiteral("ready to review")};
    if (greens.contains(word))
        return WorkTone::green;
    if (ambers.contains(word))
        return WorkTone::amber;
    return WorkTone::neutral;
}

QString WorkCopy::shortTime(const QTime &time, const QLocale &locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Drops the seconds field together with the separator before it; quoted literals stay.
    static const QRegularExpression seconds(
        QStringLiteral("[^\\w']?s{1,2}(?=[^']*('[^']*'[^']*)*$)"));
    // The lookahead asks for an even number of quotes up to the end, which holds only outside a
    // quoted literal. "HH:mm:ss" loses ":ss" and becomes "HH:mm".
    format.remove(seconds);
    return locale.toString(time, format.trimmed());
}

std::optional<QString> WorkCopy::updated(const std::optional<QDateTime> &at,
                                         const QLocale &locale) {
    if (!at || !at->isValid())
        return std::nullopt;
    // A time stored in another zone is shown by the local clock, without its date.
    return QStringLiteral("Updated ") + shortTime(at->toLocalTime().time(), locale);
}

QList<WorkItem> WorkSidebarOrder::pinned(const WorkBoard &board) {
    QList<WorkItem> first;
    QList<WorkItem> rest;
    for (const auto &item : board.items) {
        if (!item.pinned)
            continue;
        if (board.isSample && item.id == QLatin1String("restore"))
            first.append(item);
        else
            rest.append(item);
    }
    return first + rest;
}

} // namespace overbrow
