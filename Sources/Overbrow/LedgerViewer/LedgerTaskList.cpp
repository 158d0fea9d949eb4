/*
 * Holds started coroutine tasks; ended ones stay in the vector until the next add, so running
 * counts by state, not by size.
 */
#include "Overbrow/LedgerViewer/LedgerTaskList.h"

#include <algorithm>

namespace overbrow {

void LedgerTaskList::add(QCoro::Task<> task) {
    std::erase_if(tasks_, [](const QCoro::Task<> &t) { return t.isReady(); });
    if (!task.isReady())
        tasks_.push_back(std::move(task));
}

int LedgerTaskList::running() const {
    return int(std::ranges::count_if(tasks_, [](const QCoro::Task<> &t) { return !t.isReady(); }));
}

} // namespace overbrow
