#include "Overbrow/Stores/ClipboardPrivacy.h"

#include "Overbrow/Foundation/Text.h"

#include <QStringList>

namespace overbrow::ClipboardPrivacy {

namespace {

// The opening of a secret API key: two letters and a hyphen, case-sensitive.
constexpr char16_t keyPrefix[] = u"sk-";
// How many characters without white space after the prefix make a key.
constexpr qsizetype keyBodyLength = 17;
constexpr int hexRunLength = 32;

bool isWhiteSpaceCharacter(const QString &character) {
    if (character.isEmpty())
        return false;
    return Text::isWhiteSpace(character.at(0).unicode());
}

// Matched character by character: a hyphen that carries a combining mark is not a hyphen.
bool containsKeyToken(const QString &text) {
    // A match between characters is a match between code units too.
    if (!text.contains(QStringView(keyPrefix)))
        return false;
    const QStringList characters = Text::graphemes(text);
    const qsizetype count = characters.size();
    qsizetype from = 0;
    while (from + 3 <= count) {
        qsizetype at = -1;
        for (qsizetype i = from; i + 3 <= count; ++i) {
            if (characters.at(i) == QChar(keyPrefix[0]) &&
                characters.at(i + 1) == QChar(keyPrefix[1]) &&
                characters.at(i + 2) == QChar(keyPrefix[2])) {
                at = i;
                break;
            }
        }
        if (at < 0)
            return false;
        qsizetype walked = 0;
        for (qsizetype i = at + 3; i < count && walked < keyBodyLength; ++i) {
            if (isWhiteSpaceCharacter(characters.at(i)))
                break;
            ++walked;
        }
        if (walked == keyBodyLength)
            return true;
        from = at + 3;
    }
    return false;
}

bool isASCIIHexDigit(char32_t scalar) {
    return (scalar >= U'0' && scalar <= U'9') || (scalar >= U'a' && scalar <= U'f') ||
           (scalar >= U'A' && scalar <= U'F');
}

bool containsLongHex(const QString &text) {
    int run = 0;
    // Surrogates are never hexadecimal digits, so walking UTF-16 units walks the scalars.
    for (const QChar unit : text) {
        run = isASCIIHexDigit(unit.unicode()) ? run + 1 : 0;
        if (run >= hexRunLength)
            return true;
    }
    return false;
}

} // namespace

bool looksLikeSecret(const QString &text) {
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("password=")) || lower.contains(QLatin1String("api_key")) ||
        lower.contains(QLatin1String("github_pat_")))
        return true;
    const QString upper = text.toUpper();
    if (upper.contains(QLatin1String("AKIA")) || upper.contains(QLatin1String("-----BEGIN")))
        return true;
    if (containsKeyToken(text) || containsKeyToken(lower))
        return true;
    return containsLongHex(text);
}

QString masked(const QString &text) {
    if (looksLikeSecret(text))
        return Text::graphemePrefix(text, maskedPrefix) +
               QStringLiteral(u"\u2022\u2022\u2022\u2022");
    // A text of at most 500 units has at most 500 characters: no need to count them.
    if (text.size() <= textLimit || Text::graphemeCount(text) <= textLimit)
        return text;
    return Text::graphemePrefix(text, textLimit);
}

} // namespace overbrow::ClipboardPrivacy
