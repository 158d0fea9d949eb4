#pragma once

// Shared pieces of the Work dialog tests: operations whose end a test decides, waits on the
// event loop, screenshots and a look at what a dialog shows.

#include "Overbrow/Work/Sheets/WorkFailure.h"

#include "Overbrow/Workspace/TarnwickViewerClient.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

class QWidget;

namespace overbrow {
class WorkActionPhase;
// How the tests print a phase when an expectation fails.
void PrintTo(const WorkActionPhase &phase, std::ostream *out);
} // namespace overbrow

namespace sheettest {

// An operation that stays suspended until the test opens the gate.
class Gate : public QObject {
    Q_OBJECT
public:
    bool isOpen() const { return open_; }
    void open() {
        open_ = true;
        emit opened();
    }
    int started = 0;

signals:
    void opened();

private:
    bool open_ = false;
};

// A write that counts its starts and ends with `result` once the gate opens.
overbrow::WorkWriteOperation gatedWrite(std::shared_ptr<Gate> gate,
                                        overbrow::WorkWriteResult result);
// A write that ends at once with `result`.
overbrow::WorkWriteOperation immediateWrite(overbrow::WorkWriteResult result,
                                            int *starts = nullptr);
// A refresh that ends once the gate opens.
std::function<QCoro::Task<>()> gatedRefresh(std::shared_ptr<Gate> gate);

// Runs the event loop until `done` holds; false when `limitMs` passed first (a guard against a
// test that would otherwise hang, not a measure of speed).
bool waitUntil(const std::function<bool()> &done, int limitMs = 20000);
// Lets queued calls and deferred deletions run.
void settle();

// Every text shown under `root` that a user can see: labels, buttons, editors, fields.
QStringList shownTexts(QWidget *root);
// The visible button under `root` whose text (or accessible name) is `title`.
QWidget *findButton(QWidget *root, const QString &title);
// Clicks the visible, enabled button with that title; false when there is none.
bool click(QWidget *root, const QString &title);
bool isEnabledButton(QWidget *root, const QString &title);

// Saves a picture of the widget into the build folder's screenshots.
void saveShot(QWidget *widget, const QString &name);

// The stand-in `tarnwick` installed as the test home's ~/.local/bin/tarnwick, with PATH on an
// empty folder for the object's life, so that no other tool can be found. `responses` is the
// stand-in's JSON object of answers by verb; "%RELEASE%" in it stands for `releasePath()`.
class StandInTool {
public:
    explicit StandInTool(const QString &responses = QStringLiteral("{}"));
    ~StandInTool();
    // Answers from now on.
    void setResponses(const QString &responses);
    // The argument lists of the runs other than version queries, in order.
    QList<QStringList> runs() const;
    // The file whose existence lets a "hangUntil" answer go.
    QString releasePath() const;
    void release() const;

private:
    testsupport::TempDir dir_;
    QByteArray savedPath_;
    QString log_;
};

// The workspace service as a table of replies by method; tests change the table between
// refreshes.
struct FakeService {
    std::map<std::string, tarnwick::JSONValue> replies;
    int calls = 0;
    overbrow::TarnwickViewerClient client();
};

tarnwick::JSONValue ok(tarnwick::JSONValue result);
tarnwick::JSONValue failed(const char *message);
tarnwick::JSONValue record(const char *id, const char *title, const char *detail = "",
                           const char *status = "open");
tarnwick::JSONValue participant(const char *id, const char *name, const char *type);
tarnwick::JSONValue session(const char *id, const char *name, const char *harness,
                            const char *state, const char *startedAt = nullptr,
                            const char *expiresAt = nullptr);
// A workspace "ws_1" named "Desktop app" with these lists.
void serveWorkspace(FakeService &service, tarnwick::JSONValue tasks, tarnwick::JSONValue decisions,
                    tarnwick::JSONValue participants = tarnwick::JSONValue::array(),
                    tarnwick::JSONValue sessions = tarnwick::JSONValue::array());

} // namespace sheettest
