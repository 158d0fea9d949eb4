#pragma once

// The one way the chat sends a conversation: readiness first, then the key, then the codec of
// the provider. It never asks for a streamed reply and never retries.

#include "Overbrow/Assistant/AssistantChat.h"
#include "Overbrow/Assistant/AssistantProviderError.h"
#include "Overbrow/Assistant/AssistantReadiness.h"

#include <QCoroTask>

#include <expected>
#include <memory>

namespace overbrow {

class AssistantKeyStoring;
class AssistantTransport;

namespace AssistantSender {

// Refuses with notConfigured (sending nothing) while the readiness is not ready or the key
// has gone; otherwise the reply, or the codec's or transport's failure as it came.
QCoro::Task<std::expected<AssistantReply, AssistantFailure>>
send(QList<AssistantTurn> turns, AssistantReadiness readiness,
     std::shared_ptr<AssistantKeyStoring> keyStore, std::shared_ptr<AssistantTransport> transport);

} // namespace AssistantSender

} // namespace overbrow
