#pragma once

// A ledger viewer call as the pages apply it: whatever it threw, and a call that ended without
// an outcome, read as a viewer that cannot be reached.

#include "Overbrow/LedgerViewer/LedgerViewerClient.h"

#include <QCoroTask>

namespace overbrow {

template <typename T>
QCoro::Task<LedgerResult<T>> ledgerReadOutcome(QCoro::Task<LedgerCall<T>> call) {
    try {
        LedgerCall<T> answer = co_await call;
        if (answer)
            co_return std::move(*answer);
    } catch (...) {
        // Not the viewer's own failure: nothing was read.
    }
    co_return LedgerResult<T>(std::unexpected(LedgerViewerError::unreachable));
}

} // namespace overbrow
