/*
 * Turns the status and tier words of ledger records into text for the user. The comparisons are
 * exact and case-sensitive, and a word that is not listed is shown, not hidden.
 */
#include "Overbrow/LedgerViewer/LedgerRecords.h"

namespace overbrow {

QString NeedsLesson::awaiting() const {
    if (status == u"observed")
        return QStringLiteral("Waiting to be proposed for the team.");
    if (status == u"proposed")
        return QStringLiteral("Waiting for a verification run.");
    if (status == u"tested")
        return QStringLiteral("Waiting for a human to review the evidence.");
    if (status == u"verified")
        return QStringLiteral("Waiting for a maintainer to approve reuse.");
    // A status of "Proposed" also ends here, as its capital does not match, and reads: Status
    // “Proposed”.
    return QStringLiteral("Status \u201C") + status + QStringLiteral("\u201D.");
}

QString RecallHit::tierLabel() const {
    if (tier == u"exact")
        return QStringLiteral("exact match");
    if (tier == u"all_tokens")
        return QStringLiteral("every word matched");
    if (tier == u"token_hit")
        return QStringLiteral("some words matched");
    return tier;
}

} // namespace overbrow
