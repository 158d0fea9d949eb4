#pragma once

// A message bus of a test's own: a dbus-daemon on a socket in /tmp, without any service that
// it could start on demand, so that only what the test puts on it answers there.

#include "Support/TempDir.h"

#include <QProcess>
#include <QString>

namespace testsupport {

class PrivateBus {
public:
    // Starts the daemon when the machine has one; `running()` says whether it came up.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool running() const { return !address_.isEmpty(); }
    const QString &address() const { return address_; }

    // Reads one line of a child's output, waiting for it to be written.
    static QString readLine(QProcess &process, int timeoutMs = 10000);
    // Ends a child: a termination request, then a kill.
    static void stop(QProcess &process);

private:
    TempDir dir_;
    QProcess daemon_;
    QString address_;
};

} // namespace testsupport
