#include "TarnwickProtocol/Core/UnicodeText.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <utf8proc.h>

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

TEST(UnicodeText, AsciiGraphemesAgreeWithTheirBounds) {
    // ASCII texts are counted without their bounds; a carriage return and a line feed stay one.
    for (const std::string_view s : {"", "a", "ab", "\r", "\r\n", "\n\r", "\r\r\n", "a\r\nb\r",
                                     "\r\n\r\n", "2025-03-14T09:26:53Z"}) {
        const auto bounds = text::graphemeBounds(s);
        EXPECT_EQ(text::graphemeCount(s), bounds.size() - 1) << testing::PrintToString(s);
        for (std::size_t n = 0; n <= s.size() + 1; ++n)
            EXPECT_EQ(text::graphemePrefix(s, n),
                      s.substr(0, bounds[std::min(n, bounds.size() - 1)]))
                << testing::PrintToString(s) << " " << n;
    }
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

// Normalising orders long runs of marks without utf8proc's neighbour swaps, and gives what
// utf8proc gives, on texts drawn from scalars that decompose, compose, reorder and mix.
TEST(UnicodeText, NormalisingAgreesWithUtf8procOnRunsOfMarks) {
    const char32_t pool[] = {U'a',   U'e',    U'K',   0x00E9, 0x0301, 0x0316, 0x0323,
                             0x0302, 0x0345,  0x05B0, 0x0591, 0x1100, 0x1161, 0x11A8,
                             0xAC00, 0x212A,  0x1E0A, 0x0F71, 0x0F72, 0x0F74, 0x3099,
                             0x304B, 0x1D15E, 0xFB2C, 0x0344, 0x0958};
    std::uint32_t seed = 7;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const auto utf8procForm = [](const std::string &s, int options) {
        utf8proc_uint8_t *out = nullptr;
        const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(s.data()),
                                    static_cast<utf8proc_ssize_t>(s.size()), &out,
                                    static_cast<utf8proc_option_t>(options));
        std::string result(reinterpret_cast<char *>(out), static_cast<std::size_t>(n));
        std::free(out);
        return result;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        const auto length = 1 + next() % 24;
        for (std::uint32_t k = 0; k < length; ++k) {
            text::appendUTF8(s, pool[next() % std::size(pool)]);
        }
        ASSERT_EQ(text::nfc(s), utf8procForm(s, UTF8PROC_STABLE | UTF8PROC_COMPOSE)) << s;
        ASSERT_EQ(text::nfd(s), utf8procForm(s, UTF8PROC_STABLE | UTF8PROC_DECOMPOSE)) << s;
    }
    // Long runs of alternating marks: a few KB (which utf8proc itself orders in the square of
    // the length) give what utf8proc gives; 64 KB are ordered in one sort.
    std::string marks = "a";
    while (marks.size() < 4 * 1024) {
        marks += "\xcc\x81\xcc\x96";
    }
    EXPECT_EQ(text::nfc(marks), utf8procForm(marks, UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    while (marks.size() < 64 * 1024) {
        marks += "\xcc\x81\xcc\x96";
    }
    const std::string normal = text::nfc(marks);
    EXPECT_EQ(normal.size(), marks.size() - 1); // "a" and the first acute compose
    EXPECT_EQ(normal.substr(0, 4), "\xc3\xa1\xcc\x96");
}
