#pragma once

// The client of the local workspace service: one POST of a small JSON call object per
// operation, answered by a JSON envelope that becomes a typed result or one error.

#include "Overbrow/Workspace/TarnwickRecords.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace overbrow {

// The failures that the service's replies can mean.
class TarnwickViewerError {
public:
    enum class Kind { rejected, invalidResponse, wrongWorkspace, invalidEndpoint };

    static TarnwickViewerError rejected(QString message) {
        return TarnwickViewerError(Kind::rejected, std::move(message));
    }
    static TarnwickViewerError invalidResponse() {
        return TarnwickViewerError(Kind::invalidResponse);
    }
    static TarnwickViewerError wrongWorkspace() {
        return TarnwickViewerError(Kind::wrongWorkspace);
    }
    static TarnwickViewerError invalidEndpoint() {
        return TarnwickViewerError(Kind::invalidEndpoint);
    }

    Kind kind() const { return kind_; }
    // The service's own words; only a refusal carries them.
    const QString &message() const { return message_; }
    QString errorDescription() const;

    bool operator==(const TarnwickViewerError &) const = default;

private:
    explicit TarnwickViewerError(Kind kind, QString message = {})
        : kind_(kind), message_(std::move(message)) {}
    Kind kind_;
    QString message_;
};

// The request never got an HTTP answer: nothing listening, the connection dropped, the
// time-out, a cancelled request. Carries the network layer's own words.
struct TarnwickTransportError {
    int code = 0; // QNetworkReply::NetworkError
    QString description;
    bool operator==(const TarnwickTransportError &) const = default;
};

using TarnwickClientError = std::variant<TarnwickViewerError, TarnwickTransportError>;

// The text that a user is shown for a failed call (before the store's rewording).
QString localizedDescription(const TarnwickClientError &error);
// The service refused the call with a message.
const TarnwickViewerError *viewerError(const TarnwickClientError &error);

template <typename T> using TarnwickClientResult = std::expected<T, TarnwickClientError>;

struct TarnwickDeviceWorkspace {
    QString workspaceId;
    QString name;
    static std::optional<TarnwickDeviceWorkspace> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const TarnwickDeviceWorkspace &) const = default;
};

struct TarnwickDeviceObservation {
    QString state;
    static std::optional<TarnwickDeviceObservation> fromJSON(const tarnwick::JSONValue &value);
    bool operator==(const TarnwickDeviceObservation &) const = default;
};

// What came back for one request that reached an HTTP peer.
struct TarnwickHTTPReply {
    // The HTTP status; absent when the answer was not an HTTP response.
    std::optional<int> status;
    QByteArray body;
};

class TarnwickViewerClient {
public:
    // Sends one request with its body and returns what came back, or the transport's failure.
    using Transport =
        std::function<QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>>(
            QNetworkRequest request, QByteArray body)>;

    // Without a transport the client sends over the network (see networkTransport).
    explicit TarnwickViewerClient(Transport transport = {});

    // The service's one endpoint: plain HTTP on the IPv4 loopback address, port 9415.
    static QUrl serviceEndpoint();
    const QUrl &endpoint() const { return endpoint_; }

    // A transport that writes each request once on a connection of its own (never again, even
    // when the connection closes before an answer) and keeps no cookies, no cache and no
    // credentials, uses no proxy, follows no redirect (a 3xx answer is the final answer) and
    // gives each request 8 seconds. `peer`, when given, receives every request in place of the
    // request's own address; it must be a loopback address (tests point it at a stand-in
    // service on an ephemeral port). Awaiting a call never blocks the awaiting thread.
    static Transport networkTransport(std::optional<QUrl> peer = std::nullopt);

    QCoro::Task<TarnwickClientResult<QList<TarnwickWorkspace>>> listWorkspaces() const;
    QCoro::Task<TarnwickClientResult<TarnwickWorkspaceContext>> workspaceContext(QString id) const;
    QCoro::Task<TarnwickClientResult<TarnwickAgentSessions>> agentSessions(QString id) const;
    QCoro::Task<TarnwickClientResult<TarnwickDeviceWorkspace>> ensureDeviceWorkspace() const;
    QCoro::Task<TarnwickClientResult<TarnwickDeviceObservation>>
    observeDeviceSession(QString workspaceId, QString harness, QString externalKey, QString title,
                         QString state) const;

    // The body that a call sends: {"method": ..., "params": {...}} with text values.
    static QByteArray callBody(const QString &method, const std::map<QString, QString> &params);

private:
    using Decoder = std::function<bool(const tarnwick::JSONValue &)>;
    // Posts the call; on success hands the envelope's result to `decode`, which keeps what it
    // reads and answers whether it could read it.
    QCoro::Task<std::expected<void, TarnwickClientError>>
    call(QString method, std::map<QString, QString> params, Decoder decode) const;

    QUrl endpoint_;
    Transport transport_;
};

} // namespace overbrow
