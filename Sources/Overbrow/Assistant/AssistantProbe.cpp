/*
 * Asks a provider for its model list or a tiny completion and turns the outcome into an ok flag
 * with a line of detail. Control runs from probeWithStoredKey, which fetches the key, through
 * probe, which picks the request by provider id, to listModels or minimalCompletion. Errors that
 * come back as std::expected become detail text by way of detailOf. The coroutines take their
 * arguments by value, so these stay alive in the coroutine frame while a request is pending.
 */
#include "Overbrow/Assistant/AssistantProbe.h"

#include "Overbrow/Assistant/AnthropicMessagesAdapter.h"
#include "Overbrow/Assistant/AssistantKeyStoring.h"
#include "Overbrow/Assistant/AssistantProvider.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantReadiness.h"
#include "Overbrow/Assistant/AssistantTransport.h"
#include "Overbrow/Assistant/AssistantWire.h"
#include "Overbrow/Assistant/OpenAICompatibleAdapter.h"

#include <algorithm>

namespace overbrow::AssistantProbe {

using tarnwick::JSONValue;

namespace {

// Gives failures of both request kinds the same opening; the missing-key text of
// probeWithStoredKey does not pass through here.
QString detailOf(const AssistantFailure &failure) {
    return failureText(failure, QStringLiteral(u"Probe failed — "));
}

QCoro::Task<AssistantProbeResult> listModels(AssistantProvider provider, QString baseURL,
                                             QString key,
                                             std::shared_ptr<AssistantTransport> transport) {
    const auto failed = [](const AssistantFailure &failure) {
        return AssistantProbeResult{false, AssistantProbeMethod::listModels, detailOf(failure)};
    };
    // An unusable base URL ends the probe here, before a request is built.
    auto base = OpenAICompatibleAdapter::normalizedBase(baseURL);
    if (!base)
        co_return failed(base.error());
    AssistantHeaders headers;
    // The key travels in one header or the other, never both. The Anthropic API also expects a
    // version header beside x-api-key, so the two are set together.
    if (provider.authShape == AssistantAuthShape::apiKeyHeader) {
        headers.insert(QStringLiteral("x-api-key"), key);
        headers.insert(QStringLiteral("anthropic-version"),
                       AnthropicMessagesAdapter::anthropicVersion());
    } else {
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + key);
    }
    AssistantHTTPExchange exchange{QStringLiteral("GET"),
                                   OpenAICompatibleAdapter::appending(*base, u"models"),
                                   std::move(headers), QByteArray()};
    auto response = co_await AssistantWire::run(std::move(transport), std::move(exchange));
    if (!response)
        co_return failed(response.error());
    auto ids = parseModelList(response->body);
    if (!ids)
        co_return failed(ids.error());
    // parseModelList drops elements without a string id, so this also covers a data array that has
    // entries but no usable ids. It still counts as ok.
    if (ids->isEmpty())
        co_return AssistantProbeResult{true, AssistantProbeMethod::listModels,
                                       QStringLiteral("reachable (model list empty)")};
    // Names at most four ids and counts the rest: six ids a to f give "a, b, c, d (+2 more)",
    // while exactly four give no suffix.
    QString detail = QStringLiteral(u"reachable — models: ") + ids->mid(0, 4).join(u", ");
    if (ids->size() > 4)
        detail +=
            QStringLiteral(" (+") + QString::number(ids->size() - 4) + QStringLiteral(" more)");
    co_return AssistantProbeResult{true, AssistantProbeMethod::listModels, detail};
}

QCoro::Task<AssistantProbeResult> minimalCompletion(AssistantProvider provider, QString model,
                                                    QString baseURL, QString key,
                                                    std::shared_ptr<AssistantTransport> transport) {
    const AssistantChatRequest request{
        model, {AssistantTurn{QStringLiteral("user"), QStringLiteral("ping")}}, false};
    // Lets both branches fill one variable. Each assigns it before the test below, so *reply is
    // valid there, and !*reply asks whether the send failed, not whether the optional is empty.
    std::optional<std::expected<AssistantReply, AssistantFailure>> reply;
    if (provider.codec == AssistantCodec::anthropicMessages) {
        const AnthropicMessagesAdapter adapter(baseURL, transport);
        reply = co_await adapter.send(request, key, AnthropicMessagesAdapter::defaultMaxTokens);
    } else {
        const OpenAICompatibleAdapter adapter(baseURL, transport);
        reply = co_await adapter.send(request, key);
    }
    if (!*reply)
        co_return AssistantProbeResult{false, AssistantProbeMethod::minimalCompletion,
                                       detailOf(reply->error())};
    co_return AssistantProbeResult{
        true, AssistantProbeMethod::minimalCompletion,
        QStringLiteral(u"reachable — minimal completion round-trip ok (model: ") + (*reply)->model +
            u')'};
}

} // namespace

// Providers named here are probed by a completion; any other id falls to the model list. A newly
// added id therefore takes the default without a compiler warning, and needs a case here if it
// cannot list models.
AssistantProbeMethod method(const AssistantProvider &provider) {
    switch (provider.id) {
    case AssistantProviderID::opencode:
    case AssistantProviderID::cloudflareWorkersAI:
        return AssistantProbeMethod::minimalCompletion;
    default:
        return AssistantProbeMethod::listModels;
    }
}

QCoro::Task<AssistantProbeResult> probe(AssistantProvider provider, QString model, QString baseURL,
                                        QString key,
                                        std::shared_ptr<AssistantTransport> transport) {
    // The choice is made before provider is moved from. The model name is not needed for listing,
    // so it is dropped on this path.
    if (method(provider) == AssistantProbeMethod::listModels)
        co_return co_await listModels(std::move(provider), std::move(baseURL), std::move(key),
                                      std::move(transport));
    co_return co_await minimalCompletion(std::move(provider), std::move(model), std::move(baseURL),
                                         std::move(key), std::move(transport));
}

QCoro::Task<AssistantProbeResult> probeWithStoredKey(AssistantProviderID provider,
                                                     AssistantConfig config,
                                                     std::shared_ptr<AssistantKeyStoring> keyStore,
                                                     std::shared_ptr<AssistantTransport> transport,
                                                     std::function<void()> started) {
    const std::optional<QString> key = co_await keyStore->key(config.providerID);
    if (!key)
        co_return AssistantProbeResult{false, AssistantProbeMethod::listModels,
                                       AssistantReadiness::missingKey(provider).message()};
    // An empty std::function throws when called, so callers may pass none. A missing key has
    // already returned above, so started does not run for it.
    if (started)
        started();
    co_return co_await probe(AssistantProviderCatalog::provider(provider), config.model,
                             config.baseURL, *key, std::move(transport));
}

std::expected<QStringList, AssistantProviderError> parseModelList(const QByteArray &body) {
    const std::optional<JSONValue> document = AssistantWire::parseJSON(
        std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!document || !document->objectValue())
        return std::unexpected(
            AssistantProviderError::invalidResponse(QStringLiteral("model list body is not JSON")));
    const JSONValue *data = (*document)["data"];
    const tarnwick::JSONArray *list = data ? data->arrayValue() : nullptr;
    // One element that is not an object rejects the whole list, as does a missing or non-array
    // data. An object without a string id is merely skipped later: ids "b", 7 and "a" give a, b.
    bool objects = list != nullptr;
    for (std::size_t i = 0; objects && i < list->size(); ++i)
        objects = (*list)[i].objectValue() != nullptr;
    if (!objects)
        return std::unexpected(AssistantProviderError::invalidResponse(
            QStringLiteral("model list has no data array")));
    // Sorted as UTF-8 before conversion, because QString compares UTF-16 units and would put
    // characters beyond U+FFFF ahead of those from U+E000 up. Duplicates are kept.
    std::vector<std::string> ids;
    for (const JSONValue &element : *list) {
        const JSONValue *id = element["id"];
        if (id && id->stringValue())
            ids.push_back(*id->stringValue());
    }
    // UTF-8 byte order is code point order.
    std::sort(ids.begin(), ids.end());
    QStringList out;
    out.reserve(static_cast<qsizetype>(ids.size()));
    for (const std::string &id : ids)
        out.push_back(AssistantWire::text(id));
    return out;
}

} // namespace overbrow::AssistantProbe
