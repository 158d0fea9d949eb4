#pragma once

// What waits for the user in the companion tool: the proposed decisions, the lessons in
// flight, and for each decision the review flags (prior lessons that bear on it) and the
// review packet (the finding, patch and verification behind it).

#include "Overbrow/LedgerViewer/LedgerRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace overbrow {

struct ReviewFlagEvidence {
    QString artifactId;
    std::optional<QString> artifactURI;
    std::optional<QString> note;
    bool operator==(const ReviewFlagEvidence &) const = default;
};

// One prior lesson flagged against a decision.
struct ReviewFlag {
    QString lessonId;
    QString lessonSummary;
    QString lessonStatus;
    QList<ReviewFlagEvidence> evidence;
    bool operator==(const ReviewFlag &) const = default;
};

struct ReviewVerification {
    QString verdict; // "missing" when the viewer names none
    std::optional<QString> claim;
    std::optional<QString> baseSha;
    std::optional<QString> headSha;
    std::optional<QString> beforeDigest;
    std::optional<QString> afterDigest;
    bool operator==(const ReviewVerification &) const = default;
};

struct ReviewPacket {
    std::optional<QString> findingId;
    std::optional<QString> findingTitle;
    std::optional<QString> patchDigest;
    std::optional<QString> targetAssetKey;
    std::optional<QStringList> changedFiles; // a present empty list differs from none
    std::optional<ReviewVerification> verification;
    QStringList limits;

    // The standing limits of a review, shown when a packet names none of its own.
    static const QStringList &limitLines();
    // The claim shown for a packet without a verification, beside the verdict "missing".
    static QString missingClaim();
    bool operator==(const ReviewPacket &) const = default;
};

struct NeedsPayload {
    QList<NeedsDecision> decisions;
    QList<NeedsLesson> lessons;
    // Keyed by the decision ids as the viewer sent them, cleaned.
    std::map<QString, QList<ReviewFlag>> reviewFlags;
    std::map<QString, ReviewPacket> reviewPackets;

    // A decision's flags and packet. The id is cleaned like the keys, so a decision whose id
    // carries a stray space or invisible mark still finds its review.
    QList<ReviewFlag> flags(const QString &decisionId) const;
    std::optional<ReviewPacket> packet(const QString &decisionId) const;
    bool operator==(const NeedsPayload &) const = default;
};

} // namespace overbrow
