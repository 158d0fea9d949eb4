/*
 * Coalesces update requests behind one flag and a zero-delay timer.
 */
#include "Overbrow/Work/WorkPendingSync.h"

#include <QTimer>

namespace overbrow {

WorkPendingSync::WorkPendingSync(QObject *context, std::function<void()> run)
    : context_(context), run_(std::move(run)) {}

void WorkPendingSync::request() {
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, context_, [this] { flush(); });
}

void WorkPendingSync::flush() {
    if (pending_)
        runNow();
}

void WorkPendingSync::runNow() {
    // Cleared first, so a request made while run_() works schedules another update instead of
    // being dropped.
    pending_ = false;
    run_();
}

} // namespace overbrow
