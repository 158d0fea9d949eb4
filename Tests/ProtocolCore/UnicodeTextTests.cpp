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

TEST(UnicodeText, NormalFormCheckAgreesWithNormalising) {
    // The quick check must never call a text normal that normalising changes: each row pairs
    // scalars that look inert one by one with what follows them.
    const char *const texts[] = {
        "plain ascii",
        "gr\xc3\xb6\xc3\x9f"
        "e",                        // below U+0300: always in normal form
        "cafe\xcc\x81",             // combining acute after e
        "\xe2\x84\xaa",             // Kelvin sign: normalises to K
        "\xe1\x84\x80\xe1\x85\xa1", // Hangul jamo L then V: compose into a syllable
        "\xea\xb0\x80\xe1\x86\xa8", // syllable then trailing jamo: compose too
        "\xea\xb0\x80",             // a syllable alone
        "\xe6\x97\xa5\xe6\x9c\xac", // CJK
        "\xce\xae",                 // Greek eta with tonos, composed
        "\xce\xb7\xcc\x81",         // and decomposed
        "\xd0\xb4\xd0\xb0\xd0\xbd", // Cyrillic
        "\xe0\xb3\x86\xe0\xb3\x82", // Kannada vowel signs that compose
        "\xf0\x9f\x98\x80",         // emoji
    };
    for (const char *t : texts) {
        const bool normal = text::nfc(t) == t;
        EXPECT_EQ(text::isNFC(t), normal) << t;
        if (text::quicklyNFC(t)) {
            EXPECT_TRUE(normal) << t;
        }
    }
    EXPECT_TRUE(text::quicklyNFC("gr\xc3\xb6\xc3\x9f"
                                 "e \xe6\x97\xa5"));
}
