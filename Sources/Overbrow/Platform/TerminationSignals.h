#pragma once

// Turns the requests to end the program (SIGTERM, SIGINT, and SIGHUP when the session ends)
// into a Qt signal on the main thread, so that the application quits through its event loop
// and runs its shutdown.

#include <QObject>

class QSocketNotifier;

namespace overbrow {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process. Returns false (and installs nothing)
    // when the pipe or a handler cannot be set up.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isActive() const { return notifier_ != nullptr; }

signals:
    // The number of the signal that arrived (SIGTERM, SIGINT or SIGHUP).
    void terminationRequested(int signalNumber);

private:
    void readPending();
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace overbrow
