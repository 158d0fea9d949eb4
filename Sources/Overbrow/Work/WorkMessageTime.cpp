#include "Overbrow/Work/WorkMessage.h"

#include "Overbrow/Foundation/ISO8601Date.h"

#include <QLocale>

namespace overbrow {

QString WorkMessage::timeLabel(const QDateTime &now) const {
    auto moment = iso8601::parse(createdAt, iso8601::Fraction::required);
    if (!moment)
        moment = iso8601::parse(createdAt, iso8601::Fraction::forbidden);
    if (!moment)
        return createdAt;
    const QLocale locale;
    const QDateTime local = moment->toLocalTime();
    const QString time = locale.toString(local.time(), QLocale::ShortFormat);
    if (local.date() == now.toLocalTime().date())
        return time;
    return locale.toString(local.date(), QStringLiteral("MMM d")) + QStringLiteral(", ") + time;
}

} // namespace overbrow
