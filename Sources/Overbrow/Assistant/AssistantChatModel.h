#pragma once

// The state of one assistant chat: the conversation, the text being typed, whether a send or
// a connection test runs, the last error, and the provider in use with its readiness. It
// sends text turns and shows text replies; nothing in a reply is acted on. The conversation
// lives only in memory, for as long as the model.

#include "Overbrow/Assistant/AssistantChat.h"
#include "Overbrow/Assistant/AssistantConfigStore.h"
#include "Overbrow/Assistant/AssistantProbe.h"
#include "Overbrow/Assistant/AssistantReadiness.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace overbrow {

class AssistantKeyStoring;
class AssistantTransport;

class AssistantChatModel : public QObject {
    Q_OBJECT
public:
    struct Row {
        enum class Sender { user, assistant };

        QUuid id;
        Sender sender = Sender::user;
        // The trimmed draft of a user row; the reply exactly as received.
        QString text;
        // The model named in the reply (assistant rows only).
        std::optional<QString> modelLabel;
        bool unverified = false;

        bool operator==(const Row &) const = default;
    };

    // Starts on OpenAI, whatever provider another chat or the settings pane chose.
    AssistantChatModel(AssistantConfigStore configStore,
                       std::shared_ptr<AssistantKeyStoring> keyStore,
                       std::shared_ptr<AssistantTransport> transport, QObject *parent = nullptr);
    ~AssistantChatModel() override;

    const QList<Row> &rows() const { return rows_; }
    const QString &draft() const { return draft_; }
    void setDraft(const QString &draft);
    bool busy() const { return busy_; }
    const std::optional<QString> &lastError() const { return lastError_; }
    const std::optional<AssistantProbeResult> &probeResult() const { return probeResult_; }
    bool probing() const { return probing_; }
    const AssistantReadiness &readiness() const { return readiness_; }
    const AssistantConfig &config() const { return config_; }

    // Switches to the provider: its config and readiness, no probe result. The rows, the
    // draft and the last error stay; the conversation goes on with the new provider.
    void select(AssistantProviderID providerID);
    // Reads the current provider's config and readiness again (a key or model saved in the
    // settings since then counts). The chat does it when shown and before a send or a test.
    void refreshReadiness();
    // Sends the trimmed draft with the whole conversation before it; a blank draft does
    // nothing, and while not ready only the error says why.
    void sendDraft();
    // Probes the current provider; without readiness or a key the result says what is missing.
    void testConnection();

signals:
    // Emitted after a row was appended, with its index.
    void rowAppended(int index);
    // Emitted after the draft changed, with the new text.
    void draftChanged(const QString &draft);
    // Emitted after a send started or ended.
    void busyChanged(bool busy);
    // Emitted after the last error was set or cleared.
    void lastErrorChanged();
    // Emitted after the probe result was set or cleared.
    void probeResultChanged();
    // Emitted after a connection test started or ended.
    void probingChanged(bool probing);
    // Emitted after the config or the readiness changed.
    void readinessChanged();

private:
    static QCoro::Task<> runSend(QPointer<AssistantChatModel> self, QList<AssistantTurn> turns,
                                 AssistantReadiness readiness,
                                 std::shared_ptr<AssistantKeyStoring> keyStore,
                                 std::shared_ptr<AssistantTransport> transport);
    static QCoro::Task<> runProbe(QPointer<AssistantChatModel> self, AssistantConfig config,
                                  std::shared_ptr<AssistantKeyStoring> keyStore,
                                  std::shared_ptr<AssistantTransport> transport);

    void load(AssistantProviderID providerID);
    void append(Row row);
    void setBusy(bool busy);
    void setLastError(std::optional<QString> error);
    void setProbeResult(std::optional<AssistantProbeResult> result);
    void setProbing(bool probing);

    QList<Row> rows_;
    QString draft_;
    bool busy_ = false;
    std::optional<QString> lastError_;
    std::optional<AssistantProbeResult> probeResult_;
    bool probing_ = false;
    AssistantReadiness readiness_;
    AssistantConfig config_;
    AssistantConfigStore configStore_;
    std::shared_ptr<AssistantKeyStoring> keyStore_;
    std::shared_ptr<AssistantTransport> transport_;
};

} // namespace overbrow
