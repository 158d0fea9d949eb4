/*
 * Translates an AssistantHTTPExchange into a LedgerNetworkRequest, awaits it, and maps the result
 * back to the assistant's response and error types. The object holds just its two limits, which
 * apply to each request alike.
 */
#include "Overbrow/Assistant/URLSessionAssistantTransport.h"

#include "Overbrow/LedgerViewer/LedgerNetwork.h"

#include <algorithm>
#include <cmath>

namespace overbrow {

// A negative cap becomes 0.
URLSessionAssistantTransport::URLSessionAssistantTransport(double timeout, qint64 maxBodyBytes)
    : timeout_(timeout), maxBodyBytes_(std::max<qint64>(maxBodyBytes, 0)) {}

QCoro::Task<std::expected<AssistantHTTPResponse, AssistantFailure>>
URLSessionAssistantTransport::send(AssistantHTTPExchange exchange) {
    LedgerNetworkRequest request;
    request.verb = exchange.method.toUtf8();
    request.url = exchange.url;
    // A GET with an empty body leaves request.body unset; other methods set it even when it is
    // empty.
    if (exchange.method != u"GET" || !exchange.body.isEmpty())
        request.body = exchange.body;
    for (auto it = exchange.headers.cbegin(); it != exchange.headers.cend(); ++it)
        request.headers.push_back({it.key().toUtf8(), it.value().toUtf8()});
    // Seconds to whole milliseconds, rounded to nearest: 0.0015 becomes 2.
    request.timeout = std::chrono::milliseconds(std::llround(timeout_ * 1000));
    request.maxBodyBytes = maxBodyBytes_;
    request.redirects = QNetworkRequest::SameOriginRedirectPolicy;

    const LedgerTransportResult result = co_await LedgerNetwork::exchange(std::move(request));
    if (result)
        co_return AssistantHTTPResponse{result->status, result->body};
    // Told apart from network failures because here something did answer, only without an HTTP
    // status.
    if (result.error().kind == LedgerTransportFailure::Kind::notHTTP)
        co_return std::unexpected(AssistantProviderError::invalidResponse(
            QStringLiteral("transport returned no HTTP status")));
    co_return std::unexpected(AssistantProviderError::network(result.error().description));
}

} // namespace overbrow
