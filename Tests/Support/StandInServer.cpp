/*
 * Launches a script under the given interpreter, learns its port from its first output line, and
 * kills it on destruction. The log's path is settled before the start because it goes on the
 * command line, and logLines reads that file afresh at each call.
 */
#include "Support/StandInServer.h"

#include "Support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>

namespace testsupport {

StandInServer::StandInServer(const QString &interpreter, const QString &script,
                             QStringList arguments) {
    // Process id and counter together keep log names apart between parallel runs.
    static std::atomic<int> counter = 0;
    logPath_ = QDir::tempPath() + QStringLiteral("/overbrow-standin-%1-%2.jsonl")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(++counter);
    QFile::remove(logPath_);
    const QString path = QString::fromStdString(
        (sourceDir() / "Tests" / "StandIns" / script.toStdString()).string());
    process_.setProgram(interpreter);
    process_.setArguments(QStringList{path, QStringLiteral("--log"), logPath_} + arguments);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(30000))
        return;
    // Its first line says that it listens, and where.
    QByteArray line;
    // The line may come in pieces; without output port_ stays 0.
    while (!line.contains('\n') && process_.waitForReadyRead(30000))
        line += process_.readAll();
    if (line.startsWith("PORT "))
        port_ = line.mid(5).trimmed().toInt();
}

StandInServer::~StandInServer() {
    process_.kill();
    process_.waitForFinished(5000);
    QFile::remove(logPath_);
}

QByteArrayList StandInServer::logLines() const {
    QFile f(logPath_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList lines = f.readAll().split('\n');
    // The newline at the end leaves an empty last element.
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace testsupport
