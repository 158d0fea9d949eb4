/*
 * Runs a dbus-daemon of its own on a configuration written to a folder, and takes the bus address
 * from the first line the daemon prints. The constructor reports no failure: without the program,
 * the configuration file or that line, no address is obtained.
 */
#include "Support/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>

namespace testsupport {

namespace {

const char *const busConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

PrivateBus::PrivateBus() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return;
    const QString config = QString::fromStdString((dir_.path() / "bus.conf").string());
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(busConfig) < 0)
        return;
    // Closing flushes the buffered text, which the daemon reads as it starts.
    file.close();
    daemon_.setProgram(daemon);
    // Without forking, the daemon stays the process that stop() can end.
    daemon_.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    daemon_.setStandardInputFile(QProcess::nullDevice());
    daemon_.start();
    address_ = readLine(daemon_);
}

PrivateBus::~PrivateBus() {
    stop(daemon_);
}

// The timeout applies to each wait, so partial output starts it again. Empty when no whole line
// comes.
QString PrivateBus::readLine(QProcess &process, int timeoutMs) {
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(timeoutMs))
            return {};
    }
    return QString::fromUtf8(process.readLine()).trimmed();
}

void PrivateBus::stop(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // Five seconds to end by itself, then it is killed.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace testsupport
