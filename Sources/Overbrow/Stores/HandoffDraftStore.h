#pragma once

// The handoff packets accepted on this Mac, for the process's life (nothing is stored): the
// Handoff tab accepts pasted packets into it, and the Agents tab reads its status from it and
// writes its own hand-off notices into `lastError`. One shared store, on the GUI thread.

#include "TarnwickProtocol/Handoff/HandoffPacket.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace overbrow {

class HandoffDraftStore : public QObject {
    Q_OBJECT
public:
    // The one store, made on first use.
    static HandoffDraftStore &shared();
    explicit HandoffDraftStore(QObject *parent = nullptr);

    const std::optional<QString> &lastArmored() const { return lastArmored_; }
    void setLastArmored(std::optional<QString> armored);
    const std::optional<QString> &lastError() const { return lastError_; }
    void setLastError(std::optional<QString> error);
    // Every accepted packet, oldest first; the same text accepted twice is listed twice.
    const std::vector<tarnwick::HandoffPacket> &accepted() const { return accepted_; }

    // Checks the text as the user entered it (HandoffDraft::accept, now): a refusal becomes
    // `lastError` and leaves the list; an acceptance is appended and clears `lastError`.
    void accept(const QString &text, const std::optional<std::string> &expectedKey = std::nullopt);

signals:
    // After lastArmored changed.
    void lastArmoredChanged();
    // After lastError changed.
    void lastErrorChanged();
    // After a packet was appended to the accepted list.
    void acceptedChanged();

private:
    std::optional<QString> lastArmored_;
    std::optional<QString> lastError_;
    std::vector<tarnwick::HandoffPacket> accepted_;
};

} // namespace overbrow
