/*
 * Asks the workspace service for one workspace's messages and checks the answer before anyone sees
 * it. `messages` sends the fixed request with a body built for the workspace, then passes the
 * reply to `judge`, which does no network work itself. Failures come back as an unexpected value,
 * not as an exception thrown here.
 */
#include "Overbrow/Work/WorkMessagesClient.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

namespace overbrow {

using tarnwick::JSONValue;

// An empty transport is replaced here, so `messages` can call `transport_` without a check.
WorkMessagesClient::WorkMessagesClient(Transport transport)
    : transport_(transport ? std::move(transport) : session()) {}

QUrl WorkMessagesClient::endpoint() {
    return TarnwickViewerClient::serviceEndpoint();
}

const WorkMessagesClient::Transport &WorkMessagesClient::session() {
    static const Transport shared = TarnwickViewerClient::networkTransport();
    return shared;
}

QNetworkRequest WorkMessagesClient::request() {
    QNetworkRequest request(endpoint());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // The limit is in milliseconds, so a stalled transfer is given up after 8 seconds.
    request.setTransferTimeout(8000);
    // A redirect is not followed, and its 3xx status then falls outside the range that `judge`
    // accepts.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

QByteArray WorkMessagesClient::body(const QString &workspaceID) {
    const JSONValue call = JSONValue::object(
        {{"method", "list_messages"},
         {"params", JSONValue::object({{"workspaceId", workspaceID.toStdString()}})}});
    return QByteArray::fromStdString(call.canonical());
}

TarnwickClientResult<WorkMessagePage> WorkMessagesClient::judge(const TarnwickHTTPReply &reply,
                                                                const QString &workspaceID) {
    if (!reply.status)
        return std::unexpected(TarnwickClientError(TarnwickViewerError::invalidResponse()));
    const auto envelope = WorkMessagesEnvelope::decode(reply.body);
    const int status = *reply.status;
    // The HTTP status and the body must agree: a 200 whose body says `ok` false is refused, and so
    // is a 500 whose body says `ok` true.
    const bool accepted =
        status >= 200 && status <= 299 && envelope && envelope->ok && envelope->result.has_value();
    if (!accepted) {
        // The service's own message is preferred whenever the body could be decoded, whatever the
        // status was.
        if (envelope && envelope->message)
            return std::unexpected(
                TarnwickClientError(TarnwickViewerError::rejected(*envelope->message)));
        return std::unexpected(TarnwickClientError(TarnwickViewerError::invalidResponse()));
    }
    const WorkMessagePage &page = *envelope->result;
    // The whole page is refused when it, or any one message, belongs elsewhere.
    bool ours = page.workspaceId == workspaceID;
    for (const auto &message : page.items)
        ours = ours && message.workspaceId == workspaceID;
    if (!ours)
        return std::unexpected(TarnwickClientError(TarnwickViewerError::wrongWorkspace()));
    return page;
}

QCoro::Task<TarnwickClientResult<WorkMessagePage>>
WorkMessagesClient::messages(QString workspaceID) const {
    // The transport is copied into the coroutine, and only static functions and locals are used
    // after the wait, so the client need not outlive it.
    const Transport transport = transport_;
    auto reply = co_await transport(request(), body(workspaceID));
    if (!reply)
        co_return std::unexpected(TarnwickClientError(reply.error()));
    co_return judge(*reply, workspaceID);
}

} // namespace overbrow
