#pragma once

// The awareness summary: the compact digest of the companion tool's ledger that the notch
// shell's awareness surfaces show, as the ledger viewer's "awareness_summary" call returns it,
// either whole or as the short answer that the caller's cursor is still current.

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace overbrow {

struct AwarenessCounts {
    std::int64_t needsYouDecisions = 0;
    std::int64_t needsYouLessons = 0;
    std::int64_t needsYouTotal = 0;
    std::int64_t active = 0;
    std::int64_t blocked = 0;
    std::int64_t open = 0;
    std::int64_t resolvedRecent = 0;
    std::int64_t resolvedRecentImportant = 0;
    std::int64_t cleanRecent = 0;
    bool operator==(const AwarenessCounts &) const = default;
};

// One decision or lesson that waits for the user.
struct AwarenessNeedsYouRow {
    enum class Kind { decision, lesson };
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString &raw);

    Kind kind = Kind::decision;
    QString id;
    std::optional<QString> investigationId;
    std::optional<QString> investigationTitle;
    QString summary;
    QDateTime createdAt;
    std::int64_t reviewFlagCount = 0;
    bool operator==(const AwarenessNeedsYouRow &) const = default;
};

// The task an investigation is working on.
struct AwarenessTask {
    QString id;
    QString title;
    QString status;
    bool operator==(const AwarenessTask &) const = default;
};

// One investigation of the active or the blocked list; only blocked rows carry a reason.
struct AwarenessInvestigationRow {
    QString investigationId;
    QString title;
    std::optional<QString> severity;
    QString status;
    std::optional<QString> statusRule;
    std::optional<QDateTime> statusChangedAt;
    QDateTime updatedAt;
    std::optional<AwarenessTask> currentTask;
    std::optional<QString> reason;
    bool operator==(const AwarenessInvestigationRow &) const = default;
};

// One recently resolved investigation.
struct AwarenessResolvedRow {
    QString investigationId;
    QString title;
    std::optional<QString> severity;
    std::optional<QString> statusRule;
    std::optional<QDateTime> statusChangedAt;
    bool operator==(const AwarenessResolvedRow &) const = default;
};

// Which lists the viewer cut short.
struct AwarenessTruncated {
    bool needsYou = false;
    bool active = false;
    bool blocked = false;
    bool resolvedRecent = false;
    bool operator==(const AwarenessTruncated &) const = default;
};

// Counters of the companion tool's deliveries and scans.
struct AwarenessOperations {
    std::int64_t deliveriesReceived = 0;
    std::int64_t deliveriesFailed = 0;
    std::int64_t deliveriesAwaitingObject = 0;
    std::optional<QDateTime> deliveriesLastAt;
    std::int64_t autoPrepareFailedRecent = 0;
    std::optional<QDateTime> lastScanAt;
    bool operator==(const AwarenessOperations &) const = default;
};

struct AwarenessSummary {
    QString cursor;
    QDateTime generatedAt;
    QDateTime windowSince;
    double windowHours = 24;
    std::optional<QDateTime> validUntil;
    AwarenessCounts counts;
    QList<AwarenessNeedsYouRow> needsYou;
    QList<AwarenessInvestigationRow> active;
    QList<AwarenessInvestigationRow> blocked;
    QList<AwarenessResolvedRow> resolvedRecent;
    AwarenessTruncated truncated;
    AwarenessOperations operations;
    bool operator==(const AwarenessSummary &) const = default;
};

// The viewer's answer that the summary for the caller's cursor is still current.
struct AwarenessUnchanged {
    QString cursor;
    std::optional<QDateTime> validUntil;
    QDateTime generatedAt;
    bool operator==(const AwarenessUnchanged &) const = default;
};

// A full summary, or the unchanged form.
using AwarenessResult = std::variant<AwarenessSummary, AwarenessUnchanged>;

} // namespace overbrow
