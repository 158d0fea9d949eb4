#pragma once

// A stand-in server of the tests (a Python script in Tests/StandIns) on an ephemeral loopback
// port: started with "--log <file>" and the arguments given, it says "PORT <n>" on its first
// line once it listens, and appends one JSON line per request it received to its log. It is
// stopped, and its log removed, when the object goes.

#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class StandInServer {
public:
    // `script` is a file name in Tests/StandIns; `interpreter` runs it.
    StandInServer(const QString &interpreter, const QString &script, QStringList arguments = {});
    ~StandInServer();
    StandInServer(const StandInServer &) = delete;
    StandInServer &operator=(const StandInServer &) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    // The log's lines, oldest first.
    QByteArrayList logLines() const;

private:
    QProcess process_;
    QString logPath_;
    int port_ = 0;
};

} // namespace testsupport
