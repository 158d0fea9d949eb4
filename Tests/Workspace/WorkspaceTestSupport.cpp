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

StandInService::StandInService(QStringList arguments)
    : server_(python(), QStringLiteral("workspace_service.py"), std::move(arguments)) {}

QUrl StandInService::peer() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.port()));
}

overbrow::TarnwickViewerClient StandInService::client() const {
    return overbrow::TarnwickViewerClient(overbrow::TarnwickViewerClient::networkTransport(peer()));
}

QStringList StandInService::log() const {
    QStringList out;
    for (const QByteArray &line : server_.logLines())
        out << QString::fromUtf8(line);
    return out;
}

namespace {
// The parameters are taken by value because the coroutine may be suspended at the timer after its
// caller has returned.
QCoro::Task<std::expected<overbrow::TarnwickHTTPReply, overbrow::TarnwickTransportError>>
fakeSend(FakeTransport fake, QNetworkRequest request, QByteArray body) {
    // Logged before any wait, so the log keeps the order of asking, not of answering.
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
    // The answer is worked out after the delay, so a late reply reflects what the test has set by
    // then.
    co_return fake.answer(method, body);
}
} // namespace

overbrow::TarnwickViewerClient FakeTransport::client() const {
    // The client owns this copy and may outlive the original; only what the copies share, such as
    // the request log, stays common.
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
    // exec replaces the shell, so ending the process ends the Python script itself, and "$@"
    // passes each argument on unsplit.
    w.write(QStringLiteral("#!/bin/sh\nTARNWICK_STANDIN_CONFIG='%1' exec '%2' '%3' \"$@\"\n")
                .arg(configPath, python(), standInPath(QStringLiteral("tarnwick_standin.py")))
                .toUtf8());
    w.close();
    // A newly written file is not executable, so the owner's execute right has to be added.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace workspacetest
