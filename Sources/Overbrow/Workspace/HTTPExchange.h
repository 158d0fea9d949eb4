#pragma once

// One HTTP/1.1 exchange on a connection of its own, plain or over TLS, that writes its request
// exactly once. The network access manager sends a request again, unasked, when its connection
// closes before a status line arrives; a POST that changes something (a completion that is
// billed, an operator write under one request id) must never land twice, so every request of
// the clients goes through here instead. No proxy, cookie, cache or stored credential takes
// part, and the connection closes after the answer.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>
#include <utility>

namespace overbrow {

struct HTTPExchangeRequest {
    QByteArray verb = QByteArrayLiteral("GET");
    QUrl url;
    // Sent with its Content-Length; none sends no body at all.
    std::optional<QByteArray> body;
    // Sent as given, after the request's own Host; a Host, Content-Length, Connection or
    // Transfer-Encoding among them is left out, as the exchange frames the request itself.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // How long the exchange may go without a byte moving either way.
    std::chrono::milliseconds timeout{30000};
    // The most body bytes kept: a longer body is cut there and the rest is not waited for.
    // Negative: no cap.
    qint64 maxBodyBytes = -1;
    // Whether a redirect within the request's scheme, host and port is followed (a 303, and a
    // 301 or 302 that answers a POST, as a GET without a body); any other redirect is the
    // answer itself.
    bool followSameOriginRedirects = false;
    std::stop_token stop;
};

struct HTTPExchangeResponse {
    int status = 0;
    QByteArray body;
    bool cut = false; // the body went past the cap and was cut there
    bool operator==(const HTTPExchangeResponse &) const = default;
};

struct HTTPExchangeFailure {
    enum class Kind {
        cannotConnect, // the request certainly did not reach the peer
        broken,        // it may have: dropped, timed out, TLS, an answer that does not read
        notHTTP,       // the peer answered with something that is not HTTP
        stopped,       // the caller's stop ended it
    };
    Kind kind = Kind::broken;
    // The network layer's nearest code, for callers that keep one.
    QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
    QString description;
    bool operator==(const HTTPExchangeFailure &) const = default;
};

using HTTPExchangeResult = std::expected<HTTPExchangeResponse, HTTPExchangeFailure>;

namespace HTTPExchange {

// What a failure says when the time-out struck.
QString timedOutDescription();

// Sends the request on the calling thread's event loop and awaits the answer; awaiting never
// blocks the thread. Every status is an answer.
QCoro::Task<HTTPExchangeResult> send(HTTPExchangeRequest request);

} // namespace HTTPExchange

} // namespace overbrow
