#pragma once

// The compact texts of the awareness stack: ages, status rules and window lengths.

#include <QDateTime>
#include <QString>

#include <optional>

namespace overbrow::AwarenessFormat {

// "<1m" under a minute (and for a time in the future), else whole minutes, hours or days:
// "5m", "3h", "2d".
QString age(const QDateTime &from, const QDateTime &to);
// The display text of a ledger status rule; "Status recorded" for none or an unknown one.
QString ruleText(const std::optional<QString> &rule);
// "1 hour", "24 hours", "1.5 hours".
QString hoursText(double hours);

} // namespace overbrow::AwarenessFormat
