/*
 * Checks that a timestamp with an offset parses into a UTC date-time, that formatting ends in Z
 * with or without milliseconds, and that text lacking a time or a zone, or breaking the requested
 * fraction rule, is refused.
 */
#include "Overbrow/Foundation/ISO8601Date.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace overbrow;

TEST(ISO8601Date, ReadsIntoUTCAndWritesBack) {
    const auto parsed = iso8601::parse(QStringLiteral("2025-03-05T16:07:09.120+02:00"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
    // 16:07:09 at +02:00 is 14:07:09 in UTC, and the .120 fraction has to survive as 120
    // milliseconds.
    EXPECT_EQ(*parsed, QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9, 120), QTimeZone::utc()));
    // Without the second argument the milliseconds are dropped from the text, although the value
    // still holds them.
    EXPECT_EQ(iso8601::format(*parsed), QStringLiteral("2025-03-05T14:07:09Z"));
    EXPECT_EQ(iso8601::format(*parsed, true), QStringLiteral("2025-03-05T14:07:09.120Z"));
    // A local time is written as the same instant in UTC.
    const QDateTime local(QDate(2025, 3, 5), QTime(16, 7, 9), QTimeZone(7200));
    EXPECT_EQ(iso8601::format(local), QStringLiteral("2025-03-05T14:07:09Z"));
}

TEST(ISO8601Date, RefusesDateOnlyAndMissingZone) {
    EXPECT_FALSE(iso8601::parse(QStringLiteral("2025-03-05")));
    EXPECT_FALSE(iso8601::parse(QStringLiteral("2025-03-05T14:07:09")));
    EXPECT_FALSE(
        iso8601::parse(QStringLiteral("2025-03-05T14:07:09.1Z"), iso8601::Fraction::forbidden));
    EXPECT_FALSE(
        iso8601::parse(QStringLiteral("2025-03-05T14:07:09Z"), iso8601::Fraction::required));
    // Non-ASCII digits are not digits here.
    EXPECT_FALSE(iso8601::parse(QStringLiteral("２025-03-05T14:07:09Z")));
}
