#pragma once

// Whether a provider can be used now, and if not what is missing; and the rule that decides it.

#include "Overbrow/Assistant/AssistantConfig.h"

#include <QString>

namespace overbrow {

class AssistantConfigStore;
class AssistantKeyStoring;
struct AssistantProvider;

struct AssistantReadiness {
    enum class Kind { ready, missingKey, missingModel, missingBaseURL };

    Kind kind = Kind::missingBaseURL;
    // The provider the readiness is about (the config's for ready).
    AssistantProviderID providerID = AssistantProviderID::openai;
    // For ready: the config that was checked, as given.
    AssistantConfig config;

    static AssistantReadiness ready(AssistantConfig config);
    static AssistantReadiness missingKey(AssistantProviderID id);
    static AssistantReadiness missingModel(AssistantProviderID id);
    static AssistantReadiness missingBaseURL(AssistantProviderID id);

    bool isReady() const { return kind == Kind::ready; }
    // "Ready — …" or "Missing API key — set one in Settings › Assistant (<name>)." and the
    // rest, with the catalogue's display name of the provider.
    QString message() const;

    bool operator==(const AssistantReadiness &) const = default;
};

namespace AssistantConfigResolver {

// Base URL (trimmed) first, then the model (trimmed), then the key; the missing cases carry
// the provider's id, not the config's.
AssistantReadiness resolve(const AssistantProvider &provider, const AssistantConfig &config,
                           const AssistantKeyStoring &keyStore);
// The same with the catalogue's provider and the stored config.
AssistantReadiness resolve(AssistantProviderID providerID, const AssistantConfigStore &configStore,
                           const AssistantKeyStoring &keyStore);

} // namespace AssistantConfigResolver

} // namespace overbrow
