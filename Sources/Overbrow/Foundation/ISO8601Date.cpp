/*
 * Converts between QDateTime and the protocol library's timestamps, and routes parsing and
 * formatting through that library so that both sides follow the same rules.
 */
#include "Overbrow/Foundation/ISO8601Date.h"

namespace overbrow::iso8601 {

QDateTime fromTimestamp(tarnwick::iso8601::Timestamp time) {
    // Floor, not truncation, keeps times before 1970 in order: half a millisecond before the epoch
    // becomes -1 ms, not 0.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(time);
    return QDateTime::fromMSecsSinceEpoch(ms.time_since_epoch().count(), Qt::UTC);
}

tarnwick::iso8601::Timestamp toTimestamp(const QDateTime &time) {
    return tarnwick::iso8601::Timestamp{std::chrono::milliseconds{time.toMSecsSinceEpoch()}};
}

std::optional<QDateTime> parse(const QString &text, Fraction fraction) {
    const QByteArray utf8 = text.toUtf8();
    // The view borrows the bytes of `utf8`, which must stay alive through the call.
    const auto parsed =
        tarnwick::iso8601::parse(std::string_view(utf8.constData(), utf8.size()), fraction);
    if (!parsed)
        return std::nullopt;
    return fromTimestamp(*parsed);
}

QString format(const QDateTime &time, bool fractionalSeconds) {
    return QString::fromStdString(
        tarnwick::iso8601::format(toTimestamp(time), fractionalSeconds ? 3 : 0));
}

} // namespace overbrow::iso8601
