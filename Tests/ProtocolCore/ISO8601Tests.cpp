/*
 * Pins down how timestamps are read and written. Expected instants are built from calendar fields
 * by a helper, so the reading tests don't lean on the formatter. Reading turns zone offsets into
 * UTC and refuses loose spellings, while writing gives UTC with as many fraction digits as asked
 * for. The last test joins both directions.
 */
#include "TarnwickProtocol/Core/ISO8601.h"

#include <gtest/gtest.h>

using namespace tarnwick::iso8601;
using namespace std::chrono;

namespace {

Timestamp at(int y, unsigned mo, unsigned d, int h, int mi, int s, int us = 0) {
    return Timestamp{
        duration_cast<microseconds>(sys_days{year{y} / month{mo} / day{d}}.time_since_epoch()) +
        hours{h} + minutes{mi} + seconds{s} + microseconds{us}};
}

} // namespace

TEST(ISO8601, ReadsZonesAndFractions) {
    struct Case {
        const char *text;
        Timestamp expected;
    };
    // An offset is subtracted to reach UTC: 16:07:09+02:00 and 09:37:09-04:30 are both 14:07:09,
    // and 00:30 at +10:00 falls on the day before. Digits past the microsecond are dropped, so
    // .123456789 reads as 123456.
    const Case cases[] = {
        {"2025-03-05T14:07:09Z", at(2025, 3, 5, 14, 7, 9)},
        {"2025-03-05T14:07:09.120Z", at(2025, 3, 5, 14, 7, 9, 120000)},
        {"2025-03-05T14:07:09.5Z", at(2025, 3, 5, 14, 7, 9, 500000)},
        {"2025-03-05T14:07:09.123456789Z", at(2025, 3, 5, 14, 7, 9, 123456)},
        {"2025-03-05T16:07:09+02:00", at(2025, 3, 5, 14, 7, 9)},
        {"2025-03-05T09:37:09-04:30", at(2025, 3, 5, 14, 7, 9)},
        {"2025-03-06T00:30:00+10:00", at(2025, 3, 5, 14, 30, 0)},
        {"2024-02-29T23:59:59-00:00", at(2024, 2, 29, 23, 59, 59)},
        {"1970-01-01T00:00:00Z", Timestamp{}},
    };
    for (const auto &c : cases) {
        const auto parsed = parse(c.text);
        // Stops the test here on failure, since the next line dereferences the result.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(ISO8601, RefusesTextThatIsNotAnInternetDateTime) {
    // Nearly every row spoils one detail of a valid text: a missing part, letter case, a
    // separator, a range, a digit count or stray characters around it. 2025-02-29 is refused
    // because 2025 is no leap year, and second 60 is refused too.
    for (const char *text : {"",
                             "2025-03-05",
                             "2025-03-05T14:07:09",
                             "2025-03-05T14:07Z",
                             "2025-03-05 14:07:09Z",
                             "2025-03-05t14:07:09Z",
                             "2025-03-05T14:07:09z",
                             "2025-03-05T14:07:09+0200",
                             "2025-03-05T14:07:09+02",
                             "2025-03-05T14:07:09.Z",
                             "2025-03-05T14:07:09,5Z",
                             "2025-13-05T14:07:09Z",
                             "2025-00-05T14:07:09Z",
                             "2025-02-29T14:07:09Z",
                             "2025-04-31T14:07:09Z",
                             "2025-03-00T14:07:09Z",
                             "2025-03-05T24:00:00Z",
                             "2025-03-05T14:60:09Z",
                             "2025-03-05T14:07:60Z",
                             "2025-03-05T14:07:09+24:00",
                             "2025-03-05T14:07:09+02:60",
                             "25-03-05T14:07:09Z",
                             "2025-3-5T14:07:09Z",
                             "2025-03-05T14:07:09Z ",
                             " 2025-03-05T14:07:09Z",
                             "2025-03-05T14:07:09Zjunk",
                             "+2025-03-05T14:07:09Z",
                             "2025-03-05T14:07:09.12.3Z"}) {
        EXPECT_FALSE(parse(text).has_value()) << '"' << text << '"';
    }
}

TEST(ISO8601, FractionModes) {
    // Required and forbidden are exact opposites on these texts, while parseEither takes a time
    // with or without a fraction.
    EXPECT_TRUE(parse("2025-03-05T14:07:09.120Z", Fraction::required));
    EXPECT_FALSE(parse("2025-03-05T14:07:09Z", Fraction::required));
    EXPECT_TRUE(parse("2025-03-05T14:07:09Z", Fraction::forbidden));
    EXPECT_FALSE(parse("2025-03-05T14:07:09.120Z", Fraction::forbidden));
    EXPECT_TRUE(parseEither("2025-03-05T14:07:09Z"));
    EXPECT_TRUE(parseEither("2025-03-05T14:07:09.1+01:00"));
}

TEST(ISO8601, WritesUTCWithZ) {
    const auto t = at(2025, 3, 4, 9, 15, 2, 987654);
    EXPECT_EQ(format(t), "2025-03-04T09:15:02Z");
    // Three digits give .987 although .987654 is nearer to .988.
    EXPECT_EQ(format(t, 3), "2025-03-04T09:15:02.987Z");
    EXPECT_EQ(format(t, 6), "2025-03-04T09:15:02.987654Z");
    EXPECT_EQ(format(at(2025, 3, 4, 9, 15, 2), 3), "2025-03-04T09:15:02.000Z");
    // Before 1970 the fraction still counts forward from the whole second.
    EXPECT_EQ(format(at(1969, 12, 31, 23, 59, 59, 250000), 3), "1969-12-31T23:59:59.250Z");
    // A clock reading of finer precision is cut, not rounded.
    const sys_time<nanoseconds> fine = sys_days{year{2025} / 1 / 1} + nanoseconds{999999999};
    // Rounding would carry into the next second and print 00:00:01.000.
    EXPECT_EQ(format(fine, 3), "2025-01-01T00:00:00.999Z");
}

TEST(ISO8601, RoundTrips) {
    for (const char *text :
         {"2025-03-05T14:07:09Z", "2000-02-29T00:00:00Z", "9999-12-31T23:59:59Z"})
        EXPECT_EQ(format(*parse(text)), text);
    // The offset isn't kept: the same instant comes back in UTC, two hours earlier on the clock.
    EXPECT_EQ(format(*parse("2025-03-05T16:07:09.250+02:00"), 3), "2025-03-05T14:07:09.250Z");
}
