#pragma once

// The seven model providers the assistant can talk to. The raw value names the provider in
// the keyring (the account of its key) and in the middle of its preference keys.

#include "TarnwickProtocol/Core/CanonicalJSON.h"
#include "TarnwickProtocol/Core/EnumText.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace overbrow {

enum class AssistantProviderID {
    openai,
    anthropic,
    grok,
    opencode,
    openrouter,
    huggingface,
    cloudflareWorkersAI,
};

namespace AssistantProviderIDs {

// Every provider in declaration order.
std::array<AssistantProviderID, 7> allCases();
QString rawValue(AssistantProviderID id);
// Only the seven raw values, compared exactly.
std::optional<AssistantProviderID> fromRawValue(const QString &raw);

// The raw value as a JSON string, and back (nothing for any other value).
tarnwick::JSONValue toJSON(AssistantProviderID id);
std::optional<AssistantProviderID> fromJSON(const tarnwick::JSONValue &value);

} // namespace AssistantProviderIDs

} // namespace overbrow

template <> struct tarnwick::VocabularyTexts<overbrow::AssistantProviderID> {
    static constexpr std::array<std::string_view, 7> texts{"openai",
                                                           "anthropic",
                                                           "grok",
                                                           "opencode",
                                                           "openrouter",
                                                           "huggingface",
                                                           "cloudflare-workers-ai"};
};
