#pragma once

// Small vocabulary of the hook intake: its clock, request ids as text, and errno texts.

#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace overbrow {

// Times of the intake are points of the system clock; texts are UTF-8 std::string, as the
// protocol library that parses the frames gives them.
using IntakeTime = std::chrono::system_clock::time_point;
using IntakeClock = std::function<IntakeTime()>;

// `clock()` when one is given, else the system clock.
IntakeTime intakeNow(const IntakeClock &clock);
// A point that many seconds later (fractions kept to the nanosecond). Spans beyond a century
// count as a century: the clocks' nanosecond counts would wrap past them.
IntakeTime addSeconds(IntakeTime time, double seconds);
// The same span for the server's loop timers, under the same bound.
std::chrono::steady_clock::duration delayOf(double seconds);
// Seconds from `from` to `to` (negative when `to` is earlier).
double secondsBetween(IntakeTime from, IntakeTime to);

// Internet date-time in UTC without fractional seconds, as every receipt writes its times.
std::string receiptTimeText(IntakeTime time);
// Reads that form back ("Z" or a numeric offset); a fraction or any other text reads as nothing.
std::optional<IntakeTime> parseReceiptTime(std::string_view text);

// The canonical upper-case text of an id: 8-4-4-4-12 hexadecimal digits with hyphens.
std::string uuidText(const QUuid &id);
// The 36-character form in either case; nothing for any other text.
std::optional<QUuid> parseUUIDText(std::string_view text);

// Lets request ids key the standard unordered containers.
struct QUuidHash {
    std::size_t operator()(const QUuid &id) const noexcept { return qHash(id); }
};

// The platform's description of an errno value.
std::string errnoText(int error);

} // namespace overbrow
