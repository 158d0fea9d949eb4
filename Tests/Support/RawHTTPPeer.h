#pragma once

// An HTTP peer of the test's own on an ephemeral loopback port, on the test's thread: it reads
// each request whole (its head and the body its Content-Length promises), keeps it, writes the
// answer it was given for it, byte for byte, and closes the connection. With no answer it
// closes as soon as it has read the request, as a peer that went away mid-exchange does.

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

struct RawHTTPRequest {
    QByteArray method;
    QByteArray target;
    QList<std::pair<QByteArray, QByteArray>> headers; // names in lower case
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

class RawHTTPPeer {
public:
    // The bytes written back for a request (its number from 0, and the request).
    using Answer = std::function<QByteArray(int, const RawHTTPRequest &)>;

    // With a TLS configuration the peer speaks HTTPS.
    explicit RawHTTPPeer(Answer answer = {}, std::optional<QSslConfiguration> tls = std::nullopt);
    bool started() const { return server_->isListening(); }
    // "http://127.0.0.1:<port>" (or https).
    QUrl url(const QString &path = {}) const;
    const QList<RawHTTPRequest> &requests() const { return requests_; }

    // A whole answer with this status, the body and its Content-Length.
    static QByteArray reply(int status, const QByteArray &body,
                            const QByteArray &contentType = "application/json");

private:
    void serve(QTcpSocket *socket);

    Answer answer_;
    bool tls_ = false;
    std::unique_ptr<QTcpServer> server_;
    QList<RawHTTPRequest> requests_;
};

} // namespace testsupport
