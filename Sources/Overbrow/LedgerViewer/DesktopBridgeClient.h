#pragma once

// The intent bridge's two calls for agent sessions: attaching a session of this machine to
// an investigation that exists in the companion tool's ledger, and recording a line of the
// session's activity there. Same base and token as the operator writes; a 10-second exchange,
// at most 64 KiB of request body, and one-line failure texts that the session bridge shows.

#include "Overbrow/LedgerViewer/LedgerEnvironment.h"
#include "Overbrow/LedgerViewer/LedgerNetwork.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

namespace overbrow {

struct DesktopBridgeError {
    enum class Case {
        bodyTooLarge,     // the body is over the cap; nothing was sent
        http,             // the bridge answered, but not with success
        transport,        // the exchange produced no HTTP reply
        badResponse,      // an unreadable reply reported by a transport
        tokenUnavailable, // no bearer token; nothing was sent
        network,          // the network layer's own failure (refused, time-out, …)
    };
    Case kind = Case::network;
    qint64 bytes = 0;               // bodyTooLarge
    int status = 0;                 // http
    std::optional<QString> code;    // http: the reply's "error"
    std::optional<QString> message; // http: the reply's "message"
    QString text;                   // transport, badResponse, network

    static DesktopBridgeError bodyTooLarge(qint64 bytes) {
        return {Case::bodyTooLarge, bytes, 0, {}, {}, {}};
    }
    static DesktopBridgeError http(int status, std::optional<QString> code,
                                   std::optional<QString> message) {
        return {Case::http, 0, status, std::move(code), std::move(message), {}};
    }
    static DesktopBridgeError transport(QString text) {
        return {Case::transport, 0, 0, {}, {}, std::move(text)};
    }
    static DesktopBridgeError badResponse(QString text) {
        return {Case::badResponse, 0, 0, {}, {}, std::move(text)};
    }
    static DesktopBridgeError tokenUnavailable() {
        return {Case::tokenUnavailable, 0, 0, {}, {}, {}};
    }
    static DesktopBridgeError network(QString description) {
        return {Case::network, 0, 0, {}, {}, std::move(description)};
    }
    bool operator==(const DesktopBridgeError &) const = default;
};

struct DesktopBridgeRequest {
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    double timeout = 10; // seconds
    bool operator==(const DesktopBridgeRequest &) const = default;
};

// What one call came to: nothing when the caller's stop ended it first, else success or the
// failure.
using DesktopBridgeCall = std::optional<std::expected<void, DesktopBridgeError>>;

class DesktopBridgeClient {
public:
    using TokenReader = std::function<std::optional<QString>()>;
    // Posts one request; the HTTP answer, the failure, or nothing once `stop` ended it.
    using Transport = std::function<
        QCoro::Task<std::optional<std::expected<LedgerHTTPResponse, DesktopBridgeError>>>(
            DesktopBridgeRequest request, std::stop_token stop)>;

    static constexpr qint64 maxBodyBytes = 65536;
    static QUrl defaultBaseURL();

    // `environment` names the token file in the texts of a missing token.
    DesktopBridgeClient(QUrl baseURL, TokenReader tokenReader, Transport transport,
                        LedgerEnvironment environment = LedgerEnvironment::process());

    // The base from the environment, the token from the operator writes' token file and the
    // network transport.
    static DesktopBridgeClient live(LedgerEnvironment environment = LedgerEnvironment::process());
    // The operator writes' base, when it parses as a URL; else `defaultBaseURL`.
    static QUrl resolveBaseURL(const Environment &environment);
    static TokenReader defaultTokenReader(LedgerEnvironment environment);
    // A session of its own per request, redirects refused, at most 1 MiB of the reply kept.
    static Transport urlSessionTransport();
    // A new random UUID in upper-case canonical text.
    static QString newRequestID();

    const QUrl &baseURL() const { return baseURL_; }
    const LedgerEnvironment &environment() const { return environment_; }

    QCoro::Task<DesktopBridgeCall> attach(QString externalId, QString investigationId,
                                          QString requestId, std::stop_token stop = {}) const;
    QCoro::Task<DesktopBridgeCall> recordObservation(QString investigationId, QString summary,
                                                     QString requestId,
                                                     std::stop_token stop = {}) const;

    // The one-line text of a failure, beginning with what was being done.
    static QString
    failureReason(const DesktopBridgeError &error, const QString &operation,
                  const LedgerEnvironment &environment = LedgerEnvironment::process());

    // The body of one call: sorted compact JSON with every solidus escaped.
    static QByteArray callBody(const QString &method, const tarnwick::JSONObject &params);

private:
    static QCoro::Task<DesktopBridgeCall> performOn(DesktopBridgeClient self, QString method,
                                                    tarnwick::JSONObject params,
                                                    std::stop_token stop);

    QUrl baseURL_;
    TokenReader tokenReader_;
    Transport transport_;
    LedgerEnvironment environment_;
};

} // namespace overbrow
