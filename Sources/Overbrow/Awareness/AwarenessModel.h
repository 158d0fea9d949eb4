#pragma once

// What the notch shell knows about the companion tool's ledger and the held permission
// requests, as one value: the state of the latest summary read, the summary in hand with its
// cursor and validity, the held requests with their second-approval marks, the investigations
// seen to resolve in the latest read, and a short-lived notice of the latest policy refusal.
// From these it answers which summary to show and as of when, the headline, and the ordered
// rows of the awareness stack. Time enters only as arguments; the model holds no timer.

#include "Overbrow/Awareness/AwarenessHeldRequest.h"
#include "Overbrow/Awareness/AwarenessRow.h"
#include "Overbrow/Awareness/AwarenessSummary.h"
#include "Overbrow/LedgerViewer/LedgerViewerError.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace overbrow {

struct AwarenessBlockedNotice {
    QString title;
    QString reason;
    QDateTime until; // the notice stops showing here
    bool operator==(const AwarenessBlockedNotice &) const = default;
};

struct AwarenessHeadline {
    enum class Kind {
        needsYou,
        blocked,
        resolved,
        running,
        monitoring,
        checking,
        offline,
        unreadable
    };
    Kind kind = Kind::checking;
    QString text;
    QString subline; // may be empty
    bool operator==(const AwarenessHeadline &) const = default;
};

class AwarenessModel {
public:
    struct Loading {
        std::int64_t read = 0;
        bool operator==(const Loading &) const = default;
    };
    struct Loaded {
        std::int64_t read = 0;
        AwarenessSummary summary;
        QDateTime at; // when it was received or confirmed
        bool operator==(const Loaded &) const = default;
    };
    struct Failed {
        std::int64_t read = 0;
        LedgerViewerError reason = LedgerViewerError::unreachable;
        bool operator==(const Failed &) const = default;
    };
    struct Idle {
        bool operator==(const Idle &) const = default;
    };
    using Phase = std::variant<Loading, Loaded, Failed, Idle>;

    // The summary to show and the time it stands for.
    struct Current {
        AwarenessSummary summary;
        QDateTime readAt;
        bool operator==(const Current &) const = default;
    };

    static constexpr double defaultResolvedInterval = 30; // seconds
    static constexpr double blockedInterval = 8;          // seconds
    static inline const QString offlineText = QStringLiteral("Ledger not running");
    static inline const QString blockedByPolicyTitle = QStringLiteral("Blocked by policy");
    static inline const QString blockedByPolicyFallback =
        QStringLiteral("The deny reply went out. Nothing was allowed.");

    explicit AwarenessModel(double resolvedInterval = defaultResolvedInterval);

    // Starts a read and returns its number; a read in flight is superseded.
    std::int64_t begin();
    // Applies the outcome of read `read`; false (and nothing changes) unless that read is the
    // one in flight.
    bool finish(std::int64_t read, const LedgerResult<AwarenessResult> &result,
                const QDateTime &now);
    // A request without a mark keeps the one the old list held for its id.
    void setHeld(QList<AwarenessHeldRequest> held);
    void setArmed(const QString &requestId, std::optional<AwarenessArmedState> state);
    void noteBlockedByPolicy(const std::optional<QString> &reason, const QDateTime &at);

    const Phase &phase() const { return phase_; }
    const QList<AwarenessHeldRequest> &held() const { return held_; }
    const std::optional<QString> &cursor() const { return cursor_; }
    const std::optional<QDateTime> &validUntil() const { return validUntil_; }
    const std::optional<QDateTime> &resolvedUntil() const { return resolvedUntil_; }
    const QList<AwarenessResolvedRow> &observedResolved() const { return observedResolved_; }
    double resolvedInterval() const { return resolvedInterval_; }

    std::optional<AwarenessBlockedNotice> notice(const QDateTime &now) const;
    // While a read runs, the last summary stays in hand; after a failure there is none.
    std::optional<Current> current() const;
    std::optional<QDateTime> readAt() const;
    bool isLoading() const { return std::holds_alternative<Loading>(phase_); }
    bool needsRefresh(const QDateTime &now) const;
    QList<AwarenessResolvedRow> recentlyResolved(const QDateTime &now) const;
    AwarenessHeadline headline(const QDateTime &now) const;

    // The ordered rows of the awareness stack: held requests, then (with a summary in hand)
    // needs-you items, blocked, active and resolved investigations and the clean-scan line.
    QList<AwarenessRow> rows(const QDateTime &now, bool hideDetails) const;
    // "3 clean scans in the last 24 hours"; none below one clean scan.
    static std::optional<QString> cleanScansLine(const AwarenessSummary &summary);
    // "12 resolved · showing 3 important" when the list is shorter than the count.
    std::optional<QString> outcomesHonestyLine() const;

    // The resolved rows that a new summary adds to the one before; the first summary never
    // counts as news.
    static QList<AwarenessResolvedRow>
    observedTransitions(const std::optional<AwarenessSummary> &previous,
                        const AwarenessSummary &current);
    // What a failed read tells the user, as the needs-you page says it.
    static LedgerFailureCopy failureCopy(LedgerViewerError error, const QString &base);

    bool operator==(const AwarenessModel &) const = default;

private:
    Phase phase_ = Idle{};
    QList<AwarenessHeldRequest> held_;
    std::optional<QString> cursor_;
    std::optional<QDateTime> validUntil_;
    std::optional<QDateTime> resolvedUntil_;
    std::int64_t counter_ = 0;
    std::optional<QDateTime> lastReadAt_;
    std::optional<AwarenessSummary> lastSummary_;
    QList<AwarenessResolvedRow> observedResolved_;
    std::optional<AwarenessBlockedNotice> blockedNotice_;
    double resolvedInterval_;
};

} // namespace overbrow
