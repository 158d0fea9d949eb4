/*
 * Prepares text for display in three steps: secrets are redacted or masked, the result is cleaned,
 * and the length is cut last. The label and the card are built on these helpers.
 */
#include "Overbrow/Awareness/AwarenessPrivacy.h"

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/LedgerViewer/LedgerParsing.h"

#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <QStringList>

namespace overbrow::AwarenessPrivacy {

namespace {

// With `max` 5, "abcdef" becomes "abcd…", five characters in all. Counting graphemes keeps an
// emoji or accented letter whole.
QString cut(const QString &text, qsizetype max) {
    if (Text::graphemeCount(text) <= max)
        return text;
    return Text::graphemePrefix(text, std::max<qsizetype>(max - 1, 0)) + QChar(0x2026);
}

// The cut comes last, since cutting first could leave part of a secret too short to be recognised.
QString finish(const std::string &flatRedacted, qsizetype max) {
    return cut(LedgerParsing::cleanText(QString::fromStdString(flatRedacted)), max);
}

} // namespace

QString safe(const QString &text, qsizetype max) {
    return finish(tarnwick::redactSecrets(text.toStdString()), max);
}

QString masked(const QString &text, qsizetype max) {
    return finish(tarnwick::maskSecretsForReview(text.toStdString()), max);
}

QString hiddenLabel(const QString &kind, const std::optional<QString> &severity,
                    const std::optional<QString> &age) {
    // Only the severity passes through `safe`; `kind` and `age` are joined as given.
    QStringList parts{kind};
    if (severity && !severity->isEmpty())
        parts << safe(*severity, 24);
    if (age && !age->isEmpty())
        parts << *age;
    return parts.join(QStringLiteral(" \u00B7 "));
}

HeldCard heldCard(const AwarenessHeldRequest &request, bool hideDetails) {
    HeldCard card{safe(request.toolName, 60), {}};
    // Privacy mode is tested first, so the hidden line shows even for a request without a command.
    if (hideDetails)
        card.detail = commandHiddenLine;
    else if (request.command)
        card.detail = masked(*request.command, 200);
    return card;
}

} // namespace overbrow::AwarenessPrivacy
