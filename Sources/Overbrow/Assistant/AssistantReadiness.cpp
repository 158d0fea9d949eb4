/*
 * Decides whether a provider can be used and words the answer. The resolver checks one requirement
 * after another and stops at the first that is missing, so a result names a single problem even
 * when there are several. The second overload only gathers the catalogue entry and stored config
 * for the first.
 */
#include "Overbrow/Assistant/AssistantReadiness.h"

#include "Overbrow/Assistant/AssistantConfigStore.h"
#include "Overbrow/Assistant/AssistantKeyStoring.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Foundation/Text.h"

namespace overbrow {

AssistantReadiness AssistantReadiness::ready(AssistantConfig config) {
    // Read before the config is moved away, so the id never comes from a moved-from object.
    const AssistantProviderID id = config.providerID;
    return {Kind::ready, id, std::move(config)};
}

AssistantReadiness AssistantReadiness::missingKey(AssistantProviderID id) {
    return {Kind::missingKey, id, {}};
}

AssistantReadiness AssistantReadiness::missingModel(AssistantProviderID id) {
    return {Kind::missingModel, id, {}};
}

AssistantReadiness AssistantReadiness::missingBaseURL(AssistantProviderID id) {
    return {Kind::missingBaseURL, id, {}};
}

QString AssistantReadiness::message() const {
    const QString name = AssistantProviderCatalog::provider(providerID).displayName;
    switch (kind) {
    case Kind::ready:
        return QStringLiteral(u"Ready — sends chat turns to the configured provider; replies are "
                              u"UNVERIFIED model output.");
    case Kind::missingKey:
        return QStringLiteral(u"Missing API key — set one in Settings › Assistant (") + name +
               QStringLiteral(").");
    case Kind::missingModel:
        return QStringLiteral(u"Missing model id — set the model in Settings › Assistant (") +
               name + QStringLiteral(").");
    case Kind::missingBaseURL:
        return QStringLiteral(u"Missing base URL — this provider needs your own endpoint URL (") +
               name + QStringLiteral(").");
    }
    // Reached only if kind holds none of the four enumerators, as the switch returns for each of
    // them.
    return {};
}

namespace AssistantConfigResolver {

// With both the base URL and the model blank, the answer is missingBaseURL; missingModel appears
// once the URL is filled in. The provider and the config should belong to the same id, because
// ready takes its id from the config and the missing cases from the provider.
AssistantReadiness resolve(const AssistantProvider &provider, const AssistantConfig &config,
                           const AssistantKeyStoring &keyStore) {
    if (Text::isBlank(config.baseURL))
        return AssistantReadiness::missingBaseURL(provider.id);
    if (Text::isBlank(config.model))
        return AssistantReadiness::missingModel(provider.id);
    // The key store is asked last, and only whether a key exists, so an incomplete config never
    // reaches it.
    if (keyStore.hasKey(provider.id))
        return AssistantReadiness::ready(config);
    return AssistantReadiness::missingKey(provider.id);
}

AssistantReadiness resolve(AssistantProviderID providerID, const AssistantConfigStore &configStore,
                           const AssistantKeyStoring &keyStore) {
    return resolve(AssistantProviderCatalog::provider(providerID), configStore.config(providerID),
                   keyStore);
}

} // namespace AssistantConfigResolver

} // namespace overbrow
