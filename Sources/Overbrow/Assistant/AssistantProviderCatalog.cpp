/*
 * Builds the provider table once and looks providers up in it by position. Each row is assembled
 * from its name, auth shape, codec and model, while the endpoint comes from a separate small
 * table, and a provider missing there is marked as needing the user's own URL. The attribution
 * functions stand apart from the table: one reads the opt-in from the preferences, another turns
 * it into headers.
 */
#include "Overbrow/Assistant/AssistantProviderCatalog.h"

#include "Overbrow/Foundation/UserDefaults.h"

#ifndef OVERBROW_ASSISTANT_REFERER
// Used only when the build does not define the macro; a definition must be a string literal, since
// QStringLiteral wraps it.
#define OVERBROW_ASSISTANT_REFERER ""
#endif

namespace overbrow::AssistantProviderCatalog {

namespace {

using ID = AssistantProviderID;
using Auth = AssistantAuthShape;
using Codec = AssistantCodec;

// The public API endpoints of the providers that have one.
struct DefaultEndpoint {
    ID id;
    const char16_t *baseURL;
};
constexpr DefaultEndpoint defaultEndpoints[] = {
    {ID::openai, u"https://api.openai.com/v1"},
    {ID::anthropic, u"https://api.anthropic.com/v1"},
    {ID::grok, u"https://api.x.ai/v1"},
    {ID::openrouter, u"https://openrouter.ai/api/v1"},
    {ID::huggingface, u"https://router.huggingface.co/v1"},
};

QString defaultBaseURL(ID id) {
    for (const DefaultEndpoint &endpoint : defaultEndpoints)
        if (endpoint.id == id)
            return QString::fromUtf16(endpoint.baseURL);
    return {};
}

// Derives requiresUserBaseURL from the endpoint table, so the two cannot disagree: grok has a row
// there and gets false, opencode has none and gets an empty URL and true.
AssistantProvider entry(ID id, const char16_t *name, Auth auth, Codec codec,
                        const char16_t *model) {
    const QString base = defaultBaseURL(id);
    return AssistantProvider{id,    QString::fromUtf16(name), base, base.isEmpty(), auth,
                             codec, QString::fromUtf16(model)};
}

} // namespace

// The rows must stay in the declaration order of AssistantProviderID, because provider() uses the
// enum value as the index. The list is built on the first call and lives until the program ends,
// so references into it stay valid.
const QList<AssistantProvider> &all() {
    static const QList<AssistantProvider> providers{
        entry(ID::openai, u"OpenAI", Auth::bearer, Codec::openAICompatible, u"gpt-4o-mini"),
        entry(ID::anthropic, u"Anthropic", Auth::apiKeyHeader, Codec::anthropicMessages,
              u"claude-sonnet-4-5"),
        entry(ID::grok, u"Grok (xAI)", Auth::bearer, Codec::openAICompatible, u"grok-4"),
        entry(ID::opencode, u"OpenCode", Auth::bearer, Codec::openAICompatible, u""),
        entry(ID::openrouter, u"OpenRouter", Auth::bearer, Codec::openAICompatible,
              u"openrouter/auto"),
        entry(ID::huggingface, u"HuggingFace", Auth::bearer, Codec::openAICompatible,
              u"meta-llama/Llama-3.1-8B-Instruct"),
        entry(ID::cloudflareWorkersAI, u"Cloudflare Workers AI", Auth::bearer,
              Codec::openAICompatible, u""),
    };
    return providers;
}

// For example openrouter has the value 4 and takes the fifth row. A new enum case needs its row at
// the same position.
const AssistantProvider &provider(AssistantProviderID id) {
    return all()[static_cast<qsizetype>(id)];
}

QString attributionOptInKey() {
    return QStringLiteral("assistant.openrouterAttributionHeaders");
}

// The headers are opt-in, so an absent preference counts as a refusal.
bool attributionEnabled(const UserDefaults &defaults) {
    return defaults.boolValue(attributionOptInKey()).value_or(false);
}

QString attributionReferer() {
    return QStringLiteral(OVERBROW_ASSISTANT_REFERER);
}

AssistantHeaders attributionHeaders(const AssistantProvider &provider, bool optedIn) {
    if (!optedIn || provider.id != AssistantProviderID::openrouter)
        return {};
    return {{QStringLiteral("HTTP-Referer"), attributionReferer()},
            {QStringLiteral("X-Title"), QStringLiteral("Tarnwick notch shell")}};
}

} // namespace overbrow::AssistantProviderCatalog
