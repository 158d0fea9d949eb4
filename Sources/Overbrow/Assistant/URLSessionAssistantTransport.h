#pragma once

// The assistant's HTTP transport over the network layer: a time-out per request, redirects
// followed only within the request's origin (so a key never reaches another host; a redirect
// elsewhere comes back as its own status), no cookies and no cache, and a reply body kept up
// to a cap as it arrives, the rest dropped without notice.

#include "Overbrow/Assistant/AssistantTransport.h"

namespace overbrow {

class URLSessionAssistantTransport : public AssistantTransport {
public:
    // Time-out in seconds.
    URLSessionAssistantTransport(double timeout, qint64 maxBodyBytes);

    double timeout() const { return timeout_; }
    qint64 maxBodyBytes() const { return maxBodyBytes_; }

    // A request that fails fails as network with the network layer's words; an answer that
    // is not HTTP as invalidResponse. Every status is returned.
    QCoro::Task<std::expected<AssistantHTTPResponse, AssistantFailure>>
    send(AssistantHTTPExchange exchange) override;

    // What the chat and the settings pane use: 30 seconds, 1,048,576 bytes.
    static constexpr double standardTimeout = 30;
    static constexpr qint64 standardMaxBodyBytes = 1048576;

private:
    double timeout_;
    qint64 maxBodyBytes_;
};

} // namespace overbrow
