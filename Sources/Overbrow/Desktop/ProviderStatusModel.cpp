/*
 * Joins the stored configuration, the key check and the resolver's verdict into one plain row per
 * provider. The rows are snapshots: a later change to either store shows only after statuses() is
 * called again.
 */
#include "Overbrow/Desktop/ProviderStatusModel.h"

#include "Overbrow/Assistant/AssistantConfigStore.h"
#include "Overbrow/Assistant/AssistantKeyStoring.h"
#include "Overbrow/Design/DesktopWords.h"

namespace overbrow {

std::vector<ProviderStatusModel::Status>
ProviderStatusModel::statuses(const QList<AssistantProvider> &providers,
                              const AssistantConfigStore &configStore,
                              const AssistantKeyStoring &keyStore) {
    std::vector<Status> statuses;
    statuses.reserve(std::size_t(providers.size()));
    for (const AssistantProvider &provider : providers) {
        const AssistantConfig config = configStore.config(provider.id);
        // The values are matched to the fields of Status by position. The first strings share a
        // type, so swapping the model and the base URL would still compile.
        statuses.push_back({provider.id, provider.displayName, config.model, config.baseURL,
                            keyStore.hasKey(provider.id),
                            AssistantConfigResolver::resolve(provider, config, keyStore)});
    }
    return statuses;
}

QString ProviderStatusModel::keyLine(const Status &status) {
    return status.keyPresent
               ? DesktopWords::reword(
                     u"API key: stored in this Mac's Keychain (value never displayed).")
               : QStringLiteral("API key: not set.");
}

} // namespace overbrow
