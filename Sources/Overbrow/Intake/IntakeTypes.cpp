/*
 * Converts between the intake's clock points, spans, ids and errno values and the numbers or texts
 * used elsewhere. Both span functions go through one bounded conversion, so wall-clock deadlines
 * and loop timers agree on the length of a given number of seconds. The two parsers return nothing
 * for text outside their exact form instead of a default value.
 */
#include "Overbrow/Intake/IntakeTypes.h"

#include "TarnwickProtocol/Core/ISO8601.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace overbrow {

IntakeTime intakeNow(const IntakeClock &clock) {
    return clock ? clock() : std::chrono::system_clock::now();
}

namespace {
// A century: far beyond any wait a user means, and well inside what a nanosecond count of
// either clock can hold after the present.
constexpr double longestSpanSeconds = 100 * 365.25 * 86400;

template <typename Duration> Duration spanOf(double seconds) {
    // Infinities and NaN become no wait at all, not a century: clamp would let NaN through, and
    // turning it into an integer count is undefined. A finite 1e12 is cut to 3,155,760,000
    // seconds.
    if (!std::isfinite(seconds))
        return Duration::zero();
    const double bounded = std::clamp(seconds, -longestSpanSeconds, longestSpanSeconds);
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(bounded));
}
} // namespace

IntakeTime addSeconds(IntakeTime time, double seconds) {
    return time + spanOf<IntakeTime::duration>(seconds);
}

std::chrono::steady_clock::duration delayOf(double seconds) {
    return spanOf<std::chrono::steady_clock::duration>(seconds);
}

double secondsBetween(IntakeTime from, IntakeTime to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string receiptTimeText(IntakeTime time) {
    return tarnwick::iso8601::format(time, 0);
}

std::optional<IntakeTime> parseReceiptTime(std::string_view text) {
    const auto parsed = tarnwick::iso8601::parse(text, tarnwick::iso8601::Fraction::forbidden);
    if (!parsed)
        return std::nullopt;
    return std::chrono::time_point_cast<IntakeTime::duration>(*parsed);
}

std::string uuidText(const QUuid &id) {
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<QUuid> parseUUIDText(std::string_view text) {
    // QUuid also reads other spellings, such as one in braces, so length and shape are checked
    // before it sees the text.
    if (text.size() != 36)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (hyphenPlace ? c != '-' : !hex)
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(QLatin1String(text.data(), qsizetype(text.size())));
    // A null id is both Qt's failure result and the value of the all-zero text, so only that text
    // may yield one.
    if (id.isNull() && text != "00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return id;
}

std::string errnoText(int error) {
    char buffer[256];
    // The GNU form returns a pointer that may or may not be the buffer.
    const char *text = strerror_r(error, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("errno ") + std::to_string(error);
}

} // namespace overbrow
