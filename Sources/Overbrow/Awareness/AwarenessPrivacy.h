#pragma once

// The display-safety rule of every awareness surface (text from the ledger or from an agent
// is shown only through it) and the privacy mode that hides commands and ledger details.

#include "Overbrow/Awareness/AwarenessHeldRequest.h"

#include <QString>

#include <optional>

namespace overbrow::AwarenessPrivacy {

inline const QString commandHiddenLine = QStringLiteral("Command hidden (privacy mode)");

// The text of a held request's card.
struct HeldCard {
    QString title;
    QString detail;
    bool operator==(const HeldCard &) const = default;
};

// Secrets redacted, runs of white space collapsed, the text cleaned, and a text longer than
// `max` user-perceived characters cut to `max` - 1 of them and "…".
QString safe(const QString &text, qsizetype max);
// The same with the review masking in place of redaction, so that a command keeps its shape.
QString masked(const QString &text, qsizetype max);

// The kind, the (safe) severity and the age, each when present and not empty, joined by " · ".
QString hiddenLabel(const QString &kind, const std::optional<QString> &severity,
                    const std::optional<QString> &age);
HeldCard heldCard(const AwarenessHeldRequest &request, bool hideDetails);

} // namespace overbrow::AwarenessPrivacy
