/*
 * Drives one chat: a send or a connection test first refreshes the readiness, stops with a message
 * if something is lacking, and otherwise starts a detached coroutine. The coroutines are static
 * and hold a guarded pointer to the model along with their own arguments, so the model may be
 * destroyed while they wait. Their results return through the same private setters the rest of the
 * class uses. Those setters compare first and emit only on a real change, whereas every appended
 * row is announced.
 */
#include "Overbrow/Assistant/AssistantChatModel.h"

#include "Overbrow/Assistant/AssistantKeyStoring.h"
#include "Overbrow/Assistant/AssistantProviderCatalog.h"
#include "Overbrow/Assistant/AssistantSender.h"
#include "Overbrow/Assistant/AssistantTransport.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Foundation/Text.h"

namespace overbrow {

AssistantChatModel::AssistantChatModel(AssistantConfigStore configStore,
                                       std::shared_ptr<AssistantKeyStoring> keyStore,
                                       std::shared_ptr<AssistantTransport> transport,
                                       QObject *parent)
    : QObject(parent), configStore_(configStore), keyStore_(std::move(keyStore)),
      transport_(std::move(transport)) {
    // Nothing can be connected to the signals yet, so a view has to read the initial config and
    // readiness itself.
    load(AssistantProviderID::openai);
}

AssistantChatModel::~AssistantChatModel() = default;

void AssistantChatModel::setDraft(const QString &draft) {
    if (draft == draft_)
        return;
    draft_ = draft;
    emit draftChanged(draft_);
}

void AssistantChatModel::load(AssistantProviderID providerID) {
    const AssistantConfig config = configStore_.config(providerID);
    // The key store is dereferenced here, already during construction, so it must not be null.
    const AssistantReadiness readiness = AssistantConfigResolver::resolve(
        AssistantProviderCatalog::provider(providerID), config, *keyStore_);
    // Both are compared because readiness also depends on the key store and can change while the
    // config stays equal.
    if (config == config_ && readiness == readiness_)
        return;
    // Both fields are set before the signal, so a slot never sees a new config beside an old
    // readiness.
    config_ = config;
    readiness_ = readiness;
    emit readinessChanged();
}

void AssistantChatModel::select(AssistantProviderID providerID) {
    load(providerID);
    // The old result may describe another provider, so it goes even when the config did not
    // change.
    setProbeResult(std::nullopt);
}

void AssistantChatModel::refreshReadiness() {
    load(config_.providerID);
}

void AssistantChatModel::sendDraft() {
    const QString text = Text::trimmed(draft_);
    if (text.isEmpty())
        return;
    refreshReadiness();
    // A refused send returns before the draft is cleared or a row is added, so the typed text is
    // kept for another try.
    if (!readiness_.isReady()) {
        setLastError(readiness_.message());
        return;
    }
    setDraft(QString());
    append(Row{QUuid::createUuid(), Row::Sender::user, text, std::nullopt, false});
    setLastError(std::nullopt);
    setBusy(true);

    // Built after the append, so the new message is the last turn. A user row whose send failed
    // stays in the list and goes out again with the next one.
    QList<AssistantTurn> turns;
    turns.reserve(rows_.size());
    for (const Row &row : rows_)
        turns.push_back({row.sender == Row::Sender::assistant ? QStringLiteral("assistant")
                                                              : QStringLiteral("user"),
                         row.text});
    // The readiness is copied into the coroutine, so switching provider during the wait does not
    // redirect this send.
    detach(runSend(QPointer<AssistantChatModel>(this), std::move(turns), readiness_, keyStore_,
                   transport_));
}

QCoro::Task<> AssistantChatModel::runSend(QPointer<AssistantChatModel> self,
                                          QList<AssistantTurn> turns, AssistantReadiness readiness,
                                          std::shared_ptr<AssistantKeyStoring> keyStore,
                                          std::shared_ptr<AssistantTransport> transport) {
    auto reply = co_await AssistantSender::send(std::move(turns), std::move(readiness),
                                                std::move(keyStore), std::move(transport));
    // A reply that comes after the chat has gone is dropped unseen.
    if (!self)
        co_return;
    if (reply)
        self->append(Row{QUuid::createUuid(), Row::Sender::assistant, reply->text, reply->model,
                         reply->unverified});
    else
        self->setLastError(failureText(reply.error(), QStringLiteral(u"Send failed — ")));
    // Comes last, so a slot that reacts to the end of the send finds the reply or the error
    // already in place.
    self->setBusy(false);
}

void AssistantChatModel::testConnection() {
    refreshReadiness();
    if (!readiness_.isReady()) {
        setProbeResult(
            AssistantProbeResult{false, AssistantProbeMethod::listModels, readiness_.message()});
        return;
    }
    detach(runProbe(QPointer<AssistantChatModel>(this), readiness_.config, keyStore_, transport_));
}

QCoro::Task<> AssistantChatModel::runProbe(QPointer<AssistantChatModel> self,
                                           AssistantConfig config,
                                           std::shared_ptr<AssistantKeyStoring> keyStore,
                                           std::shared_ptr<AssistantTransport> transport) {
    // Copied out first because the call below also moves the config away, and C++ leaves the order
    // in which arguments are evaluated open.
    const AssistantProviderID provider = config.providerID;
    // Captured by reference in the callback; it lives in the coroutine's frame and so survives the
    // await.
    bool began = false;
    // Named, not a temporary: g++ 12 can mishandle temporaries in an awaited call.
    std::function<void()> started = [self, &began] {
        began = true;
        if (self)
            self->setProbing(true);
    };
    const AssistantProbeResult result = co_await AssistantProbe::probeWithStoredKey(
        provider, std::move(config), std::move(keyStore), std::move(transport), std::move(started));
    // A result that comes after the chat has gone is dropped unseen.
    if (!self)
        co_return;
    self->setProbeResult(result);
    // A test that found no key never ran, so another one may still be running.
    if (began)
        self->setProbing(false);
}

void AssistantChatModel::append(Row row) {
    rows_.push_back(std::move(row));
    // Emitted once the row is stored, so a slot can look it up by index at once; the first row
    // gives 0.
    emit rowAppended(static_cast<int>(rows_.size() - 1));
}

void AssistantChatModel::setBusy(bool busy) {
    if (busy == busy_)
        return;
    busy_ = busy;
    emit busyChanged(busy_);
}

// Setting the same text again is silent: two refused sends in a row with one reason emit a single
// signal.
void AssistantChatModel::setLastError(std::optional<QString> error) {
    if (error == lastError_)
        return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

void AssistantChatModel::setProbeResult(std::optional<AssistantProbeResult> result) {
    if (result == probeResult_)
        return;
    probeResult_ = std::move(result);
    emit probeResultChanged();
}

void AssistantChatModel::setProbing(bool probing) {
    if (probing == probing_)
        return;
    probing_ = probing;
    emit probingChanged(probing_);
}

} // namespace overbrow
