#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace overbrow::AgentTasks {

template <typename T> QCoro::Task<T> offThread(std::function<T()> work) {
    QFuture<T> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

} // namespace overbrow::AgentTasks
