#pragma once

// Request ids of the writes to the intent bridge: random UUIDs in canonical text (8-4-4-4-12
// hexadecimal digits), lower case for the operator writes and upper case for the session
// bridge, as the bridge records them.

#include <QString>
#include <QUuid>

#include <optional>

namespace overbrow::LedgerRequestID {

enum class LetterCase { lower, upper };

QString make(LetterCase letters);

// Reads exactly the canonical text in the given letter case: no braces, no "urn:uuid:", no
// surrounding space and no mixed case.
std::optional<QUuid> parse(const QString &text, LetterCase letters);

} // namespace overbrow::LedgerRequestID
