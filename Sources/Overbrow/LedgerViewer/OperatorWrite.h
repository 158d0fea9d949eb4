#pragma once

// The operator writes that the user makes from the desktop ledger pages (accept or retire a
// decision, promote a lesson), what can come of one, and the texts of each outcome.

#include "Overbrow/LedgerViewer/LedgerViewerError.h"

#include <QString>

#include <optional>

namespace overbrow {

struct OperatorWriteKind {
    enum class Case { acceptDecision, retireDecision, promoteLesson };
    Case kind = Case::acceptDecision;
    QString targetId; // the decision id, or the lesson id of a promotion
    QString to;       // the lesson status a promotion moves to; empty for decisions

    static OperatorWriteKind acceptDecision(QString decisionId);
    static OperatorWriteKind retireDecision(QString decisionId);
    static OperatorWriteKind promoteLesson(QString lessonId, QString to);

    // "decision:<id>" for both decision kinds, so an accept and a retire of one decision share
    // it; "lesson:<id>" for a promotion.
    QString targetKey() const;
    QString method() const;
    bool isDecision() const { return kind != Case::promoteLesson; }

    QString headline() const;
    QString sentLine() const;
    std::optional<QString> attestation() const;
    QString emptyReasonCopy() const;

    bool operator==(const OperatorWriteKind &) const = default;
};

struct OperatorWrite {
    QString requestId;
    OperatorWriteKind kind;
    QString reason;            // trimmed
    QString expectedUpdatedAt; // the record's stamp exactly as the ledger viewer sent it
    std::optional<QString> patchDigest;
    std::optional<QString> verificationArtifactId;
    bool operator==(const OperatorWrite &) const = default;
};

// The record as the bridge reports it after a write landed.
struct OperatorSentRecord {
    QString id;
    QString status;
    QString updatedAt;
    bool operator==(const OperatorSentRecord &) const = default;
};

struct OperatorWriteFail {
    enum class Case {
        tokenMissing,
        unreachable,
        forbidden,
        conflict,
        notFound,
        validation,
        service
    };
    Case kind = Case::service;
    QString tried; // the token file path that was tried (tokenMissing only)

    static OperatorWriteFail tokenMissing(QString tried) { return {Case::tokenMissing, tried}; }
    static OperatorWriteFail of(Case kind) { return {kind, {}}; }

    // The record changed or went: the page reads its list again.
    bool triggersRefresh() const { return kind == Case::conflict || kind == Case::notFound; }
    LedgerFailureCopy copy() const;
    bool operator==(const OperatorWriteFail &) const = default;
};

struct OperatorWriteOutcome {
    enum class Case {
        sent,        // the write landed
        failed,      // the bridge or the client refused it
        unconfirmed, // nobody can tell whether it landed
    };
    Case kind = Case::unconfirmed;
    std::optional<OperatorSentRecord> record; // sent
    std::optional<OperatorWriteFail> fail;    // failed

    static OperatorWriteOutcome sent(std::optional<OperatorSentRecord> record = std::nullopt) {
        return {Case::sent, std::move(record), std::nullopt};
    }
    static OperatorWriteOutcome failed(OperatorWriteFail fail) {
        return {Case::failed, std::nullopt, std::move(fail)};
    }
    static OperatorWriteOutcome failed(OperatorWriteFail::Case fail) {
        return failed(OperatorWriteFail::of(fail));
    }
    static OperatorWriteOutcome unconfirmed() { return {}; }
    bool operator==(const OperatorWriteOutcome &) const = default;
};

// The texts of a write whose landing is unknown.
LedgerFailureCopy operatorUnconfirmedCopy();

} // namespace overbrow
