/*
 * Drives the work window over a fake workspace service and checks what a reader, a keyboard user
 * and a screen reader get from it. A test fills the service's replies, a refresh pulls them
 * through the store, and settle lets the window rebuild before anything is read. Widgets are
 * looked up by object name, property or visible text, since a rebuild may replace them. The last
 * tests change replies step by step and compare the window updated in place with one built afresh
 * over the same store and state.
 */
#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/WorkAlertWatch.h"
#include "Overbrow/Work/WorkAttentionRow.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkRecordCard.h"
#include "Overbrow/Work/WorkSubjectScroll.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"
#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

using namespace overbrow;
using tarnwick::JSONValue;

namespace {

// Holds back the service's replies while it is shut.
class Gate : public QObject {
    Q_OBJECT
public:
    bool shut = false;
    // The flag is cleared before the signal goes out, so calls that start while the held ones
    // resume pass straight through instead of waiting for a signal that has already been sent.
    void open() {
        shut = false;
        emit opened();
    }

signals:
    void opened();
};

// Answers the workspace service's calls from canned envelopes, by method.
struct FakeService {
    // Keyed by the method name in the request. Tests edit these envelopes in place between
    // refreshes, so the next call sees the change without any new client.
    std::map<std::string, JSONValue> replies;
    // Goes out with all replies, also with envelopes whose "ok" is false: the tests report failure
    // in the body and not by HTTP status.
    int status = 200;
    int calls = 0;
    std::map<std::string, int> callsOf;
    // Shared ownership lets a call that is still waiting keep the gate alive by itself.
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    // The returned function keeps a pointer to this service, so the service must outlive the
    // clients made from it. The store's client and the messages client of a window use the same
    // service, and the counters cover both.
    TarnwickViewerClient::Transport transport() {
        return [this](QNetworkRequest, QByteArray body)
                   -> QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>> {
            // Counted before the gate, so a call that is held back already shows in the totals.
            ++calls;
            const auto call = JSONValue::parse(body.toStdString());
            const std::string method = *(*call)["method"]->stringValue();
            ++callsOf[method];
            if (gate->shut) {
                // The copy lives in the suspended coroutine, so the object whose signal it awaits
                // cannot go away under it.
                const std::shared_ptr<Gate> held = gate;
                co_await qCoro(held.get(), &Gate::opened);
            }
            // The reply is looked up after the wait, so a held call gets what the table says when
            // the gate opens and not what it said when the call was made.
            const auto it = replies.find(method);
            // A method without a canned reply gets a proper error envelope, so a test that forgets
            // one sees a service error and not a failed transport.
            const JSONValue reply =
                it != replies.end()
                    ? it->second
                    : JSONValue::object({{"ok", false}, {"message", "Unknown method."}});
            co_return TarnwickHTTPReply{status, QByteArray::fromStdString(reply.canonical())};
        };
    }
};

// Wraps a result in the envelope of a successful call; tests that later edit a reply therefore
// reach through "result" first.
JSONValue ok(JSONValue result) {
    return JSONValue::object({{"ok", true}, {"result", std::move(result)}});
}

JSONValue record(const char *id, const char *title, const char *detail = "",
                 const char *path = nullptr) {
    // Without a path the field is left out altogether, not set to an empty text. That decides
    // whether a card can offer to open a file.
    JSONValue r = JSONValue::object({{"id", id}, {"title", title}, {"detail", detail}});
    if (path != nullptr)
        r.objectValue()->set("uriOrPath", path);
    return r;
}

// Kind and status are the same for all entries made here, so rows differ only by id, summary and
// reason.
JSONValue attention(const char *id, const char *summary, const char *reason) {
    return JSONValue::object(
        {{"id", id}, {"kind", "k"}, {"summary", summary}, {"status", "open"}, {"reason", reason}});
}

const JSONValue workspace = JSONValue::object({{"id", "ws_1"}, {"name", "Desktop app"}});

// Fills in a complete workspace whose ids refer to one another. "dec_1" is a proposed decision, a
// needs-you entry and the reference of the second message; "task_2" is a task and a needs-you
// entry; "gone_1" matches no record, so its row has nothing to open. The markup in the goal's
// title and in the first message is there to prove that such text is shown literally.
void serveLoaded(FakeService &service) {
    service.replies["list_workspaces"] = ok(JSONValue::array({workspace}));
    service.replies["get_workspace_context"] = ok(JSONValue::object({
        {"workspace", workspace},
        {"goal",
         record("goal_1", "Ship the <b>desktop</b> companion", "Before the spring release.")},
        {"openTasks",
         JSONValue::array(
             {JSONValue::object({{"id", "task_1"},
                                 {"title", "Reconnect agent sessions"},
                                 {"status", "in_progress"},
                                 {"detail", "Sessions drop after sleep. Reconnect them on wake."}}),
              JSONValue::object(
                  {{"id", "task_2"}, {"title", "Login timeout"}, {"status", "blocked"}})})},
        {"findings",
         JSONValue::array({record("finding_1", "Sleep closes the socket",
                                  "The socket closes when the laptop sleeps.", "/tmp/notes.txt")})},
        {"proposedDecisions", JSONValue::array({record("dec_1", "Retry with backoff",
                                                       "Retry five times. Then give up.")})},
        {"acceptedDecisions", JSONValue::array({record("dec_2", "Use the loopback service")})},
        {"artifacts", JSONValue::array({record("art_1", "Design notes", "", "~/design.md")})},
        {"needsYou",
         JSONValue::array(
             {attention("dec_1", "Choose the retry policy", "proposed_decision_actionable"),
              attention("task_2", "Login timeout is blocked", "assigned_blocked_task"),
              attention("gone_1", "An old question", "stale_decision_found")})},
        {"needsAttention", JSONValue::array()},
        {"participants",
         JSONValue::array(
             {JSONValue::object(
                  {{"actor", JSONValue::object({{"actorId", "a1"}, {"actorType", "human"}})},
                   {"name", "Ada"},
                   {"role", "owner"}}),
              JSONValue::object(
                  {{"actor", JSONValue::object({{"actorId", "a2"}, {"actorType", "agent"}})},
                   {"name", "Codex"},
                   {"role", "agent"}})})},
        {"provenanceSummary", JSONValue::array()},
        {"attentionCoverage", JSONValue::object({{"completeUnderRules", true}})},
        {"slices", JSONValue::object({{"tasks", JSONValue::object({{"truncated", false}})}})},
    }));
    service.replies["list_agent_sessions"] = ok(JSONValue::object(
        {{"workspaceId", "ws_1"},
         {"sessions",
          JSONValue::array({JSONValue::object({{"id", "s1"},
                                               {"workspaceId", "ws_1"},
                                               {"agentDisplayName", "Codex"},
                                               {"harness", "codex"},
                                               {"state", "exited"},
                                               {"taskTitle", "Reconnect agent sessions"},
                                               {"startedAt", "2026-01-01T10:00:00Z"}})})},
         {"truncated", false}}));
    // Two messages are sent but the total says three and older ones exist, which is what makes the
    // window write "Showing the latest 2 of 3 messages."
    service.replies["list_messages"] = ok(JSONValue::object(
        {{"workspaceId", "ws_1"},
         {"items",
          JSONValue::array(
              {JSONValue::object(
                   {{"id", "m1"},
                    {"workspaceId", "ws_1"},
                    {"createdAt", "2026-01-01T10:01:00Z"},
                    {"author", JSONValue::object(
                                   {{"actorId", "a1"}, {"actorType", "human"}, {"name", "Ada"}})},
                    {"text", "Can we <i>retry</i> on wake?"}}),
               JSONValue::object(
                   {{"id", "m2"},
                    {"workspaceId", "ws_1"},
                    {"createdAt", "2026-01-01T10:02:00Z"},
                    {"author", JSONValue::object(
                                   {{"actorId", "a2"}, {"actorType", "agent"}, {"name", "Codex"}})},
                    {"text", "Yes. I proposed a backoff."},
                    {"references", JSONValue::array({JSONValue::object(
                                       {{"kind", "proposed_decision"}, {"id", "dec_1"}})})}})})},
         {"total", 3},
         {"olderExist", true}}));
}

// Every text the window shows, in the order of the widget tree.
QStringList shownTexts(QWidget *root) {
    QStringList texts;
    // Labels come first, then buttons, then message bodies. Comparing two positions in the result
    // therefore says something about the order on screen only when both texts come from the same
    // kind of widget.
    for (auto *label : root->findChildren<WorkLabel *>()) {
        // Visibility is asked relative to the root, so pages and columns hidden inside the window
        // are left out while the state of the window itself does not matter.
        if (label->isVisibleTo(root))
            texts << label->fullText();
    }
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(root))
            texts << button->text();
    }
    // Message bodies are read-only text views, not labels.
    for (auto *body : root->findChildren<QTextEdit *>()) {
        if (body->isVisibleTo(root))
            texts << body->toPlainText();
    }
    return texts;
}

void saveShot(QWidget *widget, const QString &name) {
    // Pictures are written only when this variable is set; otherwise the function returns at once
    // and the tests lose nothing, since none of them reads a picture back.
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + QStringLiteral("/work-window-") + name + QStringLiteral(".png"));
}

// The members are declared in the order of their dependence: the window refers to the store and
// the UI state, and the store's client calls the service. They are destroyed in reverse, window
// first and service last, so this order must be kept.
class WorkWindowTest : public ::testing::Test {
protected:
    void build(bool refresh, bool sample = false) {
        store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                      UserDefaults::standard());
        ui = std::make_unique<WorkUI>(sample);
        view = std::make_unique<WorkWindowView>(
            *store, *ui, [] {}, [] {}, WorkMessagesClient(service.transport()));
        // The refresh finishes before the window is first shown, so a test never sees a
        // half-loaded state by chance. With `refresh` false nothing has been asked of the store
        // and the window shows how it looks before the first load.
        if (refresh)
            QCoro::waitFor(store->refresh());
        view->resize(1180, 780);
        view->show();
        settle();
    }
    // The live window, refreshed, with `input` as the agents on this computer; presses that
    // open agent settings count in `agentSettings`.
    void buildWithAgents(WorkAgentsInput input, std::optional<WorkRoute> route = std::nullopt) {
        store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                      UserDefaults::standard());
        ui = std::make_unique<WorkUI>(false);
        view = std::make_unique<WorkWindowView>(
            *store, *ui, [] {}, [this] { ++agentSettings; },
            WorkMessagesClient(service.transport()));
        // The input is copied into the function, so the window gets the same agents however often
        // it asks.
        view->setAgents([input] { return input; });
        QCoro::waitFor(store->refresh());
        // The route is set after the refresh, when the workspace it refers to has been loaded.
        if (route)
            ui->setRoute(*route);
        view->resize(1180, 780);
        view->show();
        settle();
    }
    // The first rounds deliver events that are already posted, rebuildNow then brings the window
    // up to date without waiting for its own schedule, and the last round handles what the rebuild
    // posted. This does not wait for a reply that comes later, so tests of the conversation use
    // waitForText or waitForBody as well.
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        view->rebuildNow();
        QCoreApplication::processEvents();
    }
    QStringList texts() { return shownTexts(view.get()); }
    // Waits until the window shows `text` where the user reads it.
    bool waitForText(const QString &text) {
        // The texts are collected anew at each attempt, because a rebuild in between may replace
        // the widgets. The wait gives up after 2000 ms.
        return QTest::qWaitFor([&] { return texts().contains(text); }, 2000);
    }
    // The shown message body that reads `text`, if any.
    QTextEdit *messageBody(const QString &text) const {
        // The whole text must match, so a message that was reworded no longer counts as the old
        // one. Message bodies that exist but are hidden are passed over.
        for (auto *b : view->findChildren<QTextEdit *>()) {
            if (b->isVisibleTo(view.get()) && b->toPlainText() == text)
                return b;
        }
        return nullptr;
    }
    bool waitForBody(const QString &text) {
        return QTest::qWaitFor([&] { return messageBody(text) != nullptr; }, 2000);
    }

    FakeService service;
    std::unique_ptr<TarnwickViewerStore> store;
    std::unique_ptr<WorkUI> ui;
    std::unique_ptr<WorkWindowView> view;
    // Counts presses that ask for the agent settings. It moves only in windows made by
    // buildWithAgents, as build passes an empty callback.
    int agentSettings = 0;
};

TEST_F(WorkWindowTest, LoadingShowsConnecting) {
    serveLoaded(service);
    // The replies are ready but no refresh is made, so what shows is the state before any load and
    // not an empty workspace.
    build(false);
    EXPECT_TRUE(texts().contains("Connecting to Tarnwick…"));
    EXPECT_TRUE(texts().contains("Your work will appear here."));
    saveShot(view.get(), "loading");
}

// The service answers but refuses. Its message must reach the reader on a line of its own below
// the assurance that the work is saved, together with a way to try again.
TEST_F(WorkWindowTest, ErrorShowsUnreachable) {
    service.replies["list_workspaces"] =
        JSONValue::object({{"ok", false}, {"message", "The workspace service is restarting."}});
    build(true);
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("Tarnwick isn’t reachable"));
    EXPECT_TRUE(shown.contains("Your work is saved. We’ll show it when the connection returns.\n"
                               "The workspace service is restarting."));
    EXPECT_TRUE(shown.contains("Try again"));
    saveShot(view.get(), "error");
}

// The wording of the message alone tells this apart from other failures; the envelope has the same
// shape as in the test above.
TEST_F(WorkWindowTest, DailyLimitErrorNamesTheLimit) {
    service.replies["list_workspaces"] = JSONValue::object(
        {{"ok", false},
         {"message", "Cloud alpha daily read usage limit reached; resets at 00:00 UTC."}});
    build(true);
    EXPECT_TRUE(texts().contains("Daily limit reached"));
}

TEST_F(WorkWindowTest, EmptyShowsNoWorkspace) {
    service.replies["list_workspaces"] = ok(JSONValue::array());
    build(true);
    // An empty workspace list that loaded without error counts as no work, not as connecting or
    // unreachable.
    EXPECT_EQ(ui->board(*store).phase, WorkPhase::noWork());
    // With no open work the all-work list shows at once.
    EXPECT_TRUE(texts().contains("All work"));
    EXPECT_TRUE(texts().contains("No workspace yet"));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("Needs you"));
    EXPECT_TRUE(shown.contains("No workspace yet"));
    // Having no workspace takes precedence over having an empty list: "Nothing needs you" would
    // claim knowledge about a workspace that does not exist.
    EXPECT_FALSE(shown.contains("Nothing needs you"));
    EXPECT_FALSE(shown.contains("＋  New task")) << "no footer without a workspace";
    saveShot(view.get(), "empty");
}

TEST_F(WorkWindowTest, LoadedNeedsYouListsTheQuestionsInOrder) {
    serveLoaded(service);
    build(true);
    // Untouched, with open work: the invitation to choose.
    EXPECT_TRUE(texts().contains("Choose a piece of work"));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    // These rows are in the order of the service's list, which the checks below compare by
    // accessible name.
    const auto rows = view->findChildren<WorkAttentionRow *>();
    ASSERT_EQ(rows.size(), 3);
    QStringList order;
    for (auto *row : rows)
        order << row->accessibleName();
    EXPECT_EQ(order, (QStringList{"Choose the retry policy", "Login timeout is blocked",
                                  "An old question"}));
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("A proposed decision is waiting for you."));
    EXPECT_TRUE(shown.contains("A task assigned to you is blocked."));
    EXPECT_TRUE(shown.contains("stale decision found"));
    // The action follows from what the entry points to: the decision is to be reviewed and the
    // task is to be opened. The third id belongs to no record in the context, so its row explains
    // itself and is disabled.
    EXPECT_TRUE(shown.contains("Review the question  →"));
    EXPECT_TRUE(shown.contains("Open the task  →"));
    EXPECT_TRUE(shown.contains("Not part of this view, so it can’t be opened here."));
    EXPECT_FALSE(rows[2]->isEnabled());
    // The badge counts the complete list.
    bool badge = false;
    // Three entries under complete coverage give "3". The loop accepts any visible badge with that
    // text, so it does not depend on where the badge sits.
    for (auto *label : view->findChildren<WorkLabel *>(QStringLiteral("workBadge")))
        badge = badge || (label->isVisibleTo(view.get()) && label->text() == "3");
    EXPECT_TRUE(badge);
    saveShot(view.get(), "loaded-needs-you");

    // Pressing the task row opens its thread with the task as subject.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    settle();
    // Both values have to move: the route decides the page, and the subject decides which record
    // is highlighted and which one a dialog is about.
    EXPECT_EQ(ui->route(), WorkRoute::thread("task_2"));
    EXPECT_EQ(ui->subjectID(), QStringLiteral("task_2"));
}

TEST_F(WorkWindowTest, LoadedOverviewShowsTheWorkspace) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::allWork());
    settle();
    // Messages come by a call of their own after the context, so the page may be up before they
    // are. Waiting for the first message makes the texts below complete.
    ASSERT_TRUE(waitForText("Can we <i>retry</i> on wake?"));
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("Desktop app"));
    EXPECT_TRUE(shown.contains("Ship the <b>desktop</b> companion")) << "markup is shown as text";
    EXPECT_TRUE(shown.contains("◇  Decision · Proposed"));
    EXPECT_TRUE(shown.contains("◇  Decision · Accepted"));
    EXPECT_TRUE(shown.contains("Ada · owner"));
    EXPECT_TRUE(shown.contains("Showing the latest 2 of 3 messages."));
    // This comes from the second message's reference to "dec_1": the kind "proposed_decision" is
    // turned into words.
    EXPECT_TRUE(shown.contains("↗  Proposed Decision"));
    EXPECT_TRUE(shown.contains("No sources recorded.") == false);
    // Hidden labels are checked too, because a label with automatic format would interpret markup
    // as soon as it was shown.
    for (auto *label : view->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    saveShot(view.get(), "loaded-overview");
}

TEST_F(WorkWindowTest, LoadedThreadShowsDetailsFromWidth940) {
    serveLoaded(service);
    build(true);
    // The subject is set before the route, and opening the thread must keep it: the decision, not
    // the task, is the highlighted record below.
    ui->setSubjectID(QStringLiteral("dec_1"));
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    ASSERT_TRUE(waitForText("Yes. I proposed a backoff."));
    EXPECT_TRUE(view->showsDetails());
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("Reconnect agent sessions"));
    EXPECT_TRUE(shown.contains("Desktop app  /  In Progress"));
    EXPECT_TRUE(shown.contains("Task · In Progress"));
    EXPECT_TRUE(shown.contains("Work details"));
    // The numbers follow from the canned context: one finding, one proposed and one accepted
    // decision making two, and one artifact as the source.
    EXPECT_TRUE(shown.contains("1 finding"));
    EXPECT_TRUE(shown.contains("2 decisions"));
    EXPECT_TRUE(shown.contains("1 proposed"));
    EXPECT_TRUE(shown.contains("1 source"));
    // The footer is accepted with or without the time of the last update, as the time depends on
    // when the test runs.
    EXPECT_TRUE(shown.contains("Sending messages isn’t available in this app yet.  ") ||
                std::any_of(shown.begin(), shown.end(), [](const QString &t) {
                    return t.startsWith(
                        "Sending messages isn’t available in this app yet.  Updated ");
                }));
    // The highlighted decision is the subject and opens its detail.
    bool expanded = false;
    for (auto *card : view->findChildren<WorkRecordCard *>()) {
        // The card is found by the record id it carries and not by its title, which other places
        // in the window may also show.
        if (card->property("workIdentity").toString() == "dec_1")
            expanded = card->isExpanded() && card->isHighlighted();
    }
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(shown.contains("Retry five times. Then give up."));
    saveShot(view.get(), "loaded-thread");
    for (auto *scroll : view->findChildren<WorkSubjectScroll *>()) {
        // Moves the visible page to its end so that the second picture shows the conversation
        // instead of the top of the thread.
        if (scroll->isVisibleTo(view.get()))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
    saveShot(view.get(), "loaded-thread-conversation");

    // The details column needs a width of at least 940: at 939 it goes away and at 940 it returns.
    // The two sizes are one apart so that a shift of the limit in either direction fails.
    view->resize(939, 780);
    settle();
    EXPECT_FALSE(view->showsDetails());
    EXPECT_FALSE(texts().contains("Work details"));
    view->resize(940, 780);
    settle();
    EXPECT_TRUE(texts().contains("Work details"));
}

TEST_F(WorkWindowTest, UnknownThreadShowsTheBlank) {
    serveLoaded(service);
    build(true);
    // No task has this id. The window must then offer the choice of work again and must not open a
    // details column about nothing.
    ui->setRoute(WorkRoute::thread("nope"));
    settle();
    EXPECT_TRUE(texts().contains("Choose a piece of work"));
    EXPECT_FALSE(view->showsDetails());
}

TEST_F(WorkWindowTest, DarkAppearance) {
    serveLoaded(service);
    // The palette belongs to the application and not to the window, so it is put back at the end;
    // later tests in the same process would otherwise start in the dark.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x1C, 0x1A, 0x18));
    dark.setColor(QPalette::WindowText, QColor(0xEF, 0xED, 0xEC));
    dark.setColor(QPalette::Base, QColor(0x27, 0x24, 0x21));
    dark.setColor(QPalette::Text, QColor(0xEF, 0xED, 0xEC));
    QApplication::setPalette(dark);
    // The window is built after the palette has changed, so this covers starting in the dark.
    // Changing the colours of a window already shown has a test of its own.
    build(true);
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    ASSERT_TRUE(waitForText("Yes. I proposed a backoff."));
    EXPECT_TRUE(WorkColor::isDarkAppearance());
    const QImage shot = view->grab().toImage();
    // The sidebar is drawn in the dark sidebar colour.
    EXPECT_EQ(shot.pixelColor(100, 400).rgb() & 0xFFFFFF, 0x151412u);
    saveShot(view.get(), "loaded-thread-dark");
    QApplication::setPalette(saved);
}

TEST_F(WorkWindowTest, LightSurfacesUseTheWorkColours) {
    serveLoaded(service);
    build(true);
    // Three points at fixed places stand for the sidebar, the divider and the page. The sidebar is
    // 215 wide, so the column of pixels at x = 215 is the divider itself; changing that width
    // means moving these points.
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 400).rgb() & 0xFFFFFF, 0xF0ECE5u);
    EXPECT_EQ(shot.pixelColor(215, 400).rgb() & 0xFFFFFF, 0xE8E1D7u) << "divider after 215";
    EXPECT_EQ(shot.pixelColor(600, 300).rgb() & 0xFFFFFF, 0xFDFBF7u);
}

TEST_F(WorkWindowTest, SampleThreadAndReadyToast) {
    // No refresh is made: the sample fills the window without the service.
    build(false, true);
    // The sample opens in a thread, which counts as a choice already made, so the invitation to
    // choose is not shown.
    EXPECT_FALSE(view->isUntouched());
    auto shown = texts();
    EXPECT_TRUE(shown.contains("PINNED"));
    EXPECT_FALSE(shown.contains("OPEN WORK"));
    EXPECT_TRUE(shown.contains("◉  Sample workspace"));
    EXPECT_TRUE(shown.contains("tarnwick-desktop  /  Research"));
    EXPECT_FALSE(shown.contains("Open in editor ↗"));
    QStringList navs;
    for (auto *row : view->findChildren<WorkFrame *>(QStringLiteral("workNav"))) {
        if (row->isVisibleTo(view.get()))
            navs << row->property("workTitle").toString();
    }
    // The two fixed routes come first, then the three pinned items and then the one item that is
    // not pinned.
    EXPECT_EQ(navs,
              (QStringList{"Needs you", "All work", "Restore agent sessions",
                           "Login session timeout", "Onboarding refresh", "Release checklist"}));
    // The handoff moves the same thread from research to implementation: the title changes, the
    // editor button appears and the ready toast shows.
    ui->setSampleHandoff(true);
    settle();
    shown = texts();
    EXPECT_TRUE(shown.contains("tarnwick-desktop  /  Implementation"));
    EXPECT_TRUE(shown.contains("Open in editor ↗"));
    EXPECT_TRUE(shown.contains("Ready when you are"));
    saveShot(view.get(), "sample-thread");
    // A notice replaces the ready toast while it lasts.
    ui->setNotice(QStringLiteral("Sample data: your message was not sent."));
    settle();
    EXPECT_TRUE(texts().contains("Sample data: your message was not sent."));
    EXPECT_FALSE(texts().contains("Ready when you are"));
    // Removing the notice brings the toast back, so the notice only covered it and did not use it
    // up.
    ui->setNotice(std::nullopt);
    settle();
    EXPECT_TRUE(texts().contains("Ready when you are"));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    // The handoff is still set here. The toast belongs to the thread and goes away with it.
    EXPECT_FALSE(texts().contains("Ready when you are"));
    EXPECT_TRUE(texts().contains("Review the question  →"));
}

TEST_F(WorkWindowTest, PresentsDialogsAboutTheSubject) {
    serveLoaded(service);
    // One entry for each time the window asks for a dialog, with the subject it passed along.
    std::vector<std::pair<WorkSheet, std::optional<QString>>> asked;
    // The window takes over the widget and may delete it, and a guarded pointer turns null then
    // instead of dangling.
    QPointer<QWidget> shown;
    store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                  UserDefaults::standard());
    ui = std::make_unique<WorkUI>(false);
    WorkWindowServices services;
    // The window is given this function in place of real dialogs, so the test sees which kind and
    // which subject are asked for. That needs a services argument, which build does not pass, so
    // the window is made by hand here.
    services.makeSheet = [&](WorkSheet sheet, std::optional<QString> subject) -> QWidget * {
        asked.emplace_back(sheet, subject);
        shown = new QWidget;
        return shown;
    };
    view = std::make_unique<WorkWindowView>(
        *store, *ui, [] {}, [] {}, WorkMessagesClient(service.transport()), services);
    QCoro::waitFor(store->refresh());
    view->resize(1180, 780);
    view->show();
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    ui->setSheet(WorkSheet::addContext);
    // The dialog is asked for during setSheet itself, with no round of the event loop in between.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, QStringLiteral("task_1")) << "the open thread is the subject";
    ASSERT_TRUE(shown);
    // Closes the window that surrounds the content, as a user would, and not the content widget.
    shown->window()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui->sheet()) << "closing the dialog clears the open dialog";
    // A subject that has been set wins over the open thread, which counted above only because
    // there was no subject.
    ui->setSubjectID(QStringLiteral("dec_1"));
    ui->setSheet(WorkSheet::decide);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].second, QStringLiteral("dec_1"));
    // Another kind replaces the shown dialog.
    ui->setSheet(WorkSheet::review);
    ASSERT_EQ(asked.size(), 3u);
    // Clearing the sheet takes down the last dialog before the local `asked` and `shown`, which
    // the function refers to, go out of scope.
    ui->setSheet(std::nullopt);
    QCoreApplication::processEvents();
}

TEST_F(WorkWindowTest, AgentsOnThisComputer) {
    serveLoaded(service);
    // Three situations at once: codex is installed with no result yet and shows "Checking…",
    // opencode is installed but failed and shows "Not connected", and claude-code is known only
    // through a running session and shows that session's title.
    WorkAgentsInput input;
    input.installed = {TarnwickHarnessID::codex, TarnwickHarnessID::opencode};
    input.failed = {TarnwickHarnessID::opencode};
    input.sessions = {{"claude-code:1", "claude-code", "Review <the> diff", true}};
    buildWithAgents(input);
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("AGENTS ON THIS MAC"));
    EXPECT_TRUE(shown.contains("Codex"));
    EXPECT_TRUE(shown.contains("Checking…"));
    EXPECT_TRUE(shown.contains("Review <the> diff"));
    QAbstractButton *notConnected = nullptr;
    for (auto *button : view->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(view.get()) && button->text() == "Not connected")
            notConnected = button;
    }
    ASSERT_NE(notConnected, nullptr);
    // The state of the failed agent is itself the button that leads to the agent settings.
    notConnected->click();
    EXPECT_EQ(agentSettings, 1);
    // Tooltips are escaped, never read as markup.
    bool escaped = false;
    // Tooltips can be read as rich text, unlike the plain labels, so a title with angle brackets
    // has to arrive there as entities. It does not matter which widget carries the tooltip.
    for (auto *widget : view->findChildren<QWidget *>()) {
        if (widget->toolTip().contains("Review &lt;the&gt; diff"))
            escaped = true;
    }
    EXPECT_TRUE(escaped);
    saveShot(view.get(), "loaded-agents");
}

TEST_F(WorkWindowTest, WorkspaceMenu) {
    service.replies["list_workspaces"] = ok(JSONValue::array());
    build(true);
    auto *menuButton = view->findChild<QToolButton *>(QStringLiteral("workWorkspaceMenu"));
    ASSERT_NE(menuButton, nullptr);
    QStringList entries;
    for (auto *action : menuButton->menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // With no workspace the list before the separator is empty, and there is nothing to invite
    // people to, so that entry is missing.
    EXPECT_EQ(entries, (QStringList{"-", "New workspace…", "Refresh"}));
    EXPECT_EQ(menuButton->accessibleName(), "Workspace");
    // Index 0 is the separator, so index 1 is "New workspace…".
    menuButton->menu()->actions()[1]->trigger();
    EXPECT_EQ(ui->sheet(), WorkSheet::newWorkspace);
}

TEST_F(WorkWindowTest, WorkspaceMenuSwitchesAndInvites) {
    serveLoaded(service);
    build(true);
    auto *menuButton = view->findChild<QToolButton *>(QStringLiteral("workWorkspaceMenu"));
    ASSERT_NE(menuButton, nullptr);
    QStringList entries;
    for (auto *action : menuButton->menu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The loaded workspace now stands before the separator, which puts it at index 0, and the
    // entry for inviting people appears.
    EXPECT_EQ(entries,
              (QStringList{"Desktop app", "-", "New workspace…", "Invite people…", "Refresh"}));
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    // The button is looked up again after the change of page, and a visible one is preferred over
    // the first one found.
    menuButton = view->findChild<QToolButton *>(QStringLiteral("workWorkspaceMenu"));
    for (auto *b : view->findChildren<QToolButton *>(QStringLiteral("workWorkspaceMenu")))
        if (b->isVisibleTo(view.get()))
            menuButton = b;
    // Chooses the workspace that is already open. This still counts as a selection and leads from
    // the thread back to all work.
    menuButton->menu()->actions()[0]->trigger();
    // The selection loads through the service, so the new route cannot be expected right after the
    // click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->route() == WorkRoute::allWork(); }, 2000));
    EXPECT_EQ(ui->route(), WorkRoute::allWork()) << "the route moves once the selection loaded";
}

// The watch belongs to the window but starts with its first showing. Handing it over leaves it
// unattached, and attaching it again by hand must not make it listen twice.
TEST_F(WorkWindowTest, AlertWatchAttachesOnceWhenShown) {
    serveLoaded(service);
    store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                  UserDefaults::standard());
    ui = std::make_unique<WorkUI>(false);
    view = std::make_unique<WorkWindowView>(
        *store, *ui, [] {}, [] {}, WorkMessagesClient(service.transport()));
    QList<QStringList> delivered;
    bool active = false;
    auto watch = std::make_unique<WorkAlertWatch>(
        UserDefaults::standard(), [&] { return active; },
        [&](WorkAlertKind, const QStringList &names) { delivered << names; });
    WorkAlertWatch *raw = watch.get();
    view->setAlertWatch(std::move(watch));
    EXPECT_FALSE(raw->isAttached());
    // The three entries that exist from the start are loaded before the watch attaches, so they
    // must not raise an alert later.
    QCoro::waitFor(store->refresh());
    view->show();
    EXPECT_TRUE(raw->isAttached());
    // A second subscription would make the new entry below arrive twice and give two deliveries
    // instead of one.
    raw->attach(*store);
    // A new needs-you item while away: one alert, from one subscription.
    auto &reply = service.replies["get_workspace_context"];
    auto *result = (*reply.objectValue())["result"].objectValue();
    (*result)["needsYou"].arrayValue()->push_back(attention("new_1", "A new question", "x"));
    QCoro::waitFor(store->refresh());
    // The refreshed list has four entries, but the alert names only the one that was not there
    // before.
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0], QStringList{"A new question"});
}

QStringList menuEntries(QWidget *view) {
    // There may be a thread menu on a page that is hidden, so only the visible button counts. An
    // empty list means that no thread menu is shown at all.
    for (auto *button : view->findChildren<QToolButton *>(QStringLiteral("workThreadMenu"))) {
        if (!button->isVisibleTo(view))
            continue;
        QStringList entries;
        for (auto *action : button->menu()->actions())
            entries << action->text();
        return entries;
    }
    return {};
}

TEST_F(WorkWindowTest, ThreadMenus) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::thread("task_2"));
    settle();
    // A live thread offers the same two entries for a task whatever its state; finishing the task
    // is a button on the page and not in the menu.
    EXPECT_EQ(menuEntries(view.get()), (QStringList{"Change status…", "Add context…"}));
    // Without a last update the footer is the sentence alone; "Mark done…" opens the review.
    for (auto *button : view->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(view.get()) && button->text() == "Mark done…")
            button->click();
    }
    // The button names the task as the subject first, so the review knows what it is about even
    // though no subject was set before.
    EXPECT_EQ(ui->subjectID(), QStringLiteral("task_2"));
    EXPECT_EQ(ui->sheet(), WorkSheet::review);
}

TEST_F(WorkWindowTest, SampleThreadMenus) {
    build(false, true);
    // The entries follow the step of the sample: the research thread offers the handoff and the
    // decision, and after the handoff the menu offers the way back and the review of the result.
    EXPECT_EQ(menuEntries(view.get()), (QStringList{"Review handoff →", "Decide the approach…",
                                                    "Session status…", "Add context…"}));
    ui->setSampleHandoff(true);
    settle();
    EXPECT_EQ(menuEntries(view.get()), (QStringList{"Back to the research thread", "Review result…",
                                                    "Session status…", "Add context…"}));
    ui->setRoute(WorkRoute::thread("login"));
    settle();
    // The handoff is still set, but it concerns the "restore" thread only; other sample threads
    // have just the one entry.
    EXPECT_EQ(menuEntries(view.get()), QStringList{"Add context…"});
    ui->setRoute(WorkRoute::allWork());
    settle();
    // The sample list has its rows, a footer without a time and "New work".
    const auto shown = texts();
    // The four items are the three pinned ones and the release checklist.
    EXPECT_TRUE(shown.contains("4 items"));
    EXPECT_TRUE(shown.contains("＋  New work"));
    EXPECT_TRUE(shown.contains("Release checklist"));
}

TEST_F(WorkWindowTest, EmptyContextShowsEveryEmptyState) {
    service.replies["list_workspaces"] = ok(JSONValue::array({workspace}));
    // Everything is present but empty, and the task section is marked as cut. That tells "none"
    // apart from "not all were sent", and the page has to say both.
    service.replies["get_workspace_context"] = ok(JSONValue::object({
        {"workspace", workspace},
        {"openTasks", JSONValue::array()},
        {"findings", JSONValue::array()},
        {"proposedDecisions", JSONValue::array()},
        {"acceptedDecisions", JSONValue::array()},
        {"artifacts", JSONValue::array()},
        {"needsYou", JSONValue::array()},
        {"needsAttention", JSONValue::array()},
        {"participants", JSONValue::array()},
        {"provenanceSummary", JSONValue::array()},
        {"attentionCoverage", JSONValue::object({{"completeUnderRules", true}})},
        {"slices", JSONValue::object({{"tasks", JSONValue::object({{"truncated", true}})}})},
    }));
    service.replies["list_agent_sessions"] = ok(JSONValue::object(
        {{"workspaceId", "ws_1"}, {"sessions", JSONValue::array()}, {"truncated", true}}));
    service.replies["list_messages"] = ok(JSONValue::object({{"workspaceId", "ws_1"},
                                                             {"items", JSONValue::array()},
                                                             {"total", 0},
                                                             {"olderExist", false}}));
    build(true);
    ASSERT_TRUE(waitForText("No messages in this workspace yet."));
    auto shown = texts();
    // The texts are checked one by one so that a failure names the sentence that is missing.
    for (const char *text :
         {"No open tasks.", "No agent sessions reported.", "More sessions may be available.",
          "No decisions recorded.", "No findings recorded.", "No sources recorded.",
          "No participants returned.", "Some results are truncated: tasks.",
          "No messages in this workspace yet.", "Shared by the whole workspace."})
        EXPECT_TRUE(shown.contains(text)) << text;
    // Only the start is compared, since the time of the update changes with each run.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const QString &t) { return t.startsWith("0 items  ·  Updated "); }));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    shown = texts();
    EXPECT_TRUE(shown.contains("Nothing needs you"));
    // The cut section is "tasks", while the attention list is declared complete under its rules.
    // The warning would therefore be wrong on this page, although the overview does mention the
    // cut tasks.
    EXPECT_FALSE(
        shown.contains("This list may be incomplete because some results were truncated."));
    saveShot(view.get(), "empty-workspace");
}

TEST_F(WorkWindowTest, SessionsListNewestFirst) {
    serveLoaded(service);
    // Makes an idle session; without a start time the field is left out rather than sent empty.
    const auto s = [](const char *id, const char *name, std::optional<const char *> started) {
        JSONValue v = JSONValue::object({{"id", id},
                                         {"workspaceId", "ws_1"},
                                         {"agentDisplayName", name},
                                         {"harness", "codex"},
                                         {"state", "idle"}});
        if (started)
            v.objectValue()->set("startedAt", *started);
        return v;
    };
    service.replies["list_agent_sessions"] = ok(JSONValue::object(
        {{"workspaceId", "ws_1"},
         {"sessions",
          JSONValue::array(
              {s("a", "None", std::nullopt), s("b", "Half", "2026-01-01T10:00:00.500Z"),
               s("c", "Later", "2026-01-01T10:00:01Z"), s("e", "Same2", "2026-01-01T09:00:00Z"),
               s("d", "Same1", "2026-01-01T09:00:00Z"), s("f", "Bad", "yesterday")})},
         {"truncated", false}}));
    build(true);
    ui->setRoute(WorkRoute::allWork());
    settle();
    QStringList order;
    for (const QString &text : texts()) {
        for (const char *name : {"Later", "Half", "Same1", "Same2", "None", "Bad"})
            if (text == QString::fromLatin1(name))
                order << text;
    }
    // "Later" starts half a second after "Half", so fractions of a second count. The equal times
    // are settled by id, "d" before "e", against the order in which they were sent. A missing time
    // and one that cannot be read both go to the end.
    EXPECT_EQ(order, (QStringList{"Later", "Half", "Same1", "Same2", "None", "Bad"}));
}

WorkSubjectScroll *visibleScroll(QWidget *view) {
    // Pages that are not shown can keep their scroll areas, so the first match by type could be
    // the wrong page.
    for (auto *scroll : view->findChildren<WorkSubjectScroll *>()) {
        if (scroll->isVisibleTo(view))
            return scroll;
    }
    return nullptr;
}

WorkRecordCard *visibleCard(QWidget *view, const char *id) {
    // Looks for the card by its record id among the visible ones; a record may have a card on a
    // hidden page as well. Returns null when no visible card has it.
    for (auto *c : view->findChildren<WorkRecordCard *>()) {
        if (c->isVisibleTo(view) && c->property("workIdentity").toString() == id)
            return c;
    }
    return nullptr;
}

TEST_F(WorkWindowTest, HighlightedCardOpensItsDetail) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::allWork());
    settle();
    // The card is looked up at each use and not stored, because the checks are about whatever card
    // shows the record after the latest change.
    const auto card = [&](const char *id) { return visibleCard(view.get(), id); };
    ASSERT_NE(card("finding_1"), nullptr);
    EXPECT_FALSE(card("finding_1")->isExpanded());
    // From the end of the list, the subject's card comes into view.
    WorkSubjectScroll *scroll = visibleScroll(view.get());
    ASSERT_NE(scroll, nullptr);
    // Starts from the far end, so the goal's card is out of its place and only scrolling by the
    // window can bring it back.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ui->setSubjectID(QStringLiteral("goal_1"));
    settle();
    // Takes the middle of the card in the coordinates of the visible part. A value from 0 up to
    // the height of the viewport means that at least the card's middle can be seen.
    const int goalCentre =
        card("goal_1")->mapTo(scroll->viewport(), QPoint(0, card("goal_1")->height() / 2)).y();
    EXPECT_GE(goalCentre, 0);
    EXPECT_LT(goalCentre, scroll->viewport()->height());
    ui->setSubjectID(QStringLiteral("finding_1"));
    settle();
    EXPECT_TRUE(card("finding_1")->isExpanded());
    EXPECT_TRUE(card("finding_1")->isHighlighted());
    // Losing the highlight keeps the detail open.
    ui->setSubjectID(std::nullopt);
    settle();
    EXPECT_TRUE(card("finding_1")->isExpanded());
    EXPECT_FALSE(card("finding_1")->isHighlighted());
    // Only records with a usable path get "Open file ↗": the finding, the tilde source.
    int openRows = 0;
    for (auto *button : view->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(view.get()) && button->text() == "Open file ↗")
            ++openRows;
    }
    // The paths are "/tmp/notes.txt" and "~/design.md"; the records for the goal and the decisions
    // have none.
    EXPECT_EQ(openRows, 2);
}

TEST_F(WorkWindowTest, RefreshUpdatesTheOverviewInPlace) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::allWork());
    settle();
    ASSERT_TRUE(waitForText("Can we <i>retry</i> on wake?"));
    // The guarded pointer turns null if the card is deleted, so the checks after the refresh prove
    // that this very card was kept and not replaced by an equal one.
    QPointer<WorkRecordCard> decision = visibleCard(view.get(), "dec_1");
    ASSERT_TRUE(decision);
    QAbstractButton *showMore = nullptr;
    for (auto *button : decision->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(decision) && button->text() == "Show more")
            showMore = button;
    }
    ASSERT_NE(showMore, nullptr);
    // Opened by hand and not by a highlight, so the open state exists only in the card and would
    // be lost with it.
    showMore->click();
    WorkSubjectScroll *scroll = visibleScroll(view.get());
    ASSERT_NE(scroll, nullptr);
    // Some way down the page, so that a rebuild that starts again at the top shows in the
    // position.
    scroll->verticalScrollBar()->setValue(200);
    auto *menuButton = view->findChild<QToolButton *>(QStringLiteral("workWorkspaceMenu"));
    ASSERT_NE(menuButton, nullptr);
    QPointer<QAction> firstEntry = menuButton->menu()->actions().value(0);
    // The number of message loads so far; the refresh below must add exactly one.
    const int messageLoads = service.callsOf["list_messages"];

    // Changes the stored reply itself: one finding is added after the old one and one decision
    // gets a new title under the same id.
    auto *result =
        (*service.replies["get_workspace_context"].objectValue())["result"].objectValue();
    (*result)["findings"].arrayValue()->push_back(record("finding_2", "Second finding"));
    (*(*result)["proposedDecisions"].arrayValue())[0].objectValue()->set("title", "Retry twice");
    QCoro::waitFor(store->refresh());
    settle();

    // The same card, still open, with the new title; the new finding follows the old one.
    ASSERT_TRUE(decision);
    EXPECT_TRUE(decision->isVisibleTo(view.get()));
    EXPECT_TRUE(decision->isExpanded());
    EXPECT_TRUE(texts().contains("Retry twice"));
    const auto shown = texts();
    EXPECT_LT(shown.indexOf("Sleep closes the socket"), shown.indexOf("Second finding"));
    // The same scroll area at the same position: a refresh in the background must not move the
    // page under the reader.
    EXPECT_EQ(visibleScroll(view.get()), scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 200);
    // The unchanged workspace list leaves the menu alone; the conversation loads again.
    EXPECT_TRUE(firstEntry);
    // The first entry is still the same object, not merely one with the same text, so a menu that
    // is open during a refresh keeps its entries.
    EXPECT_EQ(menuButton->menu()->actions().value(0), firstEntry.data());
    // Messages are fetched by a call of their own that may end after the refresh, hence the wait
    // for the count.
    const auto reloaded = [&] { return service.callsOf["list_messages"] == messageLoads + 1; };
    EXPECT_TRUE(QTest::qWaitFor(reloaded, 2000));
}

TEST_F(WorkWindowTest, AppearanceChangeRecoloursTheShownWindow) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    // Returns an invalid colour when no such label is shown, which then fails the comparison
    // instead of passing by accident.
    const auto inkOf = [&](const char *name) {
        for (auto *label : view->findChildren<WorkLabel *>(QString::fromLatin1(name))) {
            if (label->isVisibleTo(view.get()))
                return label->palette().color(QPalette::WindowText);
        }
        return QColor();
    };
    EXPECT_EQ(inkOf("workThreadTitle"), WorkColor::ink.resolved(false));
    // Kept to put back at the end. Putting it back is also the third step of the test: the window
    // has to follow into the light again.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x1C, 0x1A, 0x18));
    dark.setColor(QPalette::WindowText, QColor(0xEF, 0xED, 0xEC));
    QApplication::setPalette(dark);
    // The change of palette reaches the widgets as events, so they have to be processed before the
    // colours are read. No rebuild is forced here, as the window must react by itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(inkOf("workThreadTitle"), WorkColor::ink.resolved(true));
    int styled = 0;
    for (const QScrollBar *bar : view->findChildren<QScrollBar *>()) {
        // Bars that have not been polished yet have never been shown and may not have their style,
        // so they are passed over, as are horizontal ones.
        if (bar->orientation() != Qt::Vertical || !bar->testAttribute(Qt::WA_WState_Polished))
            continue;
        ++styled;
        EXPECT_TRUE(bar->styleSheet().contains(WorkColor::line.resolved(true).name()))
            << "the scroll bars follow";
    }
    // Without this the loop could skip all bars and the check would pass without having looked at
    // any.
    EXPECT_GT(styled, 0);
    QApplication::setPalette(saved);
    QCoreApplication::processEvents();
    EXPECT_EQ(inkOf("workThreadTitle"), WorkColor::ink.resolved(false));
}

QAccessibleInterface *accessible(QObject *object) {
    return QAccessible::queryAccessibleInterface(object);
}

QStringList menuItemNames(QAccessibleInterface *menu) {
    QStringList names;
    // Separators are children of the menu too but have another role, so they do not appear among
    // the names.
    for (int i = 0; i < menu->childCount(); ++i) {
        if (menu->child(i)->role() == QAccessible::MenuItem)
            names << menu->child(i)->text(QAccessible::Name);
    }
    return names;
}

// Runs `whileOpen` inside the menu's own loop once the menu is open; false if it never opens.
bool withOpenMenu(QToolButton *button, const std::function<void()> &open,
                  const std::function<void(QAccessibleInterface *)> &whileOpen) {
    bool done = false;
    // An open menu can run an event loop of its own and keep `open` from returning until it
    // closes. The timer is therefore started first: it also fires inside that loop and does the
    // work from there.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done || !button->menu()->isVisible())
            return;
        // Set before the callback runs, because the callback may process events and the timer
        // would then enter here a second time.
        done = true;
        whileOpen(accessible(button));
        // Closes the menu if the callback has not done so, as the nested loop would otherwise not
        // end and `open` would not return.
        if (button->menu()->isVisible())
            button->menu()->close();
    });
    poll.start(10);
    open();
    // Covers an `open` that returns at once, before the menu is up; if it came back only after the
    // menu had closed, the wait ends immediately.
    return QTest::qWaitFor([&] { return done; }, 5000);
}

TEST_F(WorkWindowTest, MenusOpenAsMenusForAssistiveTechnologies) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    struct Case {
        const char *button;
        const char *name;
        QStringList items;
    };
    // The items are what a screen reader finds, so the separator in the workspace menu is left out
    // here.
    const Case cases[] = {
        {"workWorkspaceMenu",
         "Workspace",
         {"Desktop app", "New workspace…", "Invite people…", "Refresh"}},
        {"workThreadMenu", "Thread options", {"Change status…", "Add context…"}},
    };
    for (const Case &c : cases) {
        QToolButton *button = nullptr;
        // Picks a visible button of that name; one on a hidden page could not open its menu.
        for (auto *b : view->findChildren<QToolButton *>(QString::fromLatin1(c.button))) {
            if (b->isVisibleTo(view.get()))
                button = b;
        }
        ASSERT_NE(button, nullptr) << c.button;
        QAccessibleInterface *iface = accessible(button);
        EXPECT_EQ(iface->role(), QAccessible::ButtonMenu) << c.button;
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        // The menu enters the tree only while it is open: no child now and exactly one inside the
        // callback below.
        EXPECT_EQ(iface->childCount(), 0) << "a closed menu is no child";
        ASSERT_TRUE(iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::showMenuAction()));
        // The menu is opened by the action that assistive technologies use and not by a click, so
        // this covers the whole path from that action to the popup.
        const bool opened = withOpenMenu(
            button,
            [&] {
                iface->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
            },
            [&](QAccessibleInterface *open) {
                ASSERT_EQ(open->childCount(), 1);
                QAccessibleInterface *menu = open->child(0);
                EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
                EXPECT_EQ(menu->text(QAccessible::Name), c.name);
                EXPECT_EQ(menuItemNames(menu), c.items);
            });
        EXPECT_TRUE(opened) << c.button;
    }

    // From the keyboard: Space on the focused button opens the menu, and an item runs.
    auto *threadMenu = view->findChild<QToolButton *>(QStringLiteral("workThreadMenu"));
    // The key goes to the focused button, as it would for a keyboard user.
    threadMenu->setFocus(Qt::TabFocusReason);
    // The item is run while the menu is open, through the press action of its accessible object.
    // The sheet and the subject checked afterwards show that it did the same as a click on the
    // entry.
    EXPECT_TRUE(withOpenMenu(
        threadMenu, [&] { QTest::keyClick(threadMenu, Qt::Key_Space); },
        [&](QAccessibleInterface *open) {
            QAccessibleInterface *menu = open->child(0);
            for (int i = 0; i < menu->childCount(); ++i) {
                if (menu->child(i)->text(QAccessible::Name) == "Add context…")
                    menu->child(i)->actionInterface()->doAction(
                        QAccessibleActionInterface::pressAction());
            }
        }));
    EXPECT_EQ(ui->sheet(), WorkSheet::addContext);
    // No subject was set before, so the menu entry has named the open thread's task itself.
    EXPECT_EQ(ui->subjectID(), QStringLiteral("task_1"));
}

// The names of the widgets that Tab reaches from the focused one, once round the window.
QStringList tabOrder(QWidget *view) {
    QStringList names;
    QWidget *first = QApplication::focusWidget();
    // Follows real Tab presses and not the focus chain, so widgets that refuse the focus are left
    // out as they would be in use. It ends when the focus is back at the start or leaves the
    // window, and at 200 names in case the focus never comes round.
    for (QWidget *w = first; w != nullptr && names.size() < 200;) {
        names << accessible(w)->text(QAccessible::Name);
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        if (w == first || !view->isAncestorOf(w))
            break;
    }
    return names;
}

TEST_F(WorkWindowTest, RowsAndColumnsServeTheKeyboardAndScreenReaders) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    view->activateWindow();
    // Keys and focus depend on the window being active, so the test cannot go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    // Every control in the tree has a name and a role of its own; decoration is hidden.
    int controls = 0;
    // Walks the tree from the window down. A hidden widget ends its branch, so controls on pages
    // that are not shown are not judged.
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *iface) {
        auto *widget = qobject_cast<QWidget *>(iface->object());
        if (widget != nullptr && !widget->isVisibleTo(view.get()))
            return;
        if (iface->state().focusable || iface->actionInterface() != nullptr) {
            const QString what = QString::fromLatin1(iface->object()->metaObject()->className());
            if (iface->state().focusable && !iface->state().invisible) {
                ++controls;
                EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << what.toStdString();
                // The role Client is what a plain widget reports when nobody has given it one, so
                // meeting it on a focusable control means that the control does not say what it
                // is.
                EXPECT_NE(iface->role(), QAccessible::Client)
                    << what.toStdString() << " " << iface->text(QAccessible::Name).toStdString();
            }
        }
        for (int i = 0; i < iface->childCount(); ++i)
            visit(iface->child(i));
    };
    visit(accessible(view.get()));
    // A card's selectable texts are read in the card's own name and description.
    EXPECT_GT(controls, 15);
    // An avatar only repeats a name that stands beside it as text, so it is marked invisible to
    // screen readers.
    EXPECT_TRUE(accessible(view->findChild<WorkAvatar *>())->state().invisible);

    // Tab goes through the sidebar, the thread and the details in the order they are shown,
    // also after a refresh has added a card between others.
    auto *result =
        (*service.replies["get_workspace_context"].objectValue())["result"].objectValue();
    (*result)["findings"].arrayValue()->push_back(
        record("finding_2", "Second finding", "", "/tmp/second.txt"));
    // The new card is created after the ones below it, so its place in the Tab order has to be set
    // explicitly; creation order would put it last.
    QCoro::waitFor(store->refresh());
    settle();
    QWidget *needsYou = nullptr;
    for (auto *row : view->findChildren<WorkFrame *>(QStringLiteral("workNav"))) {
        if (row->property("workTitle").toString() == "Needs you")
            needsYou = row;
    }
    ASSERT_NE(needsYou, nullptr);
    needsYou->setFocus(Qt::TabFocusReason);
    const QStringList order = tabOrder(view.get());
    // Reads down the sidebar and then into the page. "Reconnect agent sessions" appears twice:
    // first as the sidebar's row and then as the thread's scroll area, which has the name of its
    // task.
    const QStringList start{
        "Needs you", "All work", "Sidebar", "Reconnect agent sessions", "Login timeout",
        "Workspace", "Settings", "Quit",    "Thread options",           "Reconnect agent sessions"};
    EXPECT_EQ(order.mid(0, start.size()), start);
    // Finds the first place of a name, or -1 when Tab did not reach it.
    const auto at = [&](const char *name) { return order.indexOf(QString::fromUtf8(name)); };
    EXPECT_LT(at("Review Retry with backoff"), at("Open Sleep closes the socket"));
    // The new finding comes directly after the old one, and the source stays behind both, as on
    // screen.
    EXPECT_EQ(at("Open Second finding"), at("Open Sleep closes the socket") + 1);
    EXPECT_LT(at("Open Second finding"), at("Open Design notes"));
    EXPECT_LT(at("Open Design notes"), at("Mark done…"));
    EXPECT_EQ(order.last(), "Work details");

    // A row shows the focus that came from the keyboard, and Return presses it.
    WorkFrame *login = nullptr;
    for (auto *row : view->findChildren<WorkFrame *>(QStringLiteral("workNav"))) {
        if (row->property("workTitle").toString() == "Login timeout")
            login = row;
    }
    ASSERT_NE(login, nullptr);
    // The picture without focus is the reference: focus by Tab has to change the drawing, and
    // focus by mouse must give this same picture again.
    const QImage unfocused = login->grab().toImage();
    login->setFocus(Qt::TabFocusReason);
    EXPECT_NE(login->grab().toImage(), unfocused);
    // The focus is given up first, since setting it again on a widget that has it would not report
    // the new reason.
    login->clearFocus();
    login->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(login->grab().toImage(), unfocused) << "a click shows no focus ring";
    EXPECT_EQ(accessible(login)->role(), QAccessible::PushButton);
    // So does a column, whose keys then scroll it.
    QScrollArea *sidebar = nullptr;
    for (auto *area : view->findChildren<QScrollArea *>()) {
        if (area->accessibleName() == "Sidebar")
            sidebar = area;
    }
    ASSERT_NE(sidebar, nullptr);
    // The column is an element of its own that can hold the focus, so it needs a role and a
    // visible ring just like a row.
    EXPECT_EQ(accessible(sidebar)->role(), QAccessible::Pane);
    const QImage plain = sidebar->grab().toImage();
    sidebar->setFocus(Qt::TabFocusReason);
    EXPECT_NE(sidebar->grab().toImage(), plain);
    EXPECT_FALSE(accessible(login)->state().selected);
    // The key is sent to the row itself, so this checks the row's own handling of Return and not
    // where the focus happens to be.
    QTest::keyClick(login, Qt::Key_Return);
    EXPECT_EQ(ui->route(), WorkRoute::thread("task_2"));
    settle();
    // The same row object is asked again after the rebuild: the selected state has moved to it
    // without the row being replaced.
    EXPECT_TRUE(accessible(login)->state().selected);

    // In the needs-you list a row is one button that reads its question and its action;
    // Space and the press action run it.
    ui->setSubjectID(QStringLiteral("dec_1"));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    const auto rows = view->findChildren<WorkAttentionRow *>();
    ASSERT_EQ(rows.size(), 3);
    QAccessibleInterface *decision = accessible(rows[0]);
    EXPECT_EQ(decision->text(QAccessible::Name), "Choose the retry policy");
    // The description joins the question and the label of the action, so one stop reads the whole
    // row.
    EXPECT_EQ(decision->text(QAccessible::Description),
              "A proposed decision is waiting for you., Review the question  →");
    // The labels inside are not offered as children, as they would be read a second time.
    EXPECT_EQ(decision->childCount(), 0);
    EXPECT_TRUE(decision->state().selected) << "the subject is highlighted";
    EXPECT_TRUE(accessible(rows[2])->state().disabled);
    rows[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows[1], Qt::Key_Space);
    EXPECT_EQ(ui->route(), WorkRoute::thread("task_2"));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    // The rows are fetched again because the page was left and opened anew in between.
    accessible(view->findChildren<WorkAttentionRow *>()[0])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    // The entry is a proposed decision, so its action opens the decision dialog instead of a
    // thread.
    EXPECT_EQ(ui->sheet(), WorkSheet::decide);
    EXPECT_EQ(ui->subjectID(), QStringLiteral("dec_1"));
}

TEST_F(WorkWindowTest, NotificationsRefreshTheStoreInLiveModeOnly) {
    serveLoaded(service);
    build(true);
    // Loading the window has already made calls, so only an increase over this number shows that
    // the notification had an effect.
    const int before = service.calls;
    NotificationHub::shared().post(QStringLiteral("tarnwick.desktop.agentsDidConnect"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls > before; }, 2000));
    EXPECT_GT(service.calls, before);

    // A service of its own keeps the calls of the live window, which is still listening, out of
    // the sample's count.
    FakeService sampleService;
    TarnwickViewerStore sampleStore(TarnwickViewerClient(sampleService.transport()),
                                    UserDefaults::standard());
    WorkUI sampleUI(true);
    WorkWindowView sample(
        sampleStore, sampleUI, [] {}, [] {}, WorkMessagesClient(sampleService.transport()));
    auto watch = std::make_unique<WorkAlertWatch>(
        UserDefaults::standard(), [] { return false; }, [](WorkAlertKind, const QStringList &) {});
    WorkAlertWatch *raw = watch.get();
    sample.setAlertWatch(std::move(watch));
    // Showing is what attaches the watch in live mode, so the sample window is really shown before
    // the check that it stays unattached.
    sample.show();
    NotificationHub::shared().post(QStringLiteral("tarnwick.desktop.deviceWorkspaceReady"));
    sample.refresh();
    // Gives a refresh that was only scheduled the time to make its call; without these rounds a
    // count of 0 would prove little.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(sampleService.calls, 0);
    EXPECT_FALSE(raw->isAttached());
}

// The factories below keep the callbacks they are given, so the test can play the part of the
// sample conversation and of the reading sheet without building either.
TEST_F(WorkWindowTest, SampleReadingSheetOpensTheDecisionAfterItCloses) {
    store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                  UserDefaults::standard());
    ui = std::make_unique<WorkUI>(true);
    std::function<void(WorkReading)> read;
    std::function<void()> decide;
    std::optional<WorkReading> shownReading;
    WorkWindowServices services;
    // The window passes in the function that opens a reading. It is stored, and a plain widget
    // stands in for the conversation.
    services.makeSampleConversation = [&](const QString &, std::function<void(WorkReading)> r) {
        read = std::move(r);
        return new QWidget;
    };
    // The last function is the one that leads on to the decision; the other, which the test does
    // not need, is left unnamed.
    services.makeReadingSheet = [&](WorkReading reading, std::function<void()>,
                                    std::function<void()> d) -> QWidget * {
        shownReading = reading;
        decide = std::move(d);
        return new QWidget;
    };
    view = std::make_unique<WorkWindowView>(
        *store, *ui, [] {}, [] {}, WorkMessagesClient(service.transport()), services);
    view->resize(1180, 780);
    view->show();
    settle();
    // Shows that the window has asked for the conversation; calling an empty std::function would
    // throw.
    ASSERT_TRUE(read);
    read(WorkReading::brief);
    EXPECT_EQ(shownReading, WorkReading::brief);
    ASSERT_TRUE(decide);
    // The reading sheet is not one of the WorkSheet kinds, so the state holds no open dialog while
    // it is up.
    EXPECT_FALSE(ui->sheet());
    decide();
    // The decision opens only after the reading sheet has closed, which takes a round of the event
    // loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->subjectID(), QStringLiteral("restore"));
    EXPECT_EQ(ui->sheet(), WorkSheet::decide);
}

// ---- Updating in place

// A control's name and description as a screen reader reads them.
std::pair<QString, QString> readOut(QWidget *widget) {
    QAccessibleInterface *iface = accessible(widget);
    return {iface->text(QAccessible::Name), iface->text(QAccessible::Description)};
}

QWidget *shownWithIdentity(QWidget *view, const char *className, const QString &id) {
    for (auto *w : view->findChildren<QWidget *>()) {
        // The class is given with its namespace, as "overbrow::WorkRow", because inherits compares
        // full names. The id alone is not enough, since a row and a card can stand for the same
        // record.
        if (w->inherits(className) && w->isVisibleTo(view) &&
            w->property("workIdentity").toString() == id)
            return w;
    }
    return nullptr;
}

// Whether a scrolled area draws its keyboard focus ring.
bool showsFocusRing(QWidget *area) {
    // The ring is a direct child of the area that is marked as decoration, so its visibility can
    // be asked without comparing pictures. Decoration deeper in the content does not count.
    for (auto *child : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->property("workDecorative").toBool() && child->isVisible())
            return true;
    }
    return false;
}

TEST_F(WorkWindowTest, FocusFollowsTheUserIntoThePageTheyOpened) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::allWork());
    settle();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Gives the spoken name of the focused widget, or an empty text if nothing has the focus.
    const auto focusName = [] {
        QWidget *focused = QApplication::focusWidget();
        return focused != nullptr ? accessible(focused)->text(QAccessible::Name) : QString();
    };

    // Return on a row of the list opens its thread and the focus lands in the thread, where
    // Tab goes on, with its ring.
    QWidget *row = shownWithIdentity(view.get(), "overbrow::WorkRow", "task_2");
    ASSERT_NE(row, nullptr);
    // The reason matters: focus that comes from Tab counts as keyboard use, which later decides
    // whether the ring is drawn.
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    settle();
    ASSERT_EQ(ui->route(), WorkRoute::thread("task_2"));
    // A thread's scroll area carries the title of its task, so this name shows that the focus is
    // in the right thread and not merely in some scroll area.
    EXPECT_EQ(focusName(), "Login timeout");
    WorkSubjectScroll *thread = visibleScroll(view.get());
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), thread);
    // The row that had the focus is gone with its page, so without the ring a keyboard user could
    // not tell where the focus went.
    EXPECT_TRUE(showsFocusRing(thread));

    // Space on a needs-you row does the same.
    ui->setRoute(WorkRoute::needsYou());
    settle();
    QWidget *task = shownWithIdentity(view.get(), "overbrow::WorkAttentionRow", "task_2");
    ASSERT_NE(task, nullptr);
    task->setFocus(Qt::TabFocusReason);
    QTest::keyClick(task, Qt::Key_Space);
    settle();
    EXPECT_EQ(focusName(), "Login timeout");

    // A click also takes the focus along, but shows no ring.
    ui->setRoute(WorkRoute::allWork());
    settle();
    row = shownWithIdentity(view.get(), "overbrow::WorkRow", "task_1");
    ASSERT_NE(row, nullptr);
    // A mouse click opens the thread in the same way, but the user is looking at the place
    // already.
    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_EQ(focusName(), "Reconnect agent sessions");
    EXPECT_FALSE(showsFocusRing(visibleScroll(view.get())));

    // A sidebar row stays where it is and keeps the focus.
    WorkFrame *needsYou = nullptr;
    for (auto *nav : view->findChildren<WorkFrame *>(QStringLiteral("workNav"))) {
        if (nav->property("workTitle").toString() == "Needs you")
            needsYou = nav;
    }
    ASSERT_NE(needsYou, nullptr);
    needsYou->setFocus(Qt::TabFocusReason);
    QTest::keyClick(needsYou, Qt::Key_Return);
    settle();
    // The page changes but the sidebar does not, so moving the focus would take a keyboard user
    // away from the list they are going through.
    EXPECT_EQ(QApplication::focusWidget(), needsYou);
}

TEST_F(WorkWindowTest, ANewMessageLeavesTheOtherMessagesInPlace) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::allWork());
    settle();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(waitForBody("Yes. I proposed a backoff."));
    // The reader is in the second message, with part of it selected.
    QPointer<QTextEdit> reading = messageBody("Yes. I proposed a backoff.");
    reading->setFocus(Qt::TabFocusReason);
    QTextCursor cursor = reading->textCursor();
    // Selects from position 0 to 4, which is "Yes." A new view with the same text would have no
    // selection.
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    reading->setTextCursor(cursor);

    // The next load drops the first message, rewords none and brings a new one.
    auto *page = (*service.replies["list_messages"].objectValue())["result"].objectValue();
    // A copy, taken before the page's list is replaced, because the new list is built from these
    // entries.
    const auto items = *(*page)["items"].arrayValue();
    // Starts as a copy of the second message, so the new one has the same author and time and
    // differs only by id and text.
    JSONValue added = items[1];
    added.objectValue()->set("id", "m3");
    added.objectValue()->set("text", "Backoff is in.");
    page->set("items", JSONValue::array({items[1], added}));
    QCoro::waitFor(store->refresh());
    settle();
    ASSERT_TRUE(waitForBody("Backoff is in."));
    // Widgets given to deleteLater are removed only when this event is handled. It is sent here at
    // once, so a row that was on its way out would already be gone when the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(reading) << "the message that stayed kept its row";
    EXPECT_EQ(QApplication::focusWidget(), reading.data());
    EXPECT_EQ(reading->textCursor().selectedText(), "Yes.");
    // The first message is no longer in the reply and has to leave the page.
    EXPECT_EQ(messageBody("Can we <i>retry</i> on wake?"), nullptr);
    const auto shown = texts();
    EXPECT_LT(shown.indexOf("Yes. I proposed a backoff."), shown.indexOf("Backoff is in."));

    // A message whose text changed under the same id shows its new text.
    (*(*page)["items"].arrayValue())[1].objectValue()->set("text", "Backoff is in, with jitter.");
    QCoro::waitFor(store->refresh());
    settle();
    ASSERT_TRUE(waitForBody("Backoff is in, with jitter."));
    // The old wording must be gone; showing the new text beside the old one would satisfy the wait
    // above.
    EXPECT_EQ(messageBody("Backoff is in."), nullptr);
    EXPECT_TRUE(reading);
}

TEST_F(WorkWindowTest, RowsReadTheirOwnWordsToScreenReaders) {
    serveLoaded(service);
    WorkAgentsInput input;
    // Two agents without a session: codex is still being checked and is pure text, while opencode
    // has failed and brings a button.
    input.installed = {TarnwickHarnessID::codex, TarnwickHarnessID::opencode};
    input.failed = {TarnwickHarnessID::opencode};
    buildWithAgents(input, WorkRoute::allWork());
    const auto nav = [&](const char *title) -> QWidget * {
        for (auto *row : view->findChildren<WorkFrame *>(QStringLiteral("workNav"))) {
            if (row->property("workTitle").toString() == title)
                return row;
        }
        return nullptr;
    };
    const auto agentRow = [&](const char *name) -> QWidget * {
        for (auto *w : view->findChildren<QWidget *>()) {
            // Having the property at all marks an agent row, whatever its value is; the name then
            // tells the rows apart.
            if (w->property("workAgentRow").isValid() && w->accessibleName() == name)
                return w;
        }
        return nullptr;
    };
    using Read = std::pair<QString, QString>;
    // The widgets are looked up while the table is built, before any check, so nothing may rebuild
    // the window between here and the loop.
    struct Case {
        const char *what;
        QWidget *widget;
        Read read;
    };
    const Case cases[] = {
        // The count beside the route, not the tooltip.
        {"needs you", nav("Needs you"), Read{"Needs you", "3"}},
        {"all work", nav("All work"), Read{"All work", ""}},
        {"pinned work", nav("Login timeout"), Read{"Login timeout", ""}},
        // A work row's name already says all it shows.
        {"work row", shownWithIdentity(view.get(), "overbrow::WorkRow", "task_1"),
         Read{"Reconnect agent sessions, Desktop app, In Progress", ""}},
        {"agent", agentRow("Codex · Checking…"), Read{"Codex · Checking…", ""}},
        {"agent to connect", agentRow("OpenCode · Not connected"),
         Read{"OpenCode · Not connected", ""}},
    };
    for (const Case &c : cases) {
        // A row that was not found ends the test with the name of the case instead of a crash in
        // readOut.
        ASSERT_NE(c.widget, nullptr) << c.what;
        EXPECT_EQ(readOut(c.widget), c.read) << c.what;
    }

    // An agent row is one element; only its button stays one of its own, and presses.
    QAccessibleInterface *codex = accessible(agentRow("Codex · Checking…"));
    EXPECT_EQ(codex->role(), QAccessible::StaticText);
    EXPECT_EQ(codex->childCount(), 0);
    QAccessibleInterface *opencode = accessible(agentRow("OpenCode · Not connected"));
    ASSERT_EQ(opencode->childCount(), 1);
    QAccessibleInterface *connect = opencode->child(0);
    EXPECT_EQ(connect->role(), QAccessible::Button);
    EXPECT_EQ(connect->text(QAccessible::Name), "Not connected");
    // Going down to the button and up again must end at the same row, since screen readers walk
    // the tree in both directions.
    EXPECT_EQ(connect->parent()->object(), opencode->object());
    connect->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A button pressed this way clicks once its short press animation has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return agentSettings == 1; }, 2000));

    // Nothing in the window reads out markup.
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *iface) {
        // Tooltips are written as markup, and Qt can fall back to a tooltip where a description is
        // missing. A paragraph tag in a spoken text would show that this has happened.
        for (auto t : {QAccessible::Name, QAccessible::Description})
            EXPECT_FALSE(iface->text(t).contains("<p ")) << iface->text(t).toStdString();
        for (int i = 0; i < iface->childCount(); ++i)
            visit(iface->child(i));
    };
    visit(accessible(view.get()));
}

// What a window shows, for comparing two: every shown text and control with its state at its
// place in its column, the accessibility tree in reading order, the Tab order and the number
// of widgets of each kind that the window holds, shown or not.
struct Shown {
    // Place, size and description of each visible text or control, one line each and sorted, so
    // the order in which the widgets were created plays no part.
    QStringList places;
    QStringList tree;
    QStringList tabs;
    // Counts hidden widgets too. A window that keeps rows it no longer needs looks right but
    // differs here.
    std::map<QString, int> widgets;
};

QString describe(QWidget *w) {
    QString what = QString::fromLatin1(w->metaObject()->className());
    // The text comes with its colour and weight, because an update may put in the right words and
    // leave the style of the old state.
    if (auto *label = qobject_cast<WorkLabel *>(w))
        what += " " + label->fullText() + " " +
                label->palette().color(QPalette::WindowText).name() +
                (label->font().bold() ? " bold" : "");
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        what += " " + button->text() + (button->isEnabled() ? "" : " disabled");
    else if (auto *body = qobject_cast<QTextEdit *>(w))
        what += " " + body->toPlainText();
    else if (auto *pill = qobject_cast<WorkPill *>(w))
        what += " " + pill->accessibleName();
    // Not part of the chain above: the states of a frame are added to the line whatever the frame
    // is, and a record card, being a frame, also says whether it is expanded.
    if (auto *frame = qobject_cast<WorkFrame *>(w)) {
        what += frame->isHighlighted() ? " highlighted" : "";
        what += frame->property("workSelected").toBool() ? " selected" : "";
        what += frame->isEnabled() ? "" : " disabled";
        if (auto *card = qobject_cast<WorkRecordCard *>(w))
            what += card->isExpanded() ? " expanded" : "";
    }
    return what;
}

void readingOrder(QAccessibleInterface *iface, QWidget *view, int depth, QStringList &out) {
    auto *widget = qobject_cast<QWidget *>(iface->object());
    // An element that is hidden or marked as decoration is left out together with all that is
    // below it, as a screen reader would leave it out.
    if ((widget != nullptr && !widget->isVisibleTo(view)) || iface->state().invisible)
        return;
    // The indentation is the depth in the tree, so an element that has moved under another parent
    // gives a different line even if its words are the same.
    out << QString(depth, QLatin1Char(' ')) + QString::number(iface->role()) + " " +
               iface->text(QAccessible::Name) + " | " + iface->text(QAccessible::Description) +
               (iface->state().selected ? " selected" : "") +
               (iface->state().disabled ? " disabled" : "");
    for (int i = 0; i < iface->childCount(); ++i)
        readingOrder(iface->child(i), view, depth + 1, out);
}

Shown shownBy(QWidget *view) {
    // Removes widgets that are already waiting for deletion; otherwise the window updated in place
    // would be charged for rows it has given up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Shown shown;
    for (QWidget *w : view->findChildren<QWidget *>()) {
        // The details column keeps its last content while it is hidden.
        bool hiddenDetails = false;
        // Goes up from the widget to the window and notes whether a hidden details column is on
        // the way. The window updated in place may have filled that column earlier, while a fresh
        // one has not, so its content cannot be compared.
        for (QWidget *a = w; a != view; a = a->parentWidget())
            hiddenDetails = hiddenDetails ||
                            (a->inherits("overbrow::WorkDetailsView") && !a->isVisibleTo(view));
        // Menus and dialogs are windows of their own and not part of the page.
        if (w->isWindow() || hiddenDetails)
            continue;
        // Counted before visibility is looked at, so hidden widgets are included in the totals but
        // not in the places.
        ++shown.widgets[QString::fromLatin1(w->metaObject()->className())];
        const bool read = qobject_cast<WorkLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                          qobject_cast<QTextEdit *>(w) || qobject_cast<WorkFrame *>(w) ||
                          qobject_cast<WorkPill *>(w);
        if (!read || !w->isVisibleTo(view))
            continue;
        // Places count from the top of the scrolled content, whatever its scroll position.
        QWidget *column = view;
        QString columnName = QStringLiteral("window");
        // Stops at the innermost scroll area whose content holds the widget. Positions then count
        // from the top of that content, and two windows scrolled differently still agree.
        for (QWidget *a = w->parentWidget(); a != nullptr && a != view; a = a->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(a);
            if (area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(w)) {
                column = area->widget();
                columnName = area->accessibleName();
                break;
            }
        }
        const QPoint at = w->mapTo(column, QPoint(0, 0));
        // A label 40 down and 16 in from the corner of the sidebar's content, 180 wide and 20
        // high, gives "Sidebar 40,16 180x20" and then its description. The vertical value comes
        // first.
        shown.places << QStringLiteral("%1 %2,%3 %4x%5 %6")
                            .arg(columnName)
                            .arg(at.y())
                            .arg(at.x())
                            .arg(w->width())
                            .arg(w->height())
                            .arg(describe(w));
    }
    shown.places.sort();
    readingOrder(accessible(view), view, 0, shown.tree);
    // The focus chain is a ring, so starting after the window and stopping at the window visits
    // everything in it once. Only visible widgets that accept Tab are noted.
    for (QWidget *w = view->nextInFocusChain(); w != view; w = w->nextInFocusChain()) {
        if (view->isAncestorOf(w) && w->isVisibleTo(view) && (w->focusPolicy() & Qt::TabFocus))
            shown.tabs << accessible(w)->text(QAccessible::Name);
    }
    return shown;
}

// The lines of one list that the other lacks.
QStringList onlyIn(const QStringList &a, const QStringList &b) {
    QStringList out;
    QStringList rest = b;
    for (const QString &line : a) {
        // Each match is used up, so repeated lines count: a list with the same line twice against
        // one with it once gives that line back once.
        if (!rest.removeOne(line))
            out << line;
    }
    return out;
}

// Adds the comparison on which the update tests rest. Whatever path of changes the window has gone
// through, it must end up showing what a new window would show for the same state.
class WorkWindowUpdateTest : public WorkWindowTest {
protected:
    // The shown window, brought up to date in place, against one built afresh over the same
    // store and state.
    void expectLikeAFreshWindow(const std::string &step) {
        // Messages arrive by a separate call, and a window caught while still loading would differ
        // from the other for no good reason. The wait ends when the loading text is not shown.
        const auto loaded = [](QWidget *window) {
            return QTest::qWaitFor(
                [&] { return !shownTexts(window).contains("Loading messages…"); }, 2000);
        };
        settle();
        ASSERT_TRUE(loaded(view.get())) << step;
        // Uses the same store, state and services as the window under test, so any difference can
        // only come from how that window was updated. It goes away at the end of the function.
        WorkWindowView fresh(
            *store, *ui, [] {}, [] {}, WorkMessagesClient(service.transport()), services);
        fresh.setAgents(agents);
        // Positions and sizes are compared, so both windows need the same size; the width also
        // decides whether the details column shows.
        fresh.resize(view->size());
        fresh.show();
        // The fresh window has not seen the user move yet.
        ui->setRoute(ui->route());
        // Assigning the same route still signals an assignment, so both windows have something to
        // handle in these rounds.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        fresh.rebuildNow();
        ASSERT_TRUE(loaded(&fresh)) << step;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // A second rebuild, because the messages that were waited for have changed the content
        // since the first one.
        fresh.rebuildNow();
        settle();
        const Shown live = shownBy(view.get());
        const Shown made = shownBy(&fresh);
        // The places are compared in both directions, so a failure lists what is left over apart
        // from what is missing instead of printing two long lists.
        EXPECT_EQ(onlyIn(live.places, made.places), QStringList()) << step << ": only in place";
        EXPECT_EQ(onlyIn(made.places, live.places), QStringList()) << step << ": only afresh";
        EXPECT_EQ(live.tree, made.tree) << step << ": what a screen reader reads";
        EXPECT_EQ(live.tabs, made.tabs) << step << ": Tab order";
        EXPECT_EQ(live.widgets, made.widgets) << step << ": widgets held";
    }

    // A test that wants agents replaces this and hands the same function to its own window too, as
    // both windows must see the same agents.
    std::function<WorkAgentsInput()> agents = [] { return WorkAgentsInput(); };
    WorkWindowServices services;
};

JSONValue task(const char *id, const char *title, const char *status, const char *detail = "") {
    return JSONValue::object(
        {{"id", id}, {"title", title}, {"status", status}, {"detail", detail}});
}

JSONValue message(const char *id, const char *name, const char *text) {
    // Author id and time are fixed, so messages made here differ only by id, name and text.
    return JSONValue::object(
        {{"id", id},
         {"workspaceId", "ws_1"},
         {"createdAt", "2026-01-01T10:05:00Z"},
         {"author", JSONValue::object({{"actorId", "a3"}, {"actorType", "human"}, {"name", name}})},
         {"text", text}});
}

TEST_F(WorkWindowUpdateTest, RefreshesShowWhatAFreshWindowShows) {
    serveLoaded(service);
    bool opencodeConnected = false;
    // The flag is read at each call, so changing it later changes the answer for both windows
    // without setting a new function.
    agents = [&] {
        WorkAgentsInput input;
        input.installed = {TarnwickHarnessID::codex, TarnwickHarnessID::opencode};
        (opencodeConnected ? input.connected : input.failed) = {TarnwickHarnessID::opencode};
        return input;
    };
    build(true);
    view->setAgents(agents);
    ui->setRoute(WorkRoute::allWork());
    expectLikeAFreshWindow("overview");
    // These pointers reach into the stored replies, so each edit below is what the next refresh
    // receives. They hold only as long as the reply they point into is not itself replaced.
    auto *context =
        (*service.replies["get_workspace_context"].objectValue())["result"].objectValue();
    auto *messages = (*service.replies["list_messages"].objectValue())["result"].objectValue();
    auto *sessions =
        (*service.replies["list_agent_sessions"].objectValue())["result"].objectValue();
    const auto refresh = [&] { QCoro::waitFor(store->refresh()); };

    // Tasks, decisions, findings, needs-you entries, people, sessions and messages come, go,
    // change places and change their words; a decision moves from proposed to accepted.
    context->set("openTasks",
                 JSONValue::array({task("task_3", "Write the docs", "needs_review"),
                                   task("task_2", "Login timeout", "blocked"),
                                   task("task_1", "Reconnect sessions on wake", "in_progress",
                                        "Sessions drop after sleep. Reconnect them on wake.")}));
    // "dec_1" leaves this list and appears in the accepted one, so its card has to move to the
    // other group and not be shown in both.
    context->set("proposedDecisions",
                 JSONValue::array({record("dec_3", "Keep a heartbeat", "Ping often. Drop late.")}));
    context->set("acceptedDecisions",
                 JSONValue::array(
                     {record("dec_1", "Retry with backoff", "Retry five times. Then give up.")}));
    // The known finding moves to second place behind a new one and gets another detail, which
    // checks inserting before, moving and rewording in one step.
    context->set("findings",
                 JSONValue::array({record("finding_2", "Wake is slow", "It takes ten seconds."),
                                   record("finding_1", "Sleep closes the socket",
                                          "It closes. Always.", "/tmp/notes.txt")}));
    context->set("artifacts", JSONValue::array());
    context->set("needsYou",
                 JSONValue::array(
                     {attention("task_2", "Login timeout is blocked", "assigned_blocked_task"),
                      attention("dec_3", "Keep a heartbeat?", "proposed_decision_actionable")}));
    context->set("participants",
                 JSONValue::array({JSONValue::object(
                     {{"actor", JSONValue::object({{"actorId", "a3"}, {"actorType", "human"}})},
                      {"name", "Bea"},
                      {"role", "reviewer"}})}));
    // The task section turns from complete to cut, so the notice about truncated results has to
    // appear in a page that is already built.
    context->set("slices",
                 JSONValue::object({{"tasks", JSONValue::object({{"truncated", true}})}}));
    messages->set("items", JSONValue::array({message("m3", "Bea", "Docs next."),
                                             (*(*messages)["items"].arrayValue())[1]}));
    // A copy of the existing session with a new id and a start one day later. It is sent last but
    // belongs first, since sessions are listed newest first.
    JSONValue later = (*(*sessions)["sessions"].arrayValue())[0];
    later.objectValue()->set("id", "s2");
    later.objectValue()->set("startedAt", "2026-01-02T10:00:00Z");
    sessions->set("sessions",
                  JSONValue::array({(*(*sessions)["sessions"].arrayValue())[0], later}));
    opencodeConnected = true;
    // The window has to be told: the flag above only changes what the function answers and does
    // not announce itself.
    view->agentsChanged();
    refresh();
    expectLikeAFreshWindow("overview after a refresh");

    // The subject is one of the changed decisions, so the thread opens with a highlighted card,
    // and the next refresh has to keep that highlight while the card moves to second place.
    ui->setSubjectID(QStringLiteral("dec_3"));
    ui->setRoute(WorkRoute::thread("task_1"));
    expectLikeAFreshWindow("thread");
    context->set("openTasks",
                 JSONValue::array({task("task_1", "Reconnect on wake", "blocked", "Now blocked."),
                                   task("task_2", "Login timeout", "done")}));
    context->set("proposedDecisions",
                 JSONValue::array({record("dec_4", "Drop the heartbeat"),
                                   record("dec_3", "Keep a heartbeat", "Ping often. Drop late.")}));
    // The goal gets a new id and not only new words, so its card stands for another record.
    context->set("goal", record("goal_2", "Ship it", "Soon."));
    // No message of the old list stays, so all its rows have to go.
    messages->set("items", JSONValue::array({message("m4", "Cy", "Blocked on the driver.")}));
    refresh();
    expectLikeAFreshWindow("thread after a refresh");

    ui->setSubjectID(QStringLiteral("task_2"));
    ui->setRoute(WorkRoute::needsYou());
    context->set(
        "needsYou",
        JSONValue::array({attention("dec_4", "Drop the heartbeat?", "proposed_decision_actionable"),
                          attention("task_2", "Login timeout is done", "assigned_open_task")}));
    // With coverage no longer complete, the list has to admit that it may lack entries.
    context->set("attentionCoverage", JSONValue::object({{"completeUnderRules", false}}));
    refresh();
    expectLikeAFreshWindow("needs you after a refresh");

    // The open thread's task goes away.
    ui->setRoute(WorkRoute::thread("task_1"));
    // The route still points to "task_1", which no longer exists, so the window has to give up a
    // page while it is open.
    context->set("openTasks", JSONValue::array({task("task_2", "Login timeout", "done")}));
    refresh();
    expectLikeAFreshWindow("thread removed");

    // Loaded, failed, loaded.
    ui->setRoute(WorkRoute::thread("task_2"));
    // The copy is needed for the way back. Replacing the stored reply also ends the life of what
    // `context` points into, so `context` is not used from here on.
    const JSONValue loadedReply = service.replies["get_workspace_context"];
    service.replies["get_workspace_context"] =
        JSONValue::object({{"ok", false}, {"message", "The workspace service is restarting."}});
    // The store now holds an error where it held a loaded workspace; the thread has to make room
    // for the error page and return after the next refresh.
    refresh();
    expectLikeAFreshWindow("failed");
    service.replies["get_workspace_context"] = loadedReply;
    refresh();
    expectLikeAFreshWindow("loaded again");

    // Another workspace: connecting while it loads, then its own work.
    const JSONValue website = JSONValue::object({{"id", "ws_2"}, {"name", "Website"}});
    // The first workspace stays selected for now; only the choice in the menu grows.
    service.replies["list_workspaces"] = ok(JSONValue::array({workspace, website}));
    refresh();
    // Built from the loaded reply, so fields that are not changed here, such as the people, stay
    // as they were in the first workspace.
    JSONValue websiteReply = loadedReply;
    auto *websiteContext = (*websiteReply.objectValue())["result"].objectValue();
    websiteContext->set("workspace", website);
    websiteContext->set("openTasks", JSONValue::array({task("web_1", "New landing page", "open")}));
    websiteContext->set("needsYou", JSONValue::array());
    websiteContext->set("findings", JSONValue::array());
    // The field is removed and not emptied, as a workspace may have no goal, and the card from the
    // first workspace must then disappear.
    websiteContext->erase("goal");
    service.replies["get_workspace_context"] = websiteReply;
    // The replies for messages and sessions name their workspace too, so they are moved to the new
    // one along with the context.
    messages->set("workspaceId", "ws_2");
    messages->set("items", JSONValue::array());
    sessions->set("workspaceId", "ws_2");
    sessions->set("sessions", JSONValue::array());
    // Holds the calls that the selection makes, so the state in between lasts long enough to be
    // compared.
    service.gate->shut = true;
    auto selecting = store->selectWorkspace(QStringLiteral("ws_2"));
    expectLikeAFreshWindow("switching workspace");
    service.gate->open();
    // The gate has to be open by now: the held call waits for its signal, and this wait would
    // otherwise not end.
    QCoro::waitFor(std::move(selecting));
    ui->setRoute(WorkRoute::allWork());
    expectLikeAFreshWindow("other workspace");
}

TEST_F(WorkWindowUpdateTest, SampleStepsShowWhatAFreshWindowShows) {
    // With the sample's own conversation, composer and details.
    store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                  UserDefaults::standard());
    ui = std::make_unique<WorkUI>(true);
    // Fills the services with the sample's parts before the window receives them. The comparison
    // hands the same services to its fresh window, so both show the sample conversation.
    installWorkSample(services, *ui);
    view = std::make_unique<WorkWindowView>(
        *store, *ui, [] {}, [] {}, WorkMessagesClient(service.transport()), services);
    view->resize(1180, 780);
    view->show();
    expectLikeAFreshWindow("sample thread");
    ui->setSampleHandoff(true);
    expectLikeAFreshWindow("handoff");
    // The subject is an item of the list that opens next, so its row is highlighted there from the
    // start.
    ui->setSubjectID(QStringLiteral("login"));
    ui->setRoute(WorkRoute::allWork());
    expectLikeAFreshWindow("all work");
    ui->setRoute(WorkRoute::thread("login"));
    expectLikeAFreshWindow("login");
    // Goes back to the state of the first step, but in a window that has been through the others;
    // nothing of the handoff may remain.
    ui->setSampleHandoff(false);
    ui->setRoute(WorkRoute::thread("restore"));
    // A width of 900 is below the 940 that the details column needs, so the column hides in a
    // window that has shown it. Its old content is left out of the comparison.
    view->resize(900, 780);
    expectLikeAFreshWindow("restore, narrow");
}

} // namespace

#include "WorkWindowTests.moc"
