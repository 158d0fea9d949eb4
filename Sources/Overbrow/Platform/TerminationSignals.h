#pragma once

// Turns the requests to end the program (SIGTERM, SIGINT, and SIGHUP when the session ends)
// into a Qt signal on the main thread, so that the application quits through its event loop
// and runs its shutdown. It listens through the process's one signal dispatcher (SignalSource),
// so other listeners of the same signals, such as the notch store's shutdown sequence, are told
// as well, in the order they were made.

#include "Overbrow/Platform/SignalSource.h"

#include <QObject>

#include <memory>
#include <vector>

namespace overbrow {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Starts listening; make it on the main thread. When any of the three signals cannot be
    // caught it listens to none, and the signals keep their disposition.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    bool isActive() const { return !sources_.empty(); }

signals:
    // The number of the signal that arrived (SIGTERM, SIGINT or SIGHUP).
    void terminationRequested(int signalNumber);

private:
    std::vector<std::unique_ptr<SignalSource>> sources_;
};

} // namespace overbrow
