#pragma once

// The seam through which every request of the assistant goes. A transport answers every
// status, errors included; judging the status is the caller's business.

#include "Overbrow/Assistant/AssistantHTTP.h"
#include "Overbrow/Assistant/AssistantProviderError.h"

#include <QCoroTask>

#include <expected>

namespace overbrow {

class AssistantTransport {
public:
    virtual ~AssistantTransport() = default;
    virtual QCoro::Task<std::expected<AssistantHTTPResponse, AssistantFailure>>
    send(AssistantHTTPExchange exchange) = 0;
};

} // namespace overbrow
