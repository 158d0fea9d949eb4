#include "SheetTestSupport.h"

#include "Overbrow/Work/Sample/WorkParagraph.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Support/TempHome.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

namespace overbrow {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WorkActionPhase. The names are indexed by the numeric kind and must follow the order of that
// enumeration.
void PrintTo(const WorkActionPhase &phase, std::ostream *out) {
    static const char *names[] = {"idle",   "pending", "done", "permissionNeeded",
                                  "failed", "unknown"};
    *out << names[int(phase.kind())];
    if (!phase.text().isEmpty())
        *out << "(\"" << phase.text().toStdString() << "\")";
}
} // namespace overbrow

namespace sheettest {

using namespace overbrow;

namespace {

// The parameters are taken by value because the coroutine's frame must own them while it is
// suspended; references could dangle once the caller has returned.
QCoro::Task<WorkWriteResult> awaitGate(std::shared_ptr<Gate> gate, WorkWriteResult result) {
    // Counted before the wait, so a test can see that the write has begun while the gate is still
    // closed.
    ++gate->started;
    // opened is a signal and is not remembered. Waiting on a gate that was opened earlier would
    // never end, so the flag is checked first.
    if (!gate->isOpen())
        co_await qCoro(gate.get(), &Gate::opened);
    co_return result;
}

QCoro::Task<> awaitRefresh(std::shared_ptr<Gate> gate) {
    ++gate->started;
    if (!gate->isOpen())
        co_await qCoro(gate.get(), &Gate::opened);
}

// The result is ready without a trip through the event loop. A null `starts` means nobody counts;
// otherwise the integer must outlive every call of the operation.
QCoro::Task<WorkWriteResult> immediately(WorkWriteResult result, int *starts) {
    if (starts != nullptr)
        ++*starts;
    co_return result;
}

} // namespace

WorkWriteOperation gatedWrite(std::shared_ptr<Gate> gate, WorkWriteResult result) {
    // The lambda is no coroutine itself: it passes copies to one. A suspended write therefore does
    // not depend on the lambda's captures staying alive, and the operation can be started more
    // than once.
    return [gate, result] { return awaitGate(gate, result); };
}

WorkWriteOperation immediateWrite(WorkWriteResult result, int *starts) {
    return [result, starts] { return immediately(result, starts); };
}

std::function<QCoro::Task<>()> gatedRefresh(std::shared_ptr<Gate> gate) {
    return [gate] { return awaitRefresh(gate); };
}

bool waitUntil(const std::function<bool()> &done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events, and one met in the last round still counts.
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Sleeps briefly so that waiting for another process or a timer does not keep a processor
        // busy.
        QThread::msleep(2);
    }
    return true;
}

void settle() {
    // Handling an event can post further ones, and deleting a widget can too, hence several
    // passes. The number is fixed: timers or processes that need real time call for waitUntil
    // instead.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        // processEvents does not deliver deferred deletions when no event loop is running above
        // it, so they are sent explicitly. Without this, replaced widgets would linger and still
        // be found by findChildren.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The texts come grouped by widget kind, not in screen order, so callers should look for a text
// and not rely on its position.
QStringList shownTexts(QWidget *root) {
    QStringList texts;
    for (auto *label : root->findChildren<WorkLabel *>()) {
        // isVisibleTo asks whether the label would show if `root` did, so the result does not
        // depend on the window being on screen.
        if (label->isVisibleTo(root) && !label->fullText().isEmpty())
            texts << label->fullText();
    }
    for (auto *label : root->findChildren<QLabel *>()) {
        // A WorkLabel found as a QLabel is skipped, since the loop before has already dealt with
        // it.
        if (qobject_cast<WorkLabel *>(label) == nullptr && label->isVisibleTo(root) &&
            !label->text().isEmpty())
            texts << label->text();
    }
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root) && !button->text().isEmpty())
            texts << button->text();
    }
    for (auto *paragraph : root->findChildren<WorkParagraph *>()) {
        if (paragraph->isVisibleTo(root))
            texts << paragraph->text();
    }
    for (auto *hint : root->findChildren<WorkSheetHint *>()) {
        if (hint->isVisibleTo(root))
            texts << hint->text();
    }
    return texts;
}

// The first match wins when several visible buttons share a title. Disabled buttons are returned
// too, so finding one does not mean that it can be pressed.
QWidget *findButton(QWidget *root, const QString &title) {
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(root))
            continue;
        if (button->text() == title || button->accessibleName() == title)
            return button;
    }
    return nullptr;
}

// Slots connected directly have run when this returns, but work they queue has not; callers settle
// or wait before looking at the dialog.
bool click(QWidget *root, const QString &title) {
    auto *button = qobject_cast<QAbstractButton *>(findButton(root, title));
    if (button == nullptr || !button->isEnabled())
        return false;
    button->click();
    return true;
}

// False means either disabled or not there at all. A test that needs to tell the two apart has to
// use findButton as well.
bool isEnabledButton(QWidget *root, const QString &title) {
    QWidget *button = findButton(root, title);
    return button != nullptr && button->isEnabled();
}

// Does nothing unless the environment variable names a folder. The name "newwork-form" then ends
// up as screenshots/sheets-newwork-form.png in it, replacing an earlier picture.
void saveShot(QWidget *widget, const QString &name) {
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + QStringLiteral("/sheets-") + name + QStringLiteral(".png"));
}

} // namespace sheettest

namespace sheettest {

using tarnwick::JSONValue;

// PATH is saved in the initializer list, before the body replaces it. log_ has to be set before
// setResponses, which writes it into the configuration.
StandInTool::StandInTool(const QString &responses) : savedPath_(qgetenv("PATH")) {
    const QString dir = QString::fromStdString(dir_.path().string());
    log_ = dir + QStringLiteral("/runs.jsonl");
    const QString config = dir + QStringLiteral("/tarnwick.json");
    setResponses(responses);
    const QString bin = testsupport::currentHome().qpath() + QStringLiteral("/.local/bin");
    QDir().mkpath(bin);
    const QString tool = bin + QStringLiteral("/tarnwick");
    QFile w(tool);
    w.open(QIODevice::WriteOnly | QIODevice::Truncate);
    w.write(QStringLiteral("#!/bin/sh\nTARNWICK_STANDIN_CONFIG='%1' exec '%2' '%3' \"$@\"\n")
                .arg(config, QStringLiteral(OVERBROW_PYTHON3),
                     QString::fromStdString(
                         (testsupport::sourceDir() / "Tests" / "StandIns" / "tarnwick_standin.py")
                             .string()))
                .toUtf8());
    w.close();
    // A newly written file is not executable, so the owner's execute right has to be added.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(dir + QStringLiteral("/empty"));
    qputenv("PATH", (dir + QStringLiteral("/empty")).toLocal8Bit());
}

void StandInTool::setResponses(const QString &responses) {
    QFile c(QString::fromStdString(dir_.path().string()) + QStringLiteral("/tarnwick.json"));
    c.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QString answers = responses;
    answers.replace(QStringLiteral("%RELEASE%"), releasePath());
    // The form of arg with two arguments fills both places in one pass, so a percent sign and
    // digit within the answers is left alone. The answers are inserted as raw JSON and must be a
    // valid value.
    c.write(QStringLiteral(R"({"version":"2.0.0","log":"%1","responses":%2})")
                .arg(log_, answers)
                .toUtf8());
}

StandInTool::~StandInTool() {
    // Lets go of any answer still waiting for the release file before the temporary folder is
    // removed with the members.
    release();
    qputenv("PATH", savedPath_);
}

QList<QStringList> StandInTool::runs() const {
    QList<QStringList> out;
    QFile f(log_);
    // No log yet means that the tool has not run, which counts as an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const auto parsed = JSONValue::parse(line.toStdString());
        if (!parsed || !parsed->arrayValue())
            continue;
        QStringList arguments;
        for (const JSONValue &item : *parsed->arrayValue())
            arguments << QString::fromStdString(*item.stringValue());
        if (arguments != QStringList{QStringLiteral("--version")})
            out << arguments;
    }
    return out;
}

QString StandInTool::releasePath() const {
    return QString::fromStdString(dir_.path().string()) + QStringLiteral("/release");
}

// Opening for writing creates the file; its existence is the whole signal, so nothing is written.
void StandInTool::release() const {
    QFile f(releasePath());
    f.open(QIODevice::WriteOnly);
}

overbrow::TarnwickViewerClient FakeService::client() {
    // The callback keeps `this`, so the service must outlive the client and stay where it is. In
    // return, changes to `replies` apply to the next request.
    return overbrow::TarnwickViewerClient([this](QNetworkRequest, QByteArray body)
                                              -> QCoro::Task<
                                                  std::expected<overbrow::TarnwickHTTPReply,
                                                                overbrow::TarnwickTransportError>> {
        ++calls;
        const auto call = JSONValue::parse(body.toStdString());
        const std::string method = *(*call)["method"]->stringValue();
        const auto it = replies.find(method);
        // A method missing from the table gets a refusal in the service's own format, still with
        // HTTP status 200, so the client sees a service error and not a transport error.
        const JSONValue reply = it != replies.end() ? it->second : failed("Unknown method.");
        co_return overbrow::TarnwickHTTPReply{200, QByteArray::fromStdString(reply.canonical())};
    });
}

JSONValue ok(JSONValue result) {
    return JSONValue::object({{"ok", true}, {"result", std::move(result)}});
}

JSONValue failed(const char *message) {
    return JSONValue::object({{"ok", false}, {"message", message}});
}

JSONValue record(const char *id, const char *title, const char *detail, const char *status) {
    return JSONValue::object(
        {{"id", id}, {"title", title}, {"detail", detail}, {"status", status}});
}

JSONValue participant(const char *id, const char *name, const char *type) {
    return JSONValue::object({{"actor", JSONValue::object({{"actorId", id}, {"actorType", type}})},
                              {"name", name},
                              {"role", "member"}});
}

JSONValue session(const char *id, const char *name, const char *harness, const char *state,
                  const char *startedAt, const char *expiresAt) {
    JSONValue s = JSONValue::object({{"id", id},
                                     {"workspaceId", "ws_1"},
                                     {"agentDisplayName", name},
                                     {"harness", harness},
                                     {"state", state}});
    // A time that was not given leaves its key out entirely instead of sending a null value.
    if (startedAt != nullptr)
        s.objectValue()->set("startedAt", startedAt);
    if (expiresAt != nullptr)
        s.objectValue()->set("expiresAt", expiresAt);
    return s;
}

// Replaces the replies of three methods as a whole. Calling it again sets up what the next refresh
// will see; it does not add to the earlier lists.
void serveWorkspace(FakeService &service, JSONValue tasks, JSONValue decisions,
                    JSONValue participants, JSONValue sessions) {
    const JSONValue workspace = JSONValue::object({{"id", "ws_1"}, {"name", "Desktop app"}});
    service.replies["list_workspaces"] = ok(JSONValue::array({workspace}));
    service.replies["get_workspace_context"] = ok(JSONValue::object({
        {"workspace", workspace},
        {"openTasks", std::move(tasks)},
        {"findings", JSONValue::array()},
        {"proposedDecisions", std::move(decisions)},
        {"acceptedDecisions", JSONValue::array()},
        {"artifacts", JSONValue::array()},
        {"needsYou", JSONValue::array()},
        {"needsAttention", JSONValue::array()},
        {"participants", std::move(participants)},
        {"provenanceSummary", JSONValue::array()},
        {"attentionCoverage", JSONValue::object({{"completeUnderRules", true}})},
        {"slices", JSONValue::object()},
    }));
    service.replies["list_agent_sessions"] = ok(JSONValue::object(
        {{"workspaceId", "ws_1"}, {"sessions", std::move(sessions)}, {"truncated", false}}));
}

} // namespace sheettest
