/*
 * Chooses the failure wording for a ledger read: two errors get their own text here, and the rest
 * go to `NeedsYouModel::failureCopy` along with `base`, which is not used otherwise.
 */
#include "Overbrow/LedgerViewer/LedgerReadCopy.h"

#include "Overbrow/LedgerViewer/NeedsYouModel.h"

namespace overbrow {

LedgerFailureCopy LedgerReadCopy::failure(LedgerViewerError error, const QString &base,
                                          const QString &subject) {
    switch (error) {
    case LedgerViewerError::notFound:
        return {QStringLiteral("The ledger doesn't hold that record."),
                QStringLiteral("Go back to the list and press Refresh.")};
    case LedgerViewerError::unsupported:
        // `subject` lands in mid-sentence, so it should be a bare noun: "recall" gives "This
        // viewer doesn't answer the recall read yet."
        return {QStringLiteral("This viewer doesn't answer the ") + subject +
                    QStringLiteral(" read yet."),
                QStringLiteral("Update ostrel-app so the viewer and this app agree, then press "
                               "Refresh.")};
    default:
        return NeedsYouModel::failureCopy(error, base);
    }
}

} // namespace overbrow
