#pragma once

// Shared pieces of the awareness tests: a valid summary reply to change one value of, fakes
// of the controller's seams (a fetcher the test answers, a scheduler it fires, a held-request
// source it publishes, a decider that records), and the printers of this folder's records
// (every test file here includes this header, so each record prints the same way in all).

#include "../LedgerViewer/LedgerTestSupport.h"

#include "Overbrow/Awareness/AwarenessController.h"
#include "Overbrow/Awareness/AwarenessModel.h"
#include "Overbrow/Awareness/AwarenessSeams.h"
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Stores/MainRoute.h"

#include "Support/TempDir.h"

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QDateTime>
#include <QObject>

#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace awarenesstest {

using tarnwick::JSONValue;

// A summary reply that the reader accepts, with one row in each list.
JSONValue summaryReply();
// The value at the path of keys (and, for arrays, element numbers as text) set or removed.
void setAt(JSONValue &root, std::initializer_list<std::string> path, JSONValue value);
void eraseAt(JSONValue &root, std::initializer_list<std::string> path);

QDateTime at(const char *iso8601);
overbrow::AwarenessSummary parsedSummary(const JSONValue &reply = summaryReply());

// A summary whose counts and lists are all empty (the "Monitoring" state) at a time.
overbrow::AwarenessSummary quietSummary(const QDateTime &generatedAt);
overbrow::AwarenessHeldRequest held(const QString &id, const QString &tool = "Bash",
                                    std::optional<QString> command = QString("ls -la"));
QString uuid(int n); // "00000000-0000-0000-0000-00000000000n"-like, upper case

// Opened once; an awaiting coroutine resumes on `opened`.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return open_; }
    // Only the first opening is announced: a coroutine resumes once.
    void open() {
        if (open_)
            return;
        open_ = true;
        emit opened();
    }
signals:
    void opened();

private:
    bool open_ = false;
};

// Answers reads as the test says: with a preset answer at once, or later through `answer`.
class FakeFetcher : public overbrow::AwarenessFetching {
public:
    struct Call {
        std::optional<QString> cursor;
        std::stop_token stop;
    };
    std::vector<Call> calls;
    // Taken by the next read; without one the read waits for `answer`.
    std::optional<overbrow::LedgerResult<overbrow::AwarenessResult>> preset;
    bool throwOther = false;

    QCoro::Task<overbrow::AwarenessFetch> awarenessSummary(std::optional<QString> ifCursor,
                                                           std::stop_token stop) override;
    // Completes read `index` (0 first) with the result, even when it was stopped.
    void answer(std::size_t index, overbrow::LedgerResult<overbrow::AwarenessResult> result);

private:
    struct Waiting;
    std::vector<std::shared_ptr<Waiting>> waiting_;
};

class FakeScheduler : public overbrow::AwarenessScheduling {
public:
    struct Timer {
        double seconds = 0;
        bool repeating = false;
        std::function<void()> action;
        bool cancelled = false;
    };
    std::vector<std::shared_ptr<Timer>> timers;

    std::unique_ptr<overbrow::AwarenessCancellable> after(double seconds,
                                                          std::function<void()> action) override;
    std::unique_ptr<overbrow::AwarenessCancellable> every(double seconds,
                                                          std::function<void()> action) override;
    std::vector<std::shared_ptr<Timer>> live() const;
};

class FakeApprovals : public overbrow::AwarenessApprovalSource {
public:
    QList<overbrow::AwarenessHeldRequest> now;
    QList<overbrow::AwarenessHeldRequest> heldRequestsNow() const override { return now; }
    QMetaObject::Connection
    subscribe(QObject *context,
              std::function<void(const QList<overbrow::AwarenessHeldRequest> &)> handler) override;
    void publish(QList<overbrow::AwarenessHeldRequest> list);

private:
    std::vector<std::pair<QPointer<QObject>,
                          std::function<void(const QList<overbrow::AwarenessHeldRequest> &)>>>
        handlers_;
};

class FakeDecider : public overbrow::AwarenessDeciding {
public:
    std::vector<std::pair<QUuid, overbrow::HookApprovalDecision>> asked;
    overbrow::DecisionGate answer = overbrow::DecisionGate::applied();
    overbrow::DecisionGate decideGated(const QUuid &id,
                                       const overbrow::HookApprovalDecision &decision) override {
        asked.emplace_back(id, decision);
        return answer;
    }
};

// A controller over the fakes, with its own defaults file, hub and clock.
struct ControllerRig {
    testsupport::TempDir dir;
    overbrow::UserDefaults defaults{QString::fromStdString((dir / "defaults.json").string())};
    overbrow::NotificationHub hub;
    std::shared_ptr<FakeFetcher> fetcher = std::make_shared<FakeFetcher>();
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<FakeApprovals> approvals = std::make_shared<FakeApprovals>();
    QDateTime clock = at("2026-01-06T12:00:00Z");
    int publications = 0;

    // `minutes` is stored before the controller is built; none leaves the key absent.
    std::unique_ptr<overbrow::AwarenessController> make(std::optional<qint64> minutes = 0,
                                                        bool withApprovals = true);
};

} // namespace awarenesstest

namespace overbrow {

void PrintTo(const AwarenessHeadline &value, std::ostream *os);
void PrintTo(const AwarenessRow &value, std::ostream *os);
void PrintTo(const AwarenessHeldRequest &value, std::ostream *os);
void PrintTo(const AwarenessBlockedNotice &value, std::ostream *os);
void PrintTo(const AwarenessResolvedRow &value, std::ostream *os);
void PrintTo(const AwarenessModel::Phase &value, std::ostream *os);
void PrintTo(const AwarenessDestination &value, std::ostream *os);
void PrintTo(const MainRoute &value, std::ostream *os);
void PrintTo(const AwarenessRecordArm &value, std::ostream *os);

} // namespace overbrow
