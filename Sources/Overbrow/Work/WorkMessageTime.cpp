/*
 * Turns a message's stored creation text into a short label in local time, formatted for the
 * default locale.
 */
#include "Overbrow/Work/WorkMessage.h"

#include "Overbrow/Foundation/ISO8601Date.h"
#include "Overbrow/Work/WorkRules.h"

#include <QLocale>

namespace overbrow {

QString WorkMessage::timeLabel(const QDateTime &now) const {
    // One parse accepts a fraction of a second and the other refuses it, so both "10:20:05.123Z"
    // and "10:20:05Z" endings are read.
    auto moment = iso8601::parse(createdAt, iso8601::Fraction::required);
    if (!moment)
        moment = iso8601::parse(createdAt, iso8601::Fraction::forbidden);
    if (!moment)
        return createdAt;
    const QLocale locale;
    const QDateTime local = moment->toLocalTime();
    const QString time = WorkCopy::shortTime(local.time(), locale);
    if (local.date() == now.toLocalTime().date())
        return time;
    return locale.toString(local.date(), QStringLiteral("MMM d")) + QStringLiteral(", ") + time;
}

} // namespace overbrow
