#pragma once

// The records that the ledger viewer's replies become: investigations with their findings,
// decisions, lessons and evidence, the lesson detail, and recall hits. Texts shown to the
// user arrive cleaned; identifiers and update stamps arrive exactly as the viewer sent them.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace overbrow {

struct LedgerInvestigation {
    QString id;
    QString title;
    std::optional<QString> source;
    QString status;
    std::optional<QString> severity;
    QString summary;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool operator==(const LedgerInvestigation &) const = default;
};

// One piece of evidence that a finding cites.
struct LedgerEvidenceRow {
    QString artifactId;
    std::optional<QString> artifactURI;
    QString relation;
    std::optional<QString> note;

    // What the row is shown as: its URI when it has one, else its artifact id.
    QString artifactLabel() const { return artifactURI ? *artifactURI : artifactId; }
    bool operator==(const LedgerEvidenceRow &) const = default;
};

struct LedgerFinding {
    QString id;
    QString title;
    std::optional<QString> detail;
    QString severity;
    QString status;
    QList<LedgerEvidenceRow> evidence;
    bool operator==(const LedgerFinding &) const = default;
};

// A proposed decision waiting for the user, or one of an investigation's decisions.
struct NeedsDecision {
    QString id;
    QString summary;
    QString rationale;
    QString status;
    std::optional<QString> investigationId;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString updatedAtRaw; // the stamp as sent: a write expects exactly this text
    std::optional<QString> replacesDecisionId;
    std::optional<QString> decidedReason;
    std::optional<QString> patchDigest;
    bool operator==(const NeedsDecision &) const = default;
};

// A lesson in flight, or one of an investigation's lessons.
struct NeedsLesson {
    QString id;
    QString summary;
    QStringList conditions;
    QString status;
    std::optional<QString> applicability;
    std::optional<QString> evidenceStrength;
    std::optional<QString> investigationId;
    QDateTime createdAt;
    QDateTime updatedAt;
    QString updatedAtRaw;

    // What the lesson waits for, by its status.
    QString awaiting() const;
    bool operator==(const NeedsLesson &) const = default;
};

struct InvestigationDetail {
    LedgerInvestigation investigation;
    qint64 observations = 0;
    bool scanCoverageIncomplete = false;
    QList<LedgerFinding> findings;
    QList<NeedsDecision> decisions;
    qint64 tasks = 0;
    QList<NeedsLesson> lessons;
    qint64 contributions = 0;
    bool operator==(const InvestigationDetail &) const = default;
};

// One piece of evidence attached to a lesson; a promotion picks its verification report
// from these.
struct LedgerLessonEvidence {
    QString artifactId;
    QString relation;
    std::optional<QString> note;
    bool operator==(const LedgerLessonEvidence &) const = default;
};

struct LedgerLessonDetail {
    QString lessonId;
    std::optional<QString> investigationId;
    QList<LedgerLessonEvidence> evidence;
    bool operator==(const LedgerLessonDetail &) const = default;
};

struct RecallHit {
    QString objectType;
    QString id;
    std::optional<QString> investigationId;
    QString title;
    double score = 0;
    QString tier;
    QString matchedField;
    QString snippet;
    bool current = false;

    // How well the hit matched, in words.
    QString tierLabel() const;
    bool operator==(const RecallHit &) const = default;
};

} // namespace overbrow
