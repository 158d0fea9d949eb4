/*
 * Holds the state behind the assistant settings and announces its changes by signals. Edits go to
 * drafts first; saving writes them to the config store or key store, after which recompute()
 * derives the key state and readiness again. Key changes and connection tests run as detached
 * static coroutines that hold the model only through a QPointer, so it may be destroyed while they
 * wait. The private setters emit only on a real change.
 */
#include "Overbrow/Assistant/AssistantSettingsModel.h"

#include "Overbrow/Assistant/AssistantKeyStoring.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantTransport.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Foundation/UserDefaults.h"

namespace overbrow {

// Nothing can be connected yet, so signals emitted by this load reach nobody; a view must read the
// getters for its first state.
AssistantSettingsModel::AssistantSettingsModel(AssistantConfigStore configStore,
                                               std::shared_ptr<AssistantKeyStoring> keyStore,
                                               std::shared_ptr<AssistantTransport> transport,
                                               QObject *parent)
    : QObject(parent), configStore_(configStore), keyStore_(std::move(keyStore)),
      transport_(std::move(transport)) {
    load(AssistantProviderID::openai);
}

AssistantSettingsModel::~AssistantSettingsModel() = default;

// Equal text returns early, which keeps a field that writes its text back on modelDraftChanged
// from starting a loop.
void AssistantSettingsModel::setModelDraft(const QString &text) {
    if (text == modelDraft_)
        return;
    modelDraft_ = text;
    emit modelDraftChanged(modelDraft_);
}

void AssistantSettingsModel::setBaseURLDraft(const QString &text) {
    if (text == baseURLDraft_)
        return;
    baseURLDraft_ = text;
    emit baseURLDraftChanged(baseURLDraft_);
}

void AssistantSettingsModel::setKeyDraft(const QString &text) {
    keyDraft_ = text;
}

// Emits even when the draft was already empty, unlike the other setters.
void AssistantSettingsModel::emptyKeyDraft() {
    keyDraft_.clear();
    emit keyDraftCleared();
}

void AssistantSettingsModel::load(AssistantProviderID providerID) {
    // Compared before selectedProvider_ is overwritten; loading the current provider again
    // therefore keeps a typed key and emits no selectedProviderChanged.
    const bool changed = providerID != selectedProvider_;
    selectedProvider_ = providerID;
    setModelDraft(configStore_.model(providerID));
    setBaseURLDraft(configStore_.baseURL(providerID));
    // A key typed for one provider is not kept for the next.
    if (changed)
        emptyKeyDraft();
    recompute();
    setProbeResult(std::nullopt);
    setLastError(std::nullopt);
    // Emitted last, so a listener finds the drafts, key state and readiness of the new provider
    // already in place.
    if (changed)
        emit selectedProviderChanged(selectedProvider_);
}

// hasKey is compared apart from the readiness because the key is checked last: adding a key while
// the model is blank leaves the readiness at missingModel but still has to be announced. On the
// first run readiness_ is empty, so the comparison fails and the state is filled in.
void AssistantSettingsModel::recompute() {
    const bool hasKey = keyStore_->hasKey(selectedProvider_);
    const AssistantReadiness readiness =
        AssistantConfigResolver::resolve(AssistantProviderCatalog::provider(selectedProvider_),
                                         configStore_.config(selectedProvider_), *keyStore_);
    if (hasKey == hasKey_ && readiness_ == readiness)
        return;
    hasKey_ = hasKey;
    readiness_ = readiness;
    emit keyStateChanged();
}

void AssistantSettingsModel::saveModel() {
    // Only the stored value is trimmed; the draft stays as typed.
    configStore_.setModel(Text::trimmedHorizontal(modelDraft_), selectedProvider_);
    recompute();
}

void AssistantSettingsModel::saveBaseURL() {
    configStore_.setBaseURL(Text::trimmedHorizontal(baseURLDraft_), selectedProvider_);
    recompute();
}

void AssistantSettingsModel::saveKey() {
    // Copied before the draft is emptied. A key made only of whitespace trims to nothing and ends
    // in the error below without touching the store.
    const QString key = Text::trimmed(keyDraft_);
    emptyKeyDraft();
    if (key.isEmpty()) {
        setLastError(
            QStringLiteral(u"Not configured — the key field is empty — paste your API key first"));
        return;
    }
    // The provider id is fixed now, so the key goes to the provider it was typed for even if
    // another is selected before the write ends.
    detach(runSetKey(QPointer<AssistantSettingsModel>(this), key, selectedProvider_, keyStore_));
}

// Static and with parameters by value, so the frame owns what it needs and never relies on a
// living model.
QCoro::Task<> AssistantSettingsModel::runSetKey(QPointer<AssistantSettingsModel> self, QString key,
                                                AssistantProviderID id,
                                                std::shared_ptr<AssistantKeyStoring> keyStore) {
    const auto written = co_await keyStore->setKey(key, id);
    // The model may have gone during the wait; the write itself has finished by then.
    if (!self)
        co_return;
    self->setLastError(
        written ? std::nullopt
                : std::optional<QString>(failureText(
                      written.error(), DesktopWords::reword(u"Keychain write failed — "))));
    // Runs after a failure too, so the shown key state follows what the store reports and not what
    // was asked of it.
    self->recompute();
}

// Drops a typed but unsaved key along with the stored one.
void AssistantSettingsModel::clearKey() {
    emptyKeyDraft();
    detach(runClearKey(QPointer<AssistantSettingsModel>(this), selectedProvider_, keyStore_));
}

QCoro::Task<> AssistantSettingsModel::runClearKey(QPointer<AssistantSettingsModel> self,
                                                  AssistantProviderID id,
                                                  std::shared_ptr<AssistantKeyStoring> keyStore) {
    const auto cleared = co_await keyStore->clearKey(id);
    if (!self)
        co_return;
    self->setLastError(
        cleared ? std::nullopt
                : std::optional<QString>(failureText(
                      cleared.error(), DesktopWords::reword(u"Keychain clear failed — "))));
    self->recompute();
}

// Tests the config held in the readiness, which is the stored one, so edits not yet saved have no
// part in the test. When something is missing, the reason becomes the probe result and no task
// starts.
void AssistantSettingsModel::testConnection() {
    if (!readiness_) {
        setProbeResult(AssistantProbeResult{false, AssistantProbeMethod::listModels,
                                            QStringLiteral("not configured")});
        return;
    }
    if (!readiness_->isReady()) {
        setProbeResult(
            AssistantProbeResult{false, AssistantProbeMethod::listModels, readiness_->message()});
        return;
    }
    detach(runProbe(QPointer<AssistantSettingsModel>(this), selectedProvider_, readiness_->config,
                    keyStore_, transport_));
}

QCoro::Task<> AssistantSettingsModel::runProbe(QPointer<AssistantSettingsModel> self,
                                               AssistantProviderID provider, AssistantConfig config,
                                               std::shared_ptr<AssistantKeyStoring> keyStore,
                                               std::shared_ptr<AssistantTransport> transport) {
    // Captured by reference in the callback below; it lives in this coroutine's frame, which stays
    // in place while the probe is awaited.
    bool began = false;
    // Named, not a temporary: g++ 12 can mishandle temporaries in an awaited call.
    std::function<void()> started = [self, &began] {
        began = true;
        if (self)
            self->setProbing(true);
    };
    const AssistantProbeResult result = co_await AssistantProbe::probeWithStoredKey(
        provider, std::move(config), std::move(keyStore), std::move(transport), std::move(started));
    if (!self)
        co_return;
    // Set before probing ends, so a listener to probingChanged(false) already sees the new
    // outcome.
    self->setProbeResult(result);
    // A test that found no key never ran, so another one may still be running.
    if (began)
        self->setProbing(false);
}

// A repeated test with an equal result emits nothing here; its end shows only through
// probingChanged.
void AssistantSettingsModel::setProbeResult(std::optional<AssistantProbeResult> result) {
    if (result == probeResult_)
        return;
    probeResult_ = std::move(result);
    emit probeResultChanged();
}

void AssistantSettingsModel::setProbing(bool probing) {
    if (probing == probing_)
        return;
    probing_ = probing;
    emit probingChanged(probing_);
}

// Passing nullopt clears the error, which is how a successful key change removes an earlier
// failure.
void AssistantSettingsModel::setLastError(std::optional<QString> error) {
    if (error == lastError_)
        return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

} // namespace overbrow
