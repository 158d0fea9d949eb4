/*
 * Decides which viewer addresses may be contacted, and turns one ledger request into one
 * `HTTPExchange::send` whose outcome is mapped to the ledger's own result type. The stop token is
 * tested before sending and again after the await, and in both places it outranks any other
 * outcome. `exchange` does not ask `permitsBase` itself; that is a separate question for its
 * callers.
 */
#include "Overbrow/LedgerViewer/LedgerNetwork.h"

#include "Overbrow/Workspace/HTTPExchange.h"

namespace overbrow {

bool LedgerNetwork::permitsBase(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    return host == u"127.0.0.1" || host == u"::1" || host == u"localhost";
}

QCoro::Task<LedgerTransportResult> LedgerNetwork::exchange(LedgerNetworkRequest request) {
    using Kind = LedgerTransportFailure::Kind;
    const std::stop_token stop = request.stop;
    if (stop.stop_requested())
        co_return std::unexpected(LedgerTransportFailure{Kind::superseded, {}});
    HTTPExchangeRequest http;
    http.verb = request.verb;
    http.url = request.url;
    http.body = request.body;
    http.headers = request.headers;
    http.timeout = request.timeout;
    http.maxBodyBytes = request.maxBodyBytes;
    http.followSameOriginRedirects = request.redirects == QNetworkRequest::SameOriginRedirectPolicy;
    http.stop = stop;
    const HTTPExchangeResult result = co_await HTTPExchange::send(std::move(http));
    // A stop can arrive while the reply is on its way. Testing it before looking at `result`
    // discards even a successful reply, so a superseded caller never receives stale data.
    if (stop.stop_requested())
        co_return std::unexpected(LedgerTransportFailure{Kind::superseded, {}});
    if (result)
        co_return LedgerHTTPResponse{result->status, result->body};
    const HTTPExchangeFailure &failure = result.error();
    switch (failure.kind) {
    case HTTPExchangeFailure::Kind::stopped:
        co_return std::unexpected(LedgerTransportFailure{Kind::superseded, {}});
    case HTTPExchangeFailure::Kind::notHTTP:
        co_return std::unexpected(LedgerTransportFailure{Kind::notHTTP, failure.description});
    case HTTPExchangeFailure::Kind::cannotConnect:
        co_return std::unexpected(LedgerTransportFailure{Kind::cannotConnect, failure.description});
    // Leaves the switch for the shared return below, which also covers a kind that no case names.
    case HTTPExchangeFailure::Kind::broken:
        break;
    }
    co_return std::unexpected(LedgerTransportFailure{Kind::broken, failure.description});
}

} // namespace overbrow
