#pragma once

// The "Shown …" line that the list pages share (internal to this folder).

#include <QString>

namespace overbrow {

// "Shown 12 of 12." or, when the page came back full, "Shown 50 · the <page> page is full, so
// more may remain."
inline QString ledgerShownLine(int count, bool mayHaveMore, const QString &page) {
    if (mayHaveMore)
        return QStringLiteral("Shown ") + QString::number(count) + QStringLiteral(" \u00B7 the ") +
               page + QStringLiteral(" page is full, so more may remain.");
    return QStringLiteral("Shown ") + QString::number(count) + QStringLiteral(" of ") +
           QString::number(count) + u'.';
}

} // namespace overbrow
