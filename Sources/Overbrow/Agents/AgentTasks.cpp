#include "Overbrow/Agents/AgentTasks.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace overbrow::AgentTasks {

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token token) {
    if (token.stop_requested())
        co_return;
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QTimer *raw = timer.get();
    // A stop wakes the sleeper on its next turn of the event loop rather than inside the
    // stopping call, so the stopper finishes its own work first.
    std::stop_callback wake(token, [raw] {
        QMetaObject::invokeMethod(
            raw, [raw] { raw->start(0); }, Qt::QueuedConnection);
    });
    timer->start(duration);
    co_await qCoro(raw, &QTimer::timeout);
}

} // namespace overbrow::AgentTasks
