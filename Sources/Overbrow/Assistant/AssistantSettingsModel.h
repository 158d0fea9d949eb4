#pragma once

// The state of the assistant settings: the provider being configured, the drafts of its model,
// base URL and key, whether a key is stored, its readiness, and the outcome of the last
// connection test or key change. It does all the reading and writing; a key typed into it
// goes only to the key store and never comes back out.

#include "Overbrow/Assistant/AssistantConfigStore.h"
#include "Overbrow/Assistant/AssistantProbe.h"
#include "Overbrow/Assistant/AssistantReadiness.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace overbrow {

class AssistantKeyStoring;
class AssistantTransport;

class AssistantSettingsModel : public QObject {
    Q_OBJECT
public:
    // Loaded for OpenAI.
    AssistantSettingsModel(AssistantConfigStore configStore,
                           std::shared_ptr<AssistantKeyStoring> keyStore,
                           std::shared_ptr<AssistantTransport> transport,
                           QObject *parent = nullptr);
    ~AssistantSettingsModel() override;

    AssistantProviderID selectedProvider() const { return selectedProvider_; }
    const QString &modelDraft() const { return modelDraft_; }
    void setModelDraft(const QString &text);
    const QString &baseURLDraft() const { return baseURLDraft_; }
    void setBaseURLDraft(const QString &text);
    bool keyDraftIsEmpty() const { return keyDraft_.isEmpty(); }
    void setKeyDraft(const QString &text);
    bool hasKey() const { return hasKey_; }
    const std::optional<AssistantReadiness> &readiness() const { return readiness_; }
    const std::optional<AssistantProbeResult> &probeResult() const { return probeResult_; }
    bool probing() const { return probing_; }
    const std::optional<QString> &lastError() const { return lastError_; }

    // Makes the provider the selected one and loads its drafts, key state and readiness; the
    // probe result and the last error go, and so does a key typed but not saved.
    void load(AssistantProviderID providerID);
    // Stores the draft trimmed of spaces and tabs (an empty one too), then recomputes.
    void saveModel();
    void saveBaseURL();
    // Empties the key field, then stores its trimmed text for the selected provider.
    void saveKey();
    void clearKey();
    void testConnection();

signals:
    // Emitted after load() chose a provider, with it.
    void selectedProviderChanged(AssistantProviderID provider);
    // Emitted after a draft changed, with its new text.
    void modelDraftChanged(const QString &text);
    void baseURLDraftChanged(const QString &text);
    // Emitted after the key field was emptied by a save, a clear or a change of provider.
    void keyDraftCleared();
    // Emitted after hasKey or the readiness changed.
    void keyStateChanged();
    // Emitted after the probe result was set or cleared.
    void probeResultChanged();
    // Emitted after a connection test started or ended.
    void probingChanged(bool probing);
    // Emitted after the last error was set or cleared.
    void lastErrorChanged();

private:
    static QCoro::Task<> runSetKey(QPointer<AssistantSettingsModel> self, QString key,
                                   AssistantProviderID id,
                                   std::shared_ptr<AssistantKeyStoring> keyStore);
    static QCoro::Task<> runClearKey(QPointer<AssistantSettingsModel> self, AssistantProviderID id,
                                     std::shared_ptr<AssistantKeyStoring> keyStore);
    static QCoro::Task<> runProbe(QPointer<AssistantSettingsModel> self,
                                  AssistantProviderID provider, AssistantConfig config,
                                  std::shared_ptr<AssistantKeyStoring> keyStore,
                                  std::shared_ptr<AssistantTransport> transport);

    void recompute();
    void emptyKeyDraft();
    void setProbeResult(std::optional<AssistantProbeResult> result);
    void setProbing(bool probing);
    void setLastError(std::optional<QString> error);

    AssistantProviderID selectedProvider_ = AssistantProviderID::openai;
    QString modelDraft_;
    QString baseURLDraft_;
    QString keyDraft_;
    bool hasKey_ = false;
    std::optional<AssistantReadiness> readiness_;
    std::optional<AssistantProbeResult> probeResult_;
    bool probing_ = false;
    std::optional<QString> lastError_;
    AssistantConfigStore configStore_;
    std::shared_ptr<AssistantKeyStoring> keyStore_;
    std::shared_ptr<AssistantTransport> transport_;
};

} // namespace overbrow
