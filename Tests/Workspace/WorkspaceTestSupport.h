#pragma once

// Shared pieces of the workspace tests: the stand-in workspace service, a recording fake
// transport, and a stand-in `tarnwick` installed in a folder.

#include "Overbrow/Workspace/TarnwickViewerClient.h"
#include "Support/StandInServer.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <memory>

namespace workspacetest {

// Sets PATH for the life of the object.
class ScopedPath {
public:
    explicit ScopedPath(const QString &value) : saved_(qgetenv("PATH")) {
        qputenv("PATH", value.toLocal8Bit());
    }
    ~ScopedPath() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

QString standInPath(const QString &name);
QString python();

// The stand-in workspace service on an ephemeral loopback port.
class StandInService {
public:
    explicit StandInService(QStringList arguments = {});
    bool started() const { return server_.started(); }
    int port() const { return server_.port(); }
    QUrl peer() const;
    overbrow::TarnwickViewerClient client() const;
    // The requests it received, one JSON text each.
    QStringList log() const;

private:
    testsupport::StandInServer server_;
};

// A transport that answers from a script of replies and keeps every request it was given.
struct FakeTransport {
    struct Sent {
        QNetworkRequest request;
        QByteArray body;
    };
    using Answer =
        std::function<std::expected<overbrow::TarnwickHTTPReply, overbrow::TarnwickTransportError>(
            const QString &method, const QByteArray &body)>;

    std::shared_ptr<QList<Sent>> sent = std::make_shared<QList<Sent>>();
    Answer answer;
    // How long a call of this method takes to answer (0: at once).
    std::function<int(const QString &method)> delayMs;

    overbrow::TarnwickViewerClient client() const;
};

overbrow::TarnwickHTTPReply json(int status, const QByteArray &body);

// Installs the stand-in `tarnwick` as `folder`/tarnwick with this behaviour (a JSON object
// text); returns its path.
QString installTarnwick(const std::filesystem::path &folder, const QByteArray &config);

} // namespace workspacetest
