#include "WorkspaceTestSupport.h"

#include "Support/TempDir.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace workspacetest {

QString standInPath(const QString &name) {
    return QString::fromStdString((testsupport::sourceDir() / "Tests" / "StandIns").string()) +
           u'/' + name;
}

QString python() {
    return QStringLiteral(OVERBROW_PYTHON3);
}

StandInService::StandInService(QStringList arguments) {
    static int counter = 0;
    logPath_ = QDir::tempPath() + QStringLiteral("/overbrow-service-%1-%2.jsonl")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(++counter);
    QFile::remove(logPath_);
    QStringList args{standInPath(QStringLiteral("workspace_service.py")), QStringLiteral("--log"),
                     logPath_};
    args += arguments;
    process_.setProgram(python());
    process_.setArguments(args);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(30000))
        return;
    QByteArray line;
    while (!line.contains('\n') && process_.waitForReadyRead(30000))
        line += process_.readAll();
    if (line.startsWith("PORT "))
        port_ = line.mid(5).trimmed().toInt();
}

StandInService::~StandInService() {
    process_.kill();
    process_.waitForFinished(5000);
    QFile::remove(logPath_);
}

QUrl StandInService::peer() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_));
}

overbrow::TarnwickViewerClient StandInService::client() const {
    return overbrow::TarnwickViewerClient(overbrow::TarnwickViewerClient::networkTransport(peer()));
}

QStringList StandInService::log() const {
    QFile f(logPath_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

namespace {
QCoro::Task<std::expected<overbrow::TarnwickHTTPReply, overbrow::TarnwickTransportError>>
fakeSend(FakeTransport fake, QNetworkRequest request, QByteArray body) {
    fake.sent->push_back({request, body});
    QString method;
    if (auto parsed = tarnwick::JSONValue::parse(body.toStdString()))
        if (const auto *m = (*parsed)["method"]; m && m->stringValue())
            method = QString::fromStdString(*m->stringValue());
    const int delay = fake.delayMs ? fake.delayMs(method) : 0;
    if (delay > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delay);
        co_await timer;
    }
    co_return fake.answer(method, body);
}
} // namespace

overbrow::TarnwickViewerClient FakeTransport::client() const {
    FakeTransport copy = *this;
    return overbrow::TarnwickViewerClient([copy](QNetworkRequest request, QByteArray body) {
        return fakeSend(copy, std::move(request), std::move(body));
    });
}

overbrow::TarnwickHTTPReply json(int status, const QByteArray &body) {
    return overbrow::TarnwickHTTPReply{status, body};
}

QString installTarnwick(const std::filesystem::path &folder, const QByteArray &config) {
    std::filesystem::create_directories(folder);
    const QString dir = QString::fromStdString(folder.string());
    const QString configPath = dir + QStringLiteral("/tarnwick.json");
    QFile c(configPath);
    c.open(QIODevice::WriteOnly | QIODevice::Truncate);
    c.write(config);
    c.close();
    const QString path = dir + QStringLiteral("/tarnwick");
    QFile w(path);
    w.open(QIODevice::WriteOnly | QIODevice::Truncate);
    w.write(QStringLiteral("#!/bin/sh\nTARNWICK_STANDIN_CONFIG='%1' exec '%2' '%3' \"$@\"\n")
                .arg(configPath, python(), standInPath(QStringLiteral("tarnwick_standin.py")))
                .toUtf8());
    w.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace workspacetest
