#pragma once

// Shared pieces of the ledger viewer tests: the stand-in companion tool (its ledger viewer or
// its intent bridge) on an ephemeral loopback port, a little JSON at hand, a way to await a
// task, and the printers of this folder's records (every test file here includes this
// header, so each record prints the same way in all of them).

#include "Overbrow/LedgerViewer/BridgeInvestigationStore.h"
#include "Overbrow/LedgerViewer/DesktopBridge.h"
#include "Overbrow/LedgerViewer/DesktopBridgeClient.h"
#include "Overbrow/LedgerViewer/LedgerNetwork.h"
#include "Overbrow/LedgerViewer/LedgerRecords.h"
#include "Overbrow/LedgerViewer/LessonLifecycle.h"
#include "Overbrow/LedgerViewer/NeedsPayload.h"
#include "Overbrow/LedgerViewer/OperatorWrite.h"
#include "Overbrow/LedgerViewer/OperatorWriteState.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QCoroTask>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <ostream>

namespace ledgertest {

// A JSON value from its text; the test fails on a text that does not parse.
tarnwick::JSONValue json(std::string_view text);

template <typename T> T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

// Runs the event loop until `done` holds or `limit` passed; whether it holds.
bool waitUntil(const std::function<bool()> &done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

// The stand-in companion tool on an ephemeral loopback port; `role` is "viewer" or "bridge".
class StandIn {
public:
    StandIn(const QString &role, QStringList arguments = {});
    ~StandIn();
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    bool started() const { return port_ > 0; }
    QString base() const; // http://127.0.0.1:<port>
    static QString token() { return QStringLiteral("secret-token"); }
    // The requests it received, oldest first.
    QList<tarnwick::JSONValue> log() const;

private:
    QProcess process_;
    QString logPath_;
    int port_ = 0;
};

} // namespace ledgertest

namespace overbrow {

void PrintTo(const LedgerInvestigation &value, std::ostream *os);
void PrintTo(const NeedsDecision &value, std::ostream *os);
void PrintTo(const NeedsLesson &value, std::ostream *os);
void PrintTo(const ReviewFlag &value, std::ostream *os);
void PrintTo(const ReviewPacket &value, std::ostream *os);
void PrintTo(const LedgerHTTPResponse &value, std::ostream *os);
void PrintTo(const OperatorWriteKind &value, std::ostream *os);
void PrintTo(const OperatorWrite &value, std::ostream *os);
void PrintTo(const OperatorWriteFail &value, std::ostream *os);
void PrintTo(const OperatorWriteOutcome &value, std::ostream *os);
void PrintTo(const OperatorWriteStatus &value, std::ostream *os);
void PrintTo(const OperatorRefusal &value, std::ostream *os);
void PrintTo(const OperatorFinishEffect &value, std::ostream *os);
void PrintTo(const LessonReport &value, std::ostream *os);
void PrintTo(const LedgerFailureCopy &value, std::ostream *os);
void PrintTo(const DesktopBridgeError &value, std::ostream *os);
void PrintTo(const BridgeState &value, std::ostream *os);
void PrintTo(const PendingObservation &value, std::ostream *os);

} // namespace overbrow
