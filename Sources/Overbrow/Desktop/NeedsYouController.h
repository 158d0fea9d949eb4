#pragma once

// The controller behind the Inbox's security-decisions section: it reads what waits for a
// human (proposed decisions, lessons in flight) from the ledger viewer, keeps the last payload
// read, which row is open and the operator writes (the flow being composed and the writes
// already confirmed), sends those writes to the intent bridge, and turns decision and lesson
// routes into an open row. A write that settles in a way that changes the ledger is followed
// by a new read and the "app.vantrel.operatorWriteSettled" notification. Nothing polls and
// nothing is cancelled: late reads are dropped by their read number, late sends by their
// attempt, late report lookups by the flow they were for.
//
// The controller is always shared (`make`): each read, lookup and send holds it until it ends,
// so a write still settles (re-reads and notifies) when the section has gone. It lives on the
// GUI thread.

#include "Overbrow/LedgerViewer/LedgerTaskList.h"
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"
#include "Overbrow/LedgerViewer/NeedsYouModel.h"
#include "Overbrow/LedgerViewer/OperatorWriteClient.h"
#include "Overbrow/LedgerViewer/OperatorWriteState.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace overbrow {

class NotificationHub;

class NeedsYouController : public QObject, public std::enable_shared_from_this<NeedsYouController> {
    Q_OBJECT
    struct Made {
        explicit Made() = default;
    };

public:
    // `hub` receives the settled notification; the process's own hub when none is given.
    static std::shared_ptr<NeedsYouController> make(LedgerViewerClient client,
                                                    OperatorWriteClient writeClient,
                                                    NotificationHub *hub = nullptr);
    NeedsYouController(Made, LedgerViewerClient client, OperatorWriteClient writeClient,
                       NotificationHub &hub);

    const NeedsYouModel &model() const { return model_; }
    const OperatorWriteState &writes() const { return writes_; }
    const std::optional<NeedsPayload> &lastPayload() const { return lastPayload_; }
    // The key ("decision:<id>" or "lesson:<id>") of the row whose detail is open.
    const std::optional<QString> &expanded() const { return expanded_; }
    const NotchReturnAim &notchAim() const { return notchAim_; }
    const QString &reasonText() const { return reasonText_; }
    const std::optional<MainRoute> &pendingRoute() const { return pendingRoute_; }
    const std::optional<QString> &routeNote() const { return routeNote_; }
    // The ledger viewer's base URL, which the failure texts name.
    const QString &base() const { return base_; }
    // The last payload read, or the empty payload.
    NeedsPayload payload() const;

    // Starts a needs-you read.
    void refresh();
    // Takes a decision or lesson route and opens its row once a read allows; any other route
    // only clears the route note.
    void applyRoute(const MainRoute &route);
    // Opens or closes a row's detail; either way a reason being typed is abandoned.
    void toggleDetail(const QString &key);
    // Open a write flow for a decision (approve, retire) or a lesson's promotion; a record that
    // cannot be written now opens nothing.
    void approve(const QString &decisionId);
    void retire(const QString &decisionId);
    void promote(const QString &lessonId, const QString &to);
    void setReasonText(const QString &text);
    // Confirms the open flow with the reason and sends its write; a refusal stays in the flow.
    void confirm();
    void cancelFlow();
    // Sends a queued write and applies its outcome.
    void send(const OperatorWrite &write);
    // Sends a failed or unconfirmed write again under its request id.
    void retry(const QString &requestId);
    void dismiss(const QString &requestId);

signals:
    // Each is emitted after its value changed, and only then.
    void modelChanged();
    void writesChanged();
    void lastPayloadChanged();
    void expandedChanged();
    void notchAimChanged();
    void reasonTextChanged();
    void pendingRouteChanged();
    void routeNoteChanged();

private:
    template <typename T> void publish(T &field, T value, void (NeedsYouController::*changed)());
    void setWrites(OperatorWriteState next);
    void openRow(const QString &key);
    void finishRead(int read, const LedgerResult<NeedsPayload> &result);
    void resolvePendingRoute();
    static QCoro::Task<> read(std::shared_ptr<NeedsYouController> self, int read);
    static QCoro::Task<> lookUpReport(std::shared_ptr<NeedsYouController> self, QString lessonId,
                                      QString to);
    static QCoro::Task<> perform(std::shared_ptr<NeedsYouController> self, OperatorWrite write,
                                 int attempt);

    NeedsYouModel model_;
    OperatorWriteState writes_;
    std::optional<NeedsPayload> lastPayload_;
    std::optional<QString> expanded_;
    NotchReturnAim notchAim_;
    QString reasonText_;
    QString base_;
    LedgerViewerClient client_;
    OperatorWriteClient writeClient_;
    NotificationHub &hub_;
    LedgerTaskList reads_; // needs-you reads and report lookups
    LedgerTaskList sends_;
    std::optional<MainRoute> pendingRoute_;
    std::optional<QString> routeNote_;
};

} // namespace overbrow
