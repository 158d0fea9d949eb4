#pragma once

// The approval centre: turns the hook feed's held requests into records the views show and
// act on, gates every user decision by the saved policy's verdict before it reaches the
// socket server, and writes one receipt line and one ledger-chain record for every request
// that ends. It lives on the main thread; its published properties have getters and change
// signals.

#include "Overbrow/Intake/ApprovalReceipt.h"
#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/IntakeSeams.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace overbrow {

class HookFeed;

class ApprovalCenter : public QObject, public AwarenessDeciding {
    Q_OBJECT
public:
    using ApprovalRecord = overbrow::ApprovalRecord;
    using ApprovalState = overbrow::ApprovalState;
    using ApprovalReceipt = overbrow::ApprovalReceipt;

    static constexpr std::size_t recordCapacity = 100;
    static constexpr std::string_view secondApproverPrompt =
        "Confirm twice (same operator) \u2014 no second reviewer is connected";
    static constexpr std::string_view distinctReviewerPrompt =
        "Waiting for a second reviewer\u2026";
    static inline const QString requireDistinctReviewerKey =
        QStringLiteral("TarnwickVantrel.requireDistinctReviewer");

    // The application folder's "ledger".
    static std::string
    defaultLedgerDirectory(const std::optional<std::string> &home = std::nullopt);
    // The stored boolean under `requireDistinctReviewerKey`; false when absent.
    static bool defaultDistinctReviewerReader();

    // Runs the receipts migration of the ledger folder, then follows the feed's held requests
    // (the current list first) and resolutions. Nothing is created on disk before the first
    // receipt, unless the migration writes.
    explicit ApprovalCenter(HookFeed &feed,
                            std::optional<std::string> ledgerDirectory = std::nullopt,
                            std::function<bool()> requireDistinctReviewer = {},
                            QObject *parent = nullptr);

    // The process-wide centre over the notch store's hook feed, made on first use (main
    // thread).
    static ApprovalCenter &shared();

    // Newest first; settled records are dropped first beyond `recordCapacity`, and a record
    // that is still pending is never dropped.
    const std::vector<ApprovalRecord> &records() const { return records_; }
    const std::optional<std::string> &lastReceiptError() const { return lastReceiptError_; }
    const std::optional<ReceiptsMigrationReport> &migrationReport() const {
        return migrationReport_;
    }
    HookFeed &feed() const { return feed_; }
    const std::filesystem::path &ledgerURL() const { return ledgerURL_; }
    const std::filesystem::path &ledgerDirectory() const { return ledgerDirectory_; }
    bool requireDistinctReviewer() const;

    std::vector<ApprovalRecord> pendingRecords() const;
    std::optional<ApprovalRecord> record(const QUuid &id) const;
    std::optional<tarnwick::PolicyVerdict> policyVerdict(const QUuid &id) const;

    // Arms the record for a session allow when a rule can be offered.
    void requestAllowAlwaysConfirm(const QUuid &id);
    void cancelAllowAlwaysConfirm(const QUuid &id);
    // Drops a session-allow arming; an arming for a second approval stays.
    void disarmSessionGrant(const QUuid &id);

    DecisionGate decideGated(const QUuid &id, const HookApprovalDecision &decision) override;
    bool decide(const QUuid &id, const HookApprovalDecision &decision);
    // At quit: takes in what the server still holds, settles all of it without a reply and
    // writes every receipt now; returns how many were settled.
    int settleAllHeld(HookSettleReason reason);

    // Where "now" comes from for chain appends; tests fix it.
    void setClock(IntakeClock clock) { clock_ = std::move(clock); }

    // ----- Receipts

    // Internet date-time in UTC, no fractional seconds.
    static std::string iso8601(IntakeTime time) { return receiptTimeText(time); }
    static std::string digestHex(std::string_view text) { return receiptDigestHex(text); }
    static std::string requestKeyHashHex(std::string_view text) {
        return overbrow::requestKeyHashHex(text);
    }
    // Appends the receipt's line to the file; the failure's description on error.
    static std::expected<void, std::string> append(const ApprovalReceipt &receipt,
                                                   const std::filesystem::path &file);

signals:
    void recordsChanged();
    void lastReceiptErrorChanged();
    void migrationReportChanged();

private:
    void absorb(const std::vector<HookPendingRequest> &held);
    void absorb(const HookApprovalResolution &resolution);
    void trimRecords();
    ApprovalRecord *pendingRecord(const QUuid &id);
    ApprovalRecord *firstRecord(const QUuid &id);
    DecisionGate send(const QUuid &id, const HookApprovalDecision &decision);
    void setArming(ApprovalRecord &record, bool armed, std::optional<std::string> prompt);
    void writeReceipt(const ApprovalRecord &record, const ApprovalState &state, IntakeTime at,
                      bool refusedAllow, bool delivered);
    void setLastReceiptError(std::optional<std::string> text);

    std::vector<ApprovalRecord> records_;
    // The ids in `records_`, so that taking in a long held list stays linear.
    std::unordered_set<QUuid, QUuidHash> recordIDs_;
    std::optional<std::string> lastReceiptError_;
    std::optional<ReceiptsMigrationReport> migrationReport_;
    HookFeed &feed_;
    std::filesystem::path ledgerDirectory_;
    std::filesystem::path ledgerURL_;
    LedgerChainAppend chainWriter_;
    std::unordered_set<QUuid, QUuidHash> receiptedIDs_;
    std::unordered_map<QUuid, HookApprovalDecision, QUuidHash> refusedAttempts_;
    std::function<bool()> distinctReviewerReader_;
    IntakeClock clock_;
};

} // namespace overbrow
