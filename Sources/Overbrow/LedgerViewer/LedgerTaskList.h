#pragma once

// The coroutine tasks that a ledger page's controller has started: each is kept until it has
// ended, and the ended ones are let go whenever another one is added. Nothing is cancelled; a
// task dropped with the list runs on to its end (it must then hold what it needs itself).

#include <QCoroTask>

#include <vector>

namespace overbrow {

class LedgerTaskList {
public:
    void add(QCoro::Task<> task);
    // The tasks that have not ended yet.
    int running() const;

private:
    std::vector<QCoro::Task<>> tasks_;
};

} // namespace overbrow
