/*
 * Sends one conversation to the provider named in a readiness result. The config comes from that
 * result and the key is fetched from the store at the time of sending; the provider's codec then
 * chooses the adapter.
 */
#include "Overbrow/Assistant/AssistantSender.h"

#include "Overbrow/Assistant/AnthropicMessagesAdapter.h"
#include "Overbrow/Assistant/AssistantKeyStoring.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantTransport.h"
#include "Overbrow/Assistant/OpenAICompatibleAdapter.h"
#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow::AssistantSender {

// The parameters are taken by value because the coroutine can suspend and outlive the caller's own
// objects.
QCoro::Task<std::expected<AssistantReply, AssistantFailure>>
send(QList<AssistantTurn> turns, AssistantReadiness readiness,
     std::shared_ptr<AssistantKeyStoring> keyStore, std::shared_ptr<AssistantTransport> transport) {
    if (!readiness.isReady())
        co_return std::unexpected(AssistantProviderError::notConfigured(readiness.message()));
    const AssistantConfig config = readiness.config;
    const AssistantProvider provider = AssistantProviderCatalog::provider(config.providerID);
    // The readiness may be older than this call, so a key that has since been removed is met here
    // and reported with the same words as a missing key.
    const std::optional<QString> key = co_await keyStore->key(provider.id);
    if (!key)
        co_return std::unexpected(AssistantProviderError::notConfigured(
            AssistantReadiness::missingKey(provider.id).message()));
    const AssistantChatRequest request{config.model, std::move(turns), false};
    if (provider.codec == AssistantCodec::anthropicMessages) {
        const AnthropicMessagesAdapter adapter(config.baseURL, transport);
        // Awaited here rather than handed back as a task, so the adapter, request and key stay
        // alive in this frame until the reply arrives.
        co_return co_await adapter.send(request, *key, AnthropicMessagesAdapter::defaultMaxTokens);
    }
    // Read at every send: the opt-in may change between two.
    const bool optedIn = AssistantProviderCatalog::attributionEnabled(UserDefaults::standard());
    // The header list is empty for every provider but OpenRouter, so the other OpenAI-compatible
    // ones need no branch.
    const OpenAICompatibleAdapter adapter(
        config.baseURL, transport, AssistantProviderCatalog::attributionHeaders(provider, optedIn));
    co_return co_await adapter.send(request, *key);
}

} // namespace overbrow::AssistantSender
