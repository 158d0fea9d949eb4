#pragma once

// One HTTP exchange with the companion tool (ledger viewer or intent bridge), as all three of
// its clients make it: a connection of its own for each request, which is written once and
// never sent again, keeps no cookies, no cache and no credentials, uses no proxy and follows
// no redirect (unless the request allows those within its origin); a time-out; a reply body
// cut at a cap; and a stop that aborts the exchange.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>
#include <utility>

namespace overbrow {

// The status and the (capped) body of one exchange that an HTTP peer answered.
struct LedgerHTTPResponse {
    int status = 0;
    QByteArray body;
    bool operator==(const LedgerHTTPResponse &) const = default;
};

// Why an exchange gave no HTTP reply.
struct LedgerTransportFailure {
    enum class Kind {
        cannotConnect, // the request certainly did not reach the peer
        broken,        // it may have: time-out, dropped connection, TLS and the rest
        notHTTP,       // the answer was not an HTTP response
        superseded,    // the caller stopped the exchange; it has no outcome
    };
    Kind kind = Kind::broken;
    QString description; // the network layer's own words
    bool operator==(const LedgerTransportFailure &) const = default;
};

using LedgerTransportResult = std::expected<LedgerHTTPResponse, LedgerTransportFailure>;

struct LedgerNetworkRequest {
    QByteArray verb = QByteArrayLiteral("POST"); // or "GET"
    QUrl url;
    std::optional<QByteArray> body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds timeout{8000};
    qint64 maxBodyBytes = 1048576;
    // Manual: a redirect is the answer. SameOrigin: followed within the request's scheme,
    // host and port; one to elsewhere is the answer.
    QNetworkRequest::RedirectPolicy redirects = QNetworkRequest::ManualRedirectPolicy;
    std::stop_token stop;
};

namespace LedgerNetwork {

// The most reply bytes that any of the clients keeps.
inline constexpr qint64 replyCap = 1048576;

// Whether a bearer token may go to this base: https anywhere, plain http only to this
// machine (127.0.0.1, ::1 or localhost). Anything else (another host in clear, file:, data:,
// a custom scheme) counts as unreachable, so a token never travels in clear or to a handler
// that is not an HTTP peer.
bool permitsBase(const QUrl &url);

// Sends the request and awaits its answer on the calling thread's event loop; awaiting never
// blocks the thread.
QCoro::Task<LedgerTransportResult> exchange(LedgerNetworkRequest request);

} // namespace LedgerNetwork

} // namespace overbrow
