#pragma once

// The secret heuristic that every clipboard text passes before the history keeps, shows or
// writes it, and the masking that follows from it: a text that looks like a secret keeps only
// its first four characters followed by four bullets, any other text at most 500 characters.
// Characters are user-perceived characters.

#include <QString>

namespace overbrow::ClipboardPrivacy {

// The most characters a kept text holds.
inline constexpr qsizetype textLimit = 500;
// The characters a masked text keeps before the bullets.
inline constexpr qsizetype maskedPrefix = 4;

// A credential assignment, a key prefix of a known kind, the opening of a PEM block, a
// secret-key prefix followed by 17 characters without white space, or a run of 32
// hexadecimal digits.
bool looksLikeSecret(const QString &text);
// The mask of a secret, else the text cut to its first 500 characters. Masking a masked text
// changes nothing.
QString masked(const QString &text);

} // namespace overbrow::ClipboardPrivacy
