#include "TarnwickProtocol/Core/UnicodeText.h"

#include <gtest/gtest.h>

namespace text = tarnwick::text;

TEST(UnicodeText, ValidityAndRepair) {
    EXPECT_TRUE(text::isValidUTF8("caf\xc3\xa9 \xf0\x9f\x98\x80"));
    EXPECT_FALSE(text::isValidUTF8("\xc0\xaf"));         // overlong
    EXPECT_FALSE(text::isValidUTF8("\xed\xa0\x80"));     // surrogate
    EXPECT_FALSE(text::isValidUTF8("\xf4\x90\x80\x80")); // above U+10FFFF
    EXPECT_EQ(text::repairUTF8("a\xffz"), "a\xef\xbf\xbdz");
}

TEST(UnicodeText, CountsAndGraphemes) {
    const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"; // man ZWJ woman
    EXPECT_EQ(text::utf16Length("a\xf0\x9f\x98\x80"), 3u);
    EXPECT_EQ(text::scalarCount(family), 3u);
    EXPECT_EQ(text::graphemeCount(family + "x"), 2u);
    EXPECT_EQ(text::graphemePrefix("e\xcc\x81xy", 2), "e\xcc\x81x");
}

TEST(UnicodeText, TrimmingAndCase) {
    EXPECT_EQ(text::trimmedWhitespaceAndNewlines("\n\t \xc2\xa0hi there\r\n\xe2\x80\xa8"),
              "hi there");
    EXPECT_EQ(text::trimmedWhitespace("\n hi \n"), "\n hi \n");
    EXPECT_EQ(text::trimmedWhitespace("  hi  "), "hi");
    EXPECT_EQ(text::caseFolded("Stra\xc3\x9f"
                               "E"),
              "strasse");
    EXPECT_TRUE(text::canonicallyEqual("caf\xc3\xa9", "cafe\xcc\x81"));
    EXPECT_FALSE(text::canonicallyEqual("cafe", "caf\xc3\xa9"));
}
