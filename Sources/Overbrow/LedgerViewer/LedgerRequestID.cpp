/*
 * Makes request ids as random UUID text in one letter case, and reads such text back only when it
 * has exactly that form.
 */
#include "Overbrow/LedgerViewer/LedgerRequestID.h"

namespace overbrow::LedgerRequestID {

QString make(LetterCase letters) {
    const QString text = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return letters == LetterCase::lower ? text.toLower() : text.toUpper();
}

std::optional<QUuid> parse(const QString &text, LetterCase letters) {
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
            continue;
        }
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter =
            letters == LetterCase::lower ? (c >= u'a' && c <= u'f') : (c >= u'A' && c <= u'F');
        if (!digit && !letter)
            return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    // QUuid::fromString also answers text it cannot read with the null UUID, so a null result is
    // accepted only when the text itself spells that UUID.
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    return uuid;
}

} // namespace overbrow::LedgerRequestID
