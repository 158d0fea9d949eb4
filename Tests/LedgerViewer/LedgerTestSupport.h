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
#include "Overbrow/LedgerViewer/LedgerViewerClient.h"
#include "Overbrow/LedgerViewer/LessonLifecycle.h"
#include "Overbrow/LedgerViewer/NeedsPayload.h"
#include "Overbrow/LedgerViewer/OperatorWrite.h"
#include "Overbrow/LedgerViewer/OperatorWriteClient.h"
#include "Overbrow/LedgerViewer/OperatorWriteState.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include "Support/StandInServer.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <coroutine>
#include <functional>
#include <optional>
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
// `results`, a JSON object of method names, gives the viewer those methods' results in place
// of its built-in ones.
class StandIn {
public:
    StandIn(const QString &role, QStringList arguments = {}, const QByteArray &results = {});
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    bool started() const { return server_ && server_->started(); }
    QString base() const; // http://127.0.0.1:<port>
    static QString token() { return QStringLiteral("secret-token"); }
    // The requests it received, oldest first.
    QList<tarnwick::JSONValue> log() const;

private:
    std::optional<testsupport::StandInServer> server_;
};

// Clients of a running stand-in under its token: the viewer's with the built-in transport
// (or `transport`), and the intent bridge's.
overbrow::LedgerViewerClient viewerClient(const StandIn &viewer,
                                          overbrow::LedgerViewerTransport transport = {});
overbrow::OperatorWriteClient writeClient(const StandIn &bridge);

// A viewer transport that sends every request to the stand-in at once but hands each answer
// back only once the test releases it, so that answers can be made to land in any order.
// Requests are numbered from 0 in the order they reach the transport; a client reads its token
// before it sends, so calls started together may reach it in either order.
class HeldAnswers : public QObject {
    Q_OBJECT
public:
    overbrow::LedgerViewerTransport transport();
    int asked() const { return asked_; }
    // Answers that came back from the stand-in (held or released).
    int arrived() const { return arrived_; }
    void release(int request);

signals:
    // Emitted after a request was sent, an answer arrived or one was released.
    void changed();

private:
    struct Release;
    static QCoro::Task<overbrow::LedgerTransportResult> hold(QPointer<HeldAnswers> self,
                                                             overbrow::LedgerViewerRequest request);

    int asked_ = 0;
    int arrived_ = 0;
    QSet<int> released_;
    QHash<int, std::coroutine_handle<>> waiting_;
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
