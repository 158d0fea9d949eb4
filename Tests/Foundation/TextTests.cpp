/*
 * Checks the text helpers on Unicode edge cases: trimming, counting and cutting by grapheme,
 * comparison under canonical equivalence, and decoding UTF-8 either with replacement characters or
 * with refusal of faulty input.
 */
#include "Overbrow/Foundation/Text.h"

#include <gtest/gtest.h>

using namespace overbrow;

TEST(Text, TrimsExactlyWhiteSpaceAndLineBreaks) {
    const QString all = QString::fromUtf16(
        u" \t\n\v\f\r\u0085\u00A0\u1680\u2000\u2005\u200A\u2028\u2029\u202F\u205F\u3000");
    // The space inside "a b" must survive, as only the two ends are trimmed.
    EXPECT_EQ(Text::trimmed(all + QStringLiteral("a b") + all), QStringLiteral("a b"));
    EXPECT_TRUE(Text::isBlank(all));
    EXPECT_TRUE(Text::isBlank(QString()));
    // Not in the set: zero-width space, word joiner, byte order mark, other controls.
    for (char16_t c : {u'\u200B', u'\u2060', u'\uFEFF', u'\u0000', u'\u001F'}) {
        // Building the string from a QChar keeps U+0000 as a real character of length one.
        const QString kept = QString(QChar(c)) + QStringLiteral("x") + QString(QChar(c));
        EXPECT_EQ(Text::trimmed(kept), kept) << int(c);
        EXPECT_FALSE(Text::isBlank(QString(QChar(c))));
    }
    // Only spaces and tabs go here: the trailing " \t" is cut, and the \r before it stops the
    // trimming.
    EXPECT_EQ(Text::trimmedHorizontal(QStringLiteral(" \t# BEGIN\r \t")),
              QStringLiteral("# BEGIN\r"));
}

TEST(Text, CountsUserPerceivedCharacters) {
    // Three emoji held together by two zero-width joiners take 8 UTF-16 units but count as one
    // character. The whole text below has 17 units and 5 graphemes, with \r\n counting as one.
    const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flag = QString::fromUtf16(u"\U0001F1E9\U0001F1EA");
    const QString decomposed = QString::fromUtf16(u"e\u0301");
    const QString text = QStringLiteral("a") + family + flag + decomposed + QStringLiteral("\r\n");
    EXPECT_EQ(Text::graphemeCount(text), 5);
    EXPECT_EQ(Text::graphemes(text),
              (QStringList{QStringLiteral("a"), family, flag, decomposed, QStringLiteral("\r\n")}));
    EXPECT_EQ(Text::graphemePrefix(text, 2), QStringLiteral("a") + family);
    EXPECT_EQ(Text::graphemePrefix(text, 0), QString());
    // A length beyond the end gives the whole text.
    EXPECT_EQ(Text::graphemePrefix(text, 99), text);
    EXPECT_EQ(Text::graphemeCount(QString()), 0);
}

TEST(Text, EqualUnderCanonicalEquivalence) {
    EXPECT_TRUE(Text::canonicallyEqual(QString::fromUtf16(u"caf\u00E9"),
                                       QString::fromUtf16(u"cafe\u0301")));
    EXPECT_TRUE(
        Text::canonicallyEqual(QString::fromUtf16(u"\u212B"), QString::fromUtf16(u"\u00C5")));
    // Compatibility forms are different text.
    EXPECT_FALSE(Text::canonicallyEqual(QString::fromUtf16(u"\uFB01"), QStringLiteral("fi")));
    EXPECT_FALSE(Text::canonicallyEqual(QStringLiteral("a"), QStringLiteral("A")));
}

TEST(Text, DecodesUTF8WithOneReplacementPerFault) {
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    const QString r(QChar(0xFFFD));
    // Literals are split after a hex escape because a following b would be read as another hex
    // digit. F4 90 would lie above U+10FFFF, so its four bytes give four replacements, while the
    // cut-off F0 9F at the end gives one.
    const Case cases[] = {
        {"plain", QStringLiteral("plain")},
        {"a\xFF"
         "b",
         QStringLiteral("a") + r + QStringLiteral("b")},
        // A truncated three-byte sequence is one fault.
        {"a\xE2\x82"
         "b",
         QStringLiteral("a") + r + QStringLiteral("b")},
        // Overlong and surrogate forms: every byte is a fault of its own.
        {"\xC0\xAF", r + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xF0\x9F\x98\x80\xF0\x9F", QString::fromUtf16(u"\U0001F600") + r},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Text::fromUtf8Lossy(c.bytes), c.expected) << c.bytes.toHex().constData();
    // The strict decoder returns no value for a fault, where the lossy one would put in a
    // replacement.
    EXPECT_FALSE(Text::fromUtf8Strict("a\xFF"));
    EXPECT_EQ(Text::fromUtf8Strict("caf\xC3\xA9"), QString::fromUtf16(u"caf\u00E9"));
}
