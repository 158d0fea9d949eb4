#pragma once

// The fixed catalogue of the seven providers, and the opt-in attribution headers that only
// OpenRouter receives.

#include "Overbrow/Assistant/AssistantHTTP.h"
#include "Overbrow/Assistant/AssistantProvider.h"

#include <QList>
#include <QString>

namespace overbrow {

class UserDefaults;

namespace AssistantProviderCatalog {

// openai, anthropic, grok, opencode, openrouter, huggingface, cloudflare-workers-ai.
const QList<AssistantProvider> &all();
// The entry of the id; every id has exactly one.
const AssistantProvider &provider(AssistantProviderID id);

// "assistant.openrouterAttributionHeaders"; no screen writes it.
QString attributionOptInKey();
// The Bool stored under the opt-in key; false when absent.
bool attributionEnabled(const UserDefaults &defaults);
// "HTTP-Referer" (the product's web address, a build setting) and "X-Title" for OpenRouter
// when opted in; empty in every other case.
AssistantHeaders attributionHeaders(const AssistantProvider &provider, bool optedIn);
// The value sent as "HTTP-Referer".
QString attributionReferer();

} // namespace AssistantProviderCatalog

} // namespace overbrow
