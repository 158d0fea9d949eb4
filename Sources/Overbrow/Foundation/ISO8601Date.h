#pragma once

// QDateTime face of the one internet date-time reader and writer of the protocol library.

#include "TarnwickProtocol/Core/ISO8601.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace overbrow::iso8601 {

using tarnwick::iso8601::Fraction;

// A UTC QDateTime (millisecond precision) or nothing when the text does not read.
std::optional<QDateTime> parse(const QString &text, Fraction fraction = Fraction::optional);

// UTC with "Z"; with `fractionalSeconds`, three digits of the second.
QString format(const QDateTime &time, bool fractionalSeconds = false);

QDateTime fromTimestamp(tarnwick::iso8601::Timestamp time);
tarnwick::iso8601::Timestamp toTimestamp(const QDateTime &time);

} // namespace overbrow::iso8601
