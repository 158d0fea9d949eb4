#pragma once

// The one reader and writer of internet date-time text (full date, "T", time, and "Z" or a
// numeric offset with a colon), as records and files carry their times.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::iso8601 {

// Microseconds keep every fraction that a writer of milliseconds or microseconds produces.
using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

enum class Fraction {
    required,  // "2025-03-05T14:07:09.120Z" reads; without a fraction the text does not read
    forbidden, // "2025-03-05T14:07:09Z" reads; a fraction makes the text unreadable
    optional,  // either form
};

// Strict: a four-digit year, two-digit fields in range (days checked against the month and
// leap years), an upper-case "T", and "Z" or "+hh:mm" / "-hh:mm". Date-only text, a missing
// zone, a zone without its colon and any trailing text read as nothing. Fraction digits
// beyond microseconds are dropped.
std::optional<Timestamp> parse(std::string_view text, Fraction fraction = Fraction::optional);

// Reads with fractional seconds first and without them second (the usual reading of times
// from the workspace and the agents' files).
inline std::optional<Timestamp> parseEither(std::string_view text) {
    return parse(text, Fraction::optional);
}

// UTC with "Z": "2025-03-05T14:07:09Z", or with `fractionDigits` (1 to 6) digits of the
// second, cut off (never rounded up): "2025-03-05T14:07:09.120Z" with 3.
std::string format(Timestamp time, int fractionDigits = 0);

template <typename Duration>
std::string format(std::chrono::sys_time<Duration> time, int fractionDigits = 0) {
    return format(std::chrono::floor<std::chrono::microseconds>(time), fractionDigits);
}

} // namespace tarnwick::iso8601
