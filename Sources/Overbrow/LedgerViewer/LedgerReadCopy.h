#pragma once

// The failure copy of the investigations and recall pages.

#include "Overbrow/LedgerViewer/LedgerViewerError.h"

#include <QString>

namespace overbrow {

namespace LedgerReadCopy {
// The failure copy of the investigations and recall pages; `subject` names the read.
LedgerFailureCopy failure(LedgerViewerError error, const QString &base, const QString &subject);
} // namespace LedgerReadCopy

} // namespace overbrow
