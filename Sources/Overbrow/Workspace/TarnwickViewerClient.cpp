/*
 * Turns typed workspace operations into JSON calls posted over local HTTP and checks the answers
 * before handing them out. A public operation builds its parameters and goes through call to
 * postCall, which awaits the transport, has readEnvelope check the body and lets a decoder fill an
 * optional held by the waiting operation. The operation may read that optional only after the call
 * has succeeded. Failures travel back as values in std::expected: what the network reports stays a
 * transport error, while an unusable, refused or mismatched answer becomes a viewer error.
 */
#include "Overbrow/Workspace/TarnwickViewerClient.h"

#include "Overbrow/Workspace/HTTPExchange.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QHostAddress>
#include <QNetworkReply>

namespace overbrow {

using tarnwick::JSONValue;

namespace {

// Set on the request by postCall, and used again by sendOnce for a request that arrives without a
// positive transfer timeout.
constexpr int kTimeoutMilliseconds = 8000;

bool isLoopbackURL(const QUrl &url) {
    const QHostAddress host(url.host());
    return url.scheme() == u"http" && !host.isNull() && host.isLoopback();
}

// Parameters are taken by value because the coroutine frame must own them across the suspension;
// references could dangle by the time the exchange ends.
QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>>
sendOnce(std::optional<QUrl> peer, QNetworkRequest request, QByteArray body) {
    QUrl url = request.url();
    if (peer) {
        url.setScheme(peer->scheme());
        url.setHost(peer->host());
        url.setPort(peer->port());
    }
    HTTPExchangeRequest exchange;
    exchange.verb = QByteArrayLiteral("POST");
    exchange.url = url;
    exchange.body = std::move(body);
    // The exchange knows nothing of QNetworkRequest, so its headers are copied over one by one,
    // including the content type that postCall sets.
    for (const QByteArray &name : request.rawHeaderList())
        exchange.headers.push_back({name, request.rawHeader(name)});
    exchange.timeout = std::chrono::milliseconds(
        request.transferTimeout() > 0 ? request.transferTimeout() : kTimeoutMilliseconds);
    const HTTPExchangeResult sent = co_await HTTPExchange::send(std::move(exchange));
    // Any HTTP status counts as a reply here, a 500 as much as a 200; postCall judges it.
    if (sent)
        co_return TarnwickHTTPReply{sent->status, sent->body};
    // A reply that the network cut short (dropped, timed out) is the transport's failure even
    // once its status line had arrived: its body is only part of the answer.
    const HTTPExchangeFailure &failure = sent.error();
    // Something answered, but not in HTTP. A reply without a status makes postCall report
    // invalidResponse instead of a transport error.
    if (failure.kind == HTTPExchangeFailure::Kind::notHTTP)
        co_return TarnwickHTTPReply{std::nullopt, {}};
    co_return std::unexpected(
        TarnwickTransportError{static_cast<int>(failure.error), failure.description});
}

// Stands in for the network transport when the peer is refused, so the refusal shows up at the
// first call and not when the transport is made. It arrives as a transport error that borrows the
// text of invalidEndpoint, so viewerError returns null for it.
QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>>
refuseOffLoopback(QNetworkRequest, QByteArray) {
    co_return std::unexpected(
        TarnwickTransportError{static_cast<int>(QNetworkReply::ProtocolInvalidOperationError),
                               TarnwickViewerError::invalidEndpoint().errorDescription()});
}

} // namespace

QString TarnwickViewerError::errorDescription() const {
    switch (kind_) {
    case Kind::rejected:
        return message_;
    case Kind::invalidResponse:
        return QStringLiteral("The Tarnwick Viewer returned an invalid response.");
    case Kind::wrongWorkspace:
        return QStringLiteral("The Viewer returned a different workspace.");
    case Kind::invalidEndpoint:
        return QStringLiteral("The Tarnwick Viewer must use the local loopback address.");
    }
    // Reached only if kind_ holds a value outside the enumeration; the switch has no default,
    // which lets the compiler warn about a new kind without a text.
    return {};
}

QString localizedDescription(const TarnwickClientError &error) {
    if (const auto *v = std::get_if<TarnwickViewerError>(&error))
        return v->errorDescription();
    return std::get<TarnwickTransportError>(error).description;
}

// Non-null for every kind of viewer error, not just a refusal; null for a transport error. The
// pointer leads into the argument, so it must not outlive it.
const TarnwickViewerError *viewerError(const TarnwickClientError &error) {
    return std::get_if<TarnwickViewerError>(&error);
}

// Both fields must be present as strings, though they may be empty; other fields are ignored. A
// nullopt here makes the whole reply an invalid response.
std::optional<TarnwickDeviceWorkspace> TarnwickDeviceWorkspace::fromJSON(const JSONValue &value) {
    const JSONValue *id = value["workspaceId"];
    const JSONValue *name = value["name"];
    if (!id || !id->stringValue() || !name || !name->stringValue())
        return std::nullopt;
    return TarnwickDeviceWorkspace{QString::fromStdString(*id->stringValue()),
                                   QString::fromStdString(*name->stringValue())};
}

std::optional<TarnwickDeviceObservation>
TarnwickDeviceObservation::fromJSON(const JSONValue &value) {
    const JSONValue *state = value["state"];
    if (!state || !state->stringValue())
        return std::nullopt;
    return TarnwickDeviceObservation{QString::fromStdString(*state->stringValue())};
}

TarnwickViewerClient::TarnwickViewerClient(Transport transport)
    : endpoint_(serviceEndpoint()), transport_(std::move(transport)) {
    // Calling an empty std::function throws, so the default is filled in before any operation can
    // run.
    if (!transport_)
        transport_ = networkTransport();
}

QUrl TarnwickViewerClient::serviceEndpoint() {
    return QUrl(QStringLiteral("http://127.0.0.1:9415/api/call"));
}

TarnwickViewerClient::Transport TarnwickViewerClient::networkTransport(std::optional<QUrl> peer) {
    if (peer && !isLoopbackURL(*peer))
        return refuseOffLoopback;
    // The lambda is deliberately no coroutine itself: it passes a copy of the peer to sendOnce,
    // whose frame then owns it. A coroutine lambda would reach its captures through the function
    // object, which may be gone after a suspension.
    return [peer](QNetworkRequest request, QByteArray body) {
        return sendOnce(peer, std::move(request), std::move(body));
    };
}

// An empty map still yields a params object, so list_workspaces sends
// {"method":"list_workspaces","params":{}}. Parameter values are always JSON strings.
QByteArray TarnwickViewerClient::callBody(const QString &method,
                                          const std::map<QString, QString> &params) {
    tarnwick::JSONObject p;
    for (const auto &[key, value] : params)
        p.set(key.toStdString(), JSONValue(value.toStdString()));
    tarnwick::JSONObject call;
    call.set("method", JSONValue(method.toStdString()));
    call.set("params", JSONValue(std::move(p)));
    return QByteArray::fromStdString(JSONValue(std::move(call)).canonical());
}

namespace {

// Reads the reply as an envelope. Returns whether it is one; `ok`, `message` and whether a
// result was present come back through the arguments, and a present result goes to `decode`.
bool readEnvelope(const QByteArray &body, const std::function<bool(const JSONValue &)> &decode,
                  bool &ok, bool &hasResult, std::optional<QString> &message) {
    auto parsed = JSONValue::parseBytes(std::string_view(body.constData(), body.size()));
    if (!parsed)
        return false;
    const JSONValue &v = *parsed;
    if (!v.objectValue())
        return false;
    const JSONValue *okValue = v["ok"];
    // ok must be a real boolean; a missing one, or a text such as "true", means that the body is
    // no envelope.
    if (!okValue || !okValue->boolValue())
        return false;
    ok = *okValue->boolValue();
    // The error field is checked for its type alone; its text is not passed on. A null counts as
    // absent, as it does for message and result.
    if (const JSONValue *error = v["error"]; error && !error->isNull() && !error->stringValue())
        return false;
    if (const JSONValue *m = v["message"]; m && !m->isNull()) {
        if (!m->stringValue())
            return false;
        message = QString::fromStdString(*m->stringValue());
    }
    const JSONValue *result = v["result"];
    hasResult = result && !result->isNull();
    // The decoder runs even when ok is false, and a result it can't read spoils the envelope,
    // along with any message already stored. The caller must therefore test the return value
    // before it uses the other outputs.
    if (hasResult && !decode(*result))
        return false;
    return true;
}

QCoro::Task<std::expected<void, TarnwickClientError>>
postCall(QUrl endpoint, TarnwickViewerClient::Transport transport, QString method,
         std::map<QString, QString> params, std::function<bool(const JSONValue &)> decode) {
    QNetworkRequest request(endpoint);
    request.setTransferTimeout(kTimeoutMilliseconds);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    auto reply = co_await transport(request, TarnwickViewerClient::callBody(method, params));
    if (!reply)
        co_return std::unexpected(TarnwickClientError(reply.error()));
    if (!reply->status)
        co_return std::unexpected(TarnwickClientError(TarnwickViewerError::invalidResponse()));

    // These keep their initial values when readEnvelope gives up early, for example on a body that
    // is not JSON.
    bool ok = false;
    bool hasResult = false;
    std::optional<QString> message;
    const bool isEnvelope = readEnvelope(reply->body, decode, ok, hasResult, message);
    const int status = *reply->status;
    // Success needs all four conditions. A 200 with ok true and a null result fails, because the
    // typed operations dereference what the decoder stored.
    if (status >= 200 && status <= 299 && isEnvelope && ok && hasResult)
        co_return std::expected<void, TarnwickClientError>();
    // A message wins over the status: a 409 with ok false and message "Busy" becomes
    // rejected("Busy"), and so does a 200 that lacks a result but has a message. A 500 with an
    // HTML body is no envelope and ends as invalidResponse.
    if (isEnvelope && message)
        co_return std::unexpected(TarnwickClientError(TarnwickViewerError::rejected(*message)));
    co_return std::unexpected(TarnwickClientError(TarnwickViewerError::invalidResponse()));
}

// Captures the optional by reference, so it must live until the call ends. The operations ensure
// this by keeping it in their own coroutine frame while they await the call.
template <typename T> std::function<bool(const JSONValue &)> into(std::optional<T> &out) {
    return [&out](const JSONValue &v) {
        out = T::fromJSON(v);
        return out.has_value();
    };
}

TarnwickClientError wrongWorkspace() {
    return TarnwickClientError(TarnwickViewerError::wrongWorkspace());
}

} // namespace

QCoro::Task<std::expected<void, TarnwickClientError>>
TarnwickViewerClient::call(QString method, std::map<QString, QString> params,
                           Decoder decode) const {
    // Endpoint and transport are copied into postCall's frame, so the posted call doesn't depend
    // on this client while it waits.
    return postCall(endpoint_, transport_, std::move(method), std::move(params), std::move(decode));
}

QCoro::Task<TarnwickClientResult<QList<TarnwickWorkspace>>>
TarnwickViewerClient::listWorkspaces() const {
    std::optional<QList<TarnwickWorkspace>> out;
    auto done = co_await call(QStringLiteral("list_workspaces"), std::map<QString, QString>(),
                              [&out](const JSONValue &v) {
                                  out = decodeWorkspaceList(v);
                                  return out.has_value();
                              });
    if (!done)
        co_return std::unexpected(done.error());
    // Never empty here: call succeeds only after the decoder returned true, which it does only
    // with a value stored.
    co_return std::move(*out);
}

QCoro::Task<TarnwickClientResult<TarnwickWorkspaceContext>>
TarnwickViewerClient::workspaceContext(QString id) const {
    std::optional<TarnwickWorkspaceContext> out;
    std::map<QString, QString> params;
    params[QStringLiteral("workspaceId")] = id;
    auto done =
        co_await call(QStringLiteral("get_workspace_context"), std::move(params), into(out));
    if (!done)
        co_return std::unexpected(done.error());
    // A well-formed reply about another workspace is still refused, so its data can't be shown
    // under the requested id. The parameter was copied from id, not moved, to allow this
    // comparison.
    if (out->workspace.id != id)
        co_return std::unexpected(wrongWorkspace());
    co_return std::move(*out);
}

QCoro::Task<TarnwickClientResult<TarnwickAgentSessions>>
TarnwickViewerClient::agentSessions(QString id) const {
    std::optional<TarnwickAgentSessions> out;
    std::map<QString, QString> params;
    params[QStringLiteral("workspaceId")] = id;
    auto done = co_await call(QStringLiteral("list_agent_sessions"), std::move(params), into(out));
    if (!done)
        co_return std::unexpected(done.error());
    if (out->workspaceId != id)
        co_return std::unexpected(wrongWorkspace());
    // The sessions name their workspace themselves, and a single foreign one rejects the whole
    // reply instead of being filtered out. An empty list passes.
    for (const auto &s : out->sessions)
        if (s.workspaceId != id)
            co_return std::unexpected(wrongWorkspace());
    co_return std::move(*out);
}

QCoro::Task<TarnwickClientResult<TarnwickDeviceWorkspace>>
TarnwickViewerClient::ensureDeviceWorkspace() const {
    // No id was sent, so there is none to compare the returned workspace with.
    std::optional<TarnwickDeviceWorkspace> out;
    auto done = co_await call(QStringLiteral("ensure_device_workspace"),
                              std::map<QString, QString>(), into(out));
    if (!done)
        co_return std::unexpected(done.error());
    co_return std::move(*out);
}

QCoro::Task<TarnwickClientResult<TarnwickDeviceObservation>>
TarnwickViewerClient::observeDeviceSession(QString workspaceId, QString harness,
                                           QString externalKey, QString title,
                                           QString state) const {
    std::optional<TarnwickDeviceObservation> out;
    std::map<QString, QString> params;
    params[QStringLiteral("workspaceId")] = workspaceId;
    params[QStringLiteral("harness")] = harness;
    params[QStringLiteral("externalKey")] = externalKey;
    params[QStringLiteral("title")] = title;
    params[QStringLiteral("state")] = state;
    auto done =
        co_await call(QStringLiteral("observe_device_session"), std::move(params), into(out));
    if (!done)
        co_return std::unexpected(done.error());
    // The decoded observation holds only a state, which leaves no workspace id to check.
    co_return std::move(*out);
}

} // namespace overbrow
