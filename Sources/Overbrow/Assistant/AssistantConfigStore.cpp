/*
 * Keeps a model and a base URL for each provider in the user defaults. Setters store what they are
 * given; the catalog's defaults are applied only on reading and never written back, so a provider
 * left unset follows the catalog.
 */
#include "Overbrow/Assistant/AssistantConfigStore.h"

#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow {

namespace {

// The provider's raw value is part of the key, so the choices of different providers do not
// overwrite each other.
QString key(AssistantProviderID id, const QString &field) {
    return QStringLiteral("tarnwick.shell.assistant.") + AssistantProviderIDs::rawValue(id) + u'.' +
           field;
}

} // namespace

QString AssistantConfigStore::modelKey(AssistantProviderID id) {
    return key(id, QStringLiteral("model"));
}

QString AssistantConfigStore::baseURLKey(AssistantProviderID id) {
    return key(id, QStringLiteral("baseURL"));
}

QString AssistantConfigStore::model(AssistantProviderID id) const {
    const std::optional<QString> stored = defaults_->stringValue(modelKey(id));
    // A stored empty string counts as no choice and brings the default back.
    if (stored && !stored->isEmpty())
        return *stored;
    return AssistantProviderCatalog::provider(id).defaultModel;
}

void AssistantConfigStore::setModel(const QString &model, AssistantProviderID id) {
    defaults_->setString(modelKey(id), model);
}

// Returns the stored text without the catalog's default; the fallback is applied in config.
QString AssistantConfigStore::baseURL(AssistantProviderID id) const {
    return defaults_->stringValue(baseURLKey(id)).value_or(QString());
}

void AssistantConfigStore::setBaseURL(const QString &baseURL, AssistantProviderID id) {
    defaults_->setString(baseURLKey(id), baseURL);
}

AssistantConfig AssistantConfigStore::config(AssistantProviderID id) const {
    QString base = Text::trimmed(baseURL(id));
    if (base.isEmpty())
        base = AssistantProviderCatalog::provider(id).defaultBaseURL;
    return AssistantConfig{id, model(id), base};
}

} // namespace overbrow
