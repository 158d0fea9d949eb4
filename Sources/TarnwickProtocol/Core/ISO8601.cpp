/*
 * Converts between date-time text and microsecond UTC timestamps. The reader checks the 19 fixed
 * characters by position, then moves a cursor over the optional fraction and the zone, and accepts
 * the text only if the cursor ends exactly at its end. The writer splits a timestamp into a day
 * and a time of day and prints both. Neither keeps any state between calls.
 */
#include "TarnwickProtocol/Core/ISO8601.h"

#include <cstdio>

namespace tarnwick::iso8601 {

namespace {

// Writes `value` only on success, so a caller may read it only after a true result; signs and
// spaces are refused because each character must be a digit.
bool digitsAt(std::string_view s, std::size_t pos, std::size_t count, int &value) {
    if (pos + count > s.size())
        return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

bool charAt(std::string_view s, std::size_t pos, char c) {
    return pos < s.size() && s[pos] == c;
}

} // namespace

std::optional<Timestamp> parse(std::string_view s, Fraction fraction) {
    using namespace std::chrono;
    int year, month, day, hour, minute, second;
    // YYYY-MM-DDTHH:MM:SS is 19 characters; the zone needs at least one more.
    if (!digitsAt(s, 0, 4, year) || !charAt(s, 4, '-') || !digitsAt(s, 5, 2, month) ||
        !charAt(s, 7, '-') || !digitsAt(s, 8, 2, day) || !charAt(s, 10, 'T') ||
        !digitsAt(s, 11, 2, hour) || !charAt(s, 13, ':') || !digitsAt(s, 14, 2, minute) ||
        !charAt(s, 16, ':') || !digitsAt(s, 17, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                              std::chrono::day{unsigned(day)}};
    // The calendar check catches days that a plain range would miss, such as 29 February in a
    // common year.
    if (day < 1 || !date.ok())
        return std::nullopt;

    std::size_t pos = 19;
    std::int64_t micros = 0;
    if (charAt(s, pos, '.')) {
        if (fraction == Fraction::forbidden)
            return std::nullopt;
        ++pos;
        std::size_t count = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // Digits after the sixth still move the cursor but add nothing, so a long fraction
            // neither overflows nor counts as trailing text.
            if (count < 6)
                micros = micros * 10 + (s[pos] - '0');
            ++count;
            ++pos;
        }
        if (count == 0)
            return std::nullopt;
        // Scales short fractions to microseconds: ".12" leaves 12 after two digits, and four more
        // steps make it 120000.
        for (std::size_t i = count; i < 6; ++i)
            micros *= 10;
    } else if (fraction == Fraction::required) {
        return std::nullopt;
    }

    int offsetMinutes = 0;
    if (charAt(s, pos, 'Z')) {
        ++pos;
    } else if (charAt(s, pos, '+') || charAt(s, pos, '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        int oh, om;
        if (!digitsAt(s, pos + 1, 2, oh) || !charAt(s, pos + 3, ':') ||
            !digitsAt(s, pos + 4, 2, om) || oh > 23 || om > 59)
            return std::nullopt;
        // The sign covers hours and minutes alike: "-03:30" gives -210.
        offsetMinutes = sign * (oh * 60 + om);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;

    // Local time minus its offset is UTC, so 01:00 at +02:00 lands on 23:00 of the day before; the
    // arithmetic carries across the date by itself.
    const sys_days days{date};
    return Timestamp{duration_cast<microseconds>(days.time_since_epoch()) + hours{hour} +
                     minutes{minute} + seconds{second} + microseconds{micros} -
                     minutes{offsetMinutes}};
}

std::string format(Timestamp time, int fractionDigits) {
    using namespace std::chrono;
    // Rounding down, not towards zero, keeps the time of day non-negative before 1970: one
    // microsecond before the epoch is 23:59:59.999999 on 1969-12-31.
    const auto days = floor<std::chrono::days>(time);
    const year_month_day date{days};
    const hh_mm_ss<microseconds> clock{time - days};
    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", int(date.year()),
                          unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                          int(clock.minutes().count()), int(clock.seconds().count()));
    std::string out(buffer, std::size_t(n));
    if (fractionDigits > 0) {
        if (fractionDigits > 6)
            fractionDigits = 6;
        char digits[8];
        // Zero-padding to six digits makes cutting from the right correct: 5000 microseconds print
        // as "005000", and three digits of that are "005".
        std::snprintf(digits, sizeof digits, "%06lld",
                      static_cast<long long>(clock.subseconds().count()));
        out += '.';
        out.append(digits, std::size_t(fractionDigits));
    }
    out += 'Z';
    return out;
}

} // namespace tarnwick::iso8601
