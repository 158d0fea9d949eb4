/*
 * Keeps the accepted packets and the last error for observers: accept passes the text and the
 * current time to HandoffDraft::accept and records the outcome, and the setters stay silent when
 * the value is unchanged.
 */
#include "Overbrow/Stores/HandoffDraftStore.h"

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/HandoffDraft.h"

namespace overbrow {

HandoffDraftStore &HandoffDraftStore::shared() {
    static HandoffDraftStore *store = new HandoffDraftStore;
    return *store;
}

HandoffDraftStore::HandoffDraftStore(QObject *parent) : QObject(parent) {}

void HandoffDraftStore::setLastArmored(std::optional<QString> armored) {
    if (armored == lastArmored_)
        return;
    lastArmored_ = std::move(armored);
    emit lastArmoredChanged();
}

void HandoffDraftStore::setLastError(std::optional<QString> error) {
    if (error == lastError_)
        return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

void HandoffDraftStore::accept(const QString &text, const std::optional<std::string> &expectedKey) {
    // Named so that the bytes outlive the string_view over them.
    const QByteArray bytes = text.toUtf8();
    auto packet = HandoffDraft::accept(std::string_view(bytes.constData(), size_t(bytes.size())),
                                       std::chrono::system_clock::now(), expectedKey);
    if (!packet) {
        setLastError(HandoffDraft::message(packet.error()));
        return;
    }
    // The list changes before the old error is cleared, so a slot on acceptedChanged may still see
    // that error.
    accepted_.push_back(std::move(*packet));
    emit acceptedChanged();
    setLastError(std::nullopt);
}

} // namespace overbrow
