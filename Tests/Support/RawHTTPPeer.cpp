/*
 * Takes loopback connections, gathers each one's bytes until a whole request is there, answers it
 * and closes. The constructor picks a TLS or a plain server and hands its connections to serve,
 * whose read step runs at each readyRead and parses the buffer from its start. A request is stored
 * before the answer callback runs, so the number the callback gets is also its index in requests_.
 */
#include "Support/RawHTTPPeer.h"

#include <QSslServer>
#include <QTcpSocket>

#include <memory>

namespace testsupport {

// Stored names are in lower case already, so only the asked name is folded. The first of repeated
// headers wins, and a missing one gives an empty array.
QByteArray RawHTTPRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key == name.toLower())
            return value;
    return {};
}

RawHTTPPeer::RawHTTPPeer(Answer answer, std::optional<QSslConfiguration> tls)
    : answer_(std::move(answer)), tls_(tls.has_value()) {
    if (tls) {
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(*tls);
        server_ = std::move(server);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    server_->listen(QHostAddress::LocalHost, 0);
    // Ready once a TLS handshake, if any, is done.
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
        while (QTcpSocket *socket = server_->nextPendingConnection())
            serve(socket);
    });
}

QUrl RawHTTPPeer::url(const QString &path) const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(server_->serverPort())
                    .arg(path));
}

QByteArray RawHTTPPeer::reply(int status, const QByteArray &body, const QByteArray &contentType) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void RawHTTPPeer::serve(QTcpSocket *socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    const auto read = [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        RawHTTPRequest request;
        const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
        const QList<QByteArray> start = lines.front().trimmed().split(' ');
        request.method = start.value(0);
        request.target = start.value(1);
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            request.headers.push_back({name, value});
            if (name == "content-length")
                length = value.toLongLong();
        }
        // A head that ends at byte 40 with a Content-Length of 5 needs 40 + 4 + 5 = 49 bytes;
        // until then the next readyRead tries again.
        if (buffer->size() < headEnd + 4 + length)
            return;
        request.body = buffer->mid(headEnd + 4, length);
        buffer->clear();
        const int number = int(requests_.size());
        requests_.push_back(request);
        const QByteArray answer = answer_ ? answer_(number, request) : QByteArray();
        if (!answer.isEmpty())
            socket->write(answer);
        // Bytes that write has queued are still sent before the socket closes.
        socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, read);
    // Bytes that came before the connect raise no further signal, so they are read by hand.
    if (socket->bytesAvailable() > 0)
        read();
}

} // namespace testsupport
