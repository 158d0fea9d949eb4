#pragma once

// String rules of the application over QString: what "trimmed" removes, user-perceived
// characters, and equality of texts under canonical equivalence.

#include <QString>
#include <QStringList>

namespace overbrow::Text {

// White space and line breaks: spaces, tabs and the other Unicode space separators, and
// U+000A to U+000D, U+0085, U+2028 and U+2029 (the Unicode White_Space property).
bool isWhiteSpace(char32_t scalar);
// Spaces and tabs only.
bool isHorizontalSpace(char32_t scalar);

// Removes white space and line breaks at both ends.
QString trimmed(const QString &text);
// Removes spaces and tabs only, at both ends (a carriage return stays).
QString trimmedHorizontal(const QString &text);
// True when nothing is left after trimming.
bool isBlank(const QString &text);

// Extended grapheme clusters (user-perceived characters).
QStringList graphemes(const QString &text);
qsizetype graphemeCount(const QString &text);
// The first `count` user-perceived characters.
QString graphemePrefix(const QString &text, qsizetype count);

// Equality as users see it: composed and decomposed forms of a character are equal.
bool canonicallyEqual(const QString &a, const QString &b);

// UTF-8 text with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed
// subpart, as the Unicode standard recommends).
QString fromUtf8Lossy(const QByteArray &bytes);
// UTF-8 text, or nothing when the bytes are not well-formed UTF-8.
std::optional<QString> fromUtf8Strict(const QByteArray &bytes);

} // namespace overbrow::Text
