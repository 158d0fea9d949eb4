#pragma once

#include <QObject>

#include <functional>

namespace overbrow {

// An update that runs once on the next turn of the event loop however often it was asked for
// in this one, so that a burst of model changes updates a view once.
class WorkPendingSync {
public:
    WorkPendingSync(QObject *context, std::function<void()> run);

    void request();
    // Runs a requested update now instead of later.
    void flush();
    // Runs the update now, whether or not it was asked for.
    void runNow();
    bool isPending() const { return pending_; }

private:
    QObject *context_;
    std::function<void()> run_;
    bool pending_ = false;
};

} // namespace overbrow
