#pragma once

// The state behind the needs-you section's writes: the one write the user is composing (the
// flow), and the writes already confirmed (the entries) from queued through sending to sent,
// failed or unconfirmed. It decides which record may be written, refuses what cannot be sent
// and says why, gives every write a fresh request id and the record's stamp, keeps the
// request id across retries, and applies each outcome only to the attempt it belongs to.

#include "Overbrow/LedgerViewer/LessonLifecycle.h"
#include "Overbrow/LedgerViewer/NeedsPayload.h"
#include "Overbrow/LedgerViewer/OperatorWrite.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace overbrow {

struct OperatorWriteStatus {
    enum class Case { sending, sent, failed, queued, unconfirmed };
    Case kind = Case::queued;
    int attempt = 0;                          // sending
    std::optional<OperatorSentRecord> record; // sent
    std::optional<OperatorWriteFail> fail;    // failed

    static OperatorWriteStatus sending(int attempt) { return {Case::sending, attempt, {}, {}}; }
    static OperatorWriteStatus sent(std::optional<OperatorSentRecord> record) {
        return {Case::sent, 0, std::move(record), {}};
    }
    static OperatorWriteStatus failed(OperatorWriteFail fail) {
        return {Case::failed, 0, {}, std::move(fail)};
    }
    static OperatorWriteStatus queued() { return {}; }
    static OperatorWriteStatus unconfirmed() { return {Case::unconfirmed, 0, {}, {}}; }
    bool operator==(const OperatorWriteStatus &) const = default;
};

struct OperatorWriteEntry {
    OperatorWrite write;
    OperatorWriteStatus status;
    int attempts = 0; // how often the write went out

    const QString &requestId() const { return write.requestId; }
    bool operator==(const OperatorWriteEntry &) const = default;
};

// Why a confirmation sent nothing.
struct OperatorRefusal {
    enum class Case {
        noVerificationReport,
        emptyReason,
        recordGone,
        inFlight,
        notNextStep,
        reportPending,
    };
    Case kind = Case::emptyReason;
    LessonReportGap gap = LessonReportGap::noneLinked; // noVerificationReport

    static OperatorRefusal of(Case kind) { return {kind, LessonReportGap::noneLinked}; }
    static OperatorRefusal noVerificationReport(LessonReportGap gap) {
        return {Case::noVerificationReport, gap};
    }
    QString copy(const OperatorWriteKind &kind) const;
    bool operator==(const OperatorRefusal &) const = default;
};

struct OperatorFinishEffect {
    bool applied = false; // the outcome was stored
    bool refresh = false; // the caller should read the needs-you list again
    bool operator==(const OperatorFinishEffect &) const = default;
};

class OperatorWriteState {
public:
    struct Flow {
        OperatorWriteKind kind;
        std::optional<OperatorRefusal> refused;
        LessonReport report;
        bool operator==(const Flow &) const = default;
    };

    // A new random UUID in lower-case canonical text.
    static QString newRequestId();

    const std::optional<Flow> &flow() const { return flow_; }
    const QList<OperatorWriteEntry> &entries() const { return entries_; }

    // Opens a flow for the kind when its record can be written now (in the payload, no
    // unfailed write out for it, and for a promotion `to` is the lesson's next step); the
    // three below are this for their kinds.
    bool open(const OperatorWriteKind &kind, const NeedsPayload &payload);
    bool openApprove(const QString &decisionId, const NeedsPayload &payload);
    bool openRetire(const QString &decisionId, const NeedsPayload &payload);
    bool openPromote(const QString &lessonId, const QString &to, const NeedsPayload &payload);
    void cancelFlow();
    void resolveReport(const QString &lessonId, const QString &to, const LessonReport &report);
    std::optional<OperatorWrite>
    confirm(const QString &reason, const NeedsPayload &payload,
            const std::function<QString()> &makeRequestId = &OperatorWriteState::newRequestId);
    std::optional<int> beginSend(const QString &requestId);
    OperatorFinishEffect finish(const QString &requestId, int attempt,
                                const OperatorWriteOutcome &outcome);
    std::optional<OperatorWrite> retry(const QString &requestId, const NeedsPayload &payload);
    void dismiss(const QString &requestId);

    // The last entry whose write has the target key, and the first with the request id.
    std::optional<OperatorWriteEntry> entryForTarget(const QString &targetKey) const;
    std::optional<OperatorWriteEntry> entryWithRequestId(const QString &requestId) const;

    bool operator==(const OperatorWriteState &) const = default;

private:
    OperatorWriteEntry *firstEntry(const QString &requestId);
    bool blocksTarget(const QString &targetKey) const;

    std::optional<Flow> flow_;
    QList<OperatorWriteEntry> entries_;
};

} // namespace overbrow
