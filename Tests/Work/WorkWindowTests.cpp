#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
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
#include <QCoroTask>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <map>

using namespace overbrow;
using tarnwick::JSONValue;

namespace {

// Answers the workspace service's calls from canned envelopes, by method.
struct FakeService {
    std::map<std::string, JSONValue> replies;
    int status = 200;
    int calls = 0;
    std::map<std::string, int> callsOf;

    TarnwickViewerClient::Transport transport() {
        return [this](QNetworkRequest, QByteArray body)
                   -> QCoro::Task<std::expected<TarnwickHTTPReply, TarnwickTransportError>> {
            ++calls;
            const auto call = JSONValue::parse(body.toStdString());
            const std::string method = *(*call)["method"]->stringValue();
            ++callsOf[method];
            const auto it = replies.find(method);
            const JSONValue reply =
                it != replies.end()
                    ? it->second
                    : JSONValue::object({{"ok", false}, {"message", "Unknown method."}});
            co_return TarnwickHTTPReply{status, QByteArray::fromStdString(reply.canonical())};
        };
    }
};

JSONValue ok(JSONValue result) {
    return JSONValue::object({{"ok", true}, {"result", std::move(result)}});
}

JSONValue record(const char *id, const char *title, const char *detail = "",
                 const char *path = nullptr) {
    JSONValue r = JSONValue::object({{"id", id}, {"title", title}, {"detail", detail}});
    if (path != nullptr)
        r.objectValue()->set("uriOrPath", path);
    return r;
}

JSONValue attention(const char *id, const char *summary, const char *reason) {
    return JSONValue::object(
        {{"id", id}, {"kind", "k"}, {"summary", summary}, {"status", "open"}, {"reason", reason}});
}

const JSONValue workspace = JSONValue::object({{"id", "ws_1"}, {"name", "Desktop app"}});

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
    for (auto *label : root->findChildren<WorkLabel *>()) {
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
    const QByteArray dir = qgetenv("OVERBROW_TEST_BINARY_DIR");
    if (dir.isEmpty())
        return;
    const QString folder = QString::fromLocal8Bit(dir) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    widget->grab().save(folder + QStringLiteral("/work-window-") + name + QStringLiteral(".png"));
}

class WorkWindowTest : public ::testing::Test {
protected:
    void build(bool refresh, bool sample = false) {
        store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                      UserDefaults::standard());
        ui = std::make_unique<WorkUI>(sample);
        view = std::make_unique<WorkWindowView>(
            *store, *ui, [] {}, [] {}, WorkMessagesClient(service.transport()));
        if (refresh)
            QCoro::waitFor(store->refresh());
        view->resize(1180, 780);
        view->show();
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        view->rebuildNow();
        QCoreApplication::processEvents();
    }
    QStringList texts() { return shownTexts(view.get()); }

    FakeService service;
    std::unique_ptr<TarnwickViewerStore> store;
    std::unique_ptr<WorkUI> ui;
    std::unique_ptr<WorkWindowView> view;
};

TEST_F(WorkWindowTest, LoadingShowsConnecting) {
    serveLoaded(service);
    build(false);
    EXPECT_TRUE(texts().contains("Connecting to Tarnwick…"));
    EXPECT_TRUE(texts().contains("Your work will appear here."));
    saveShot(view.get(), "loading");
}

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
    EXPECT_EQ(ui->board(*store).phase, WorkPhase::noWork());
    // With no open work the all-work list shows at once.
    EXPECT_TRUE(texts().contains("All work"));
    EXPECT_TRUE(texts().contains("No workspace yet"));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("Needs you"));
    EXPECT_TRUE(shown.contains("No workspace yet"));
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
    EXPECT_TRUE(shown.contains("Review the question  →"));
    EXPECT_TRUE(shown.contains("Open the task  →"));
    EXPECT_TRUE(shown.contains("Not part of this view, so it can’t be opened here."));
    EXPECT_FALSE(rows[2]->isEnabled());
    // The badge counts the complete list.
    bool badge = false;
    for (auto *label : view->findChildren<WorkLabel *>(QStringLiteral("workBadge")))
        badge = badge || (label->isVisibleTo(view.get()) && label->text() == "3");
    EXPECT_TRUE(badge);
    saveShot(view.get(), "loaded-needs-you");

    // Pressing the task row opens its thread with the task as subject.
    QTest::mouseClick(rows[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(ui->route(), WorkRoute::thread("task_2"));
    EXPECT_EQ(ui->subjectID(), QStringLiteral("task_2"));
}

TEST_F(WorkWindowTest, LoadedOverviewShowsTheWorkspace) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::allWork());
    settle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return texts().contains("Can we <i>retry</i> on wake?"); }, 2000));
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("Desktop app"));
    EXPECT_TRUE(shown.contains("Ship the <b>desktop</b> companion")) << "markup is shown as text";
    EXPECT_TRUE(shown.contains("◇  Decision · Proposed"));
    EXPECT_TRUE(shown.contains("◇  Decision · Accepted"));
    EXPECT_TRUE(shown.contains("Ada · owner"));
    EXPECT_TRUE(shown.contains("Showing the latest 2 of 3 messages."));
    EXPECT_TRUE(shown.contains("↗  Proposed Decision"));
    EXPECT_TRUE(shown.contains("No sources recorded.") == false);
    for (auto *label : view->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    saveShot(view.get(), "loaded-overview");
}

TEST_F(WorkWindowTest, LoadedThreadShowsDetailsFromWidth940) {
    serveLoaded(service);
    build(true);
    ui->setSubjectID(QStringLiteral("dec_1"));
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return texts().contains("Yes. I proposed a backoff."); }, 2000));
    EXPECT_TRUE(view->showsDetails());
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("Reconnect agent sessions"));
    EXPECT_TRUE(shown.contains("Desktop app  /  In Progress"));
    EXPECT_TRUE(shown.contains("Task · In Progress"));
    EXPECT_TRUE(shown.contains("Work details"));
    EXPECT_TRUE(shown.contains("1 finding"));
    EXPECT_TRUE(shown.contains("2 decisions"));
    EXPECT_TRUE(shown.contains("1 proposed"));
    EXPECT_TRUE(shown.contains("1 source"));
    EXPECT_TRUE(shown.contains("Sending messages isn’t available in this app yet.  ") ||
                std::any_of(shown.begin(), shown.end(), [](const QString &t) {
                    return t.startsWith(
                        "Sending messages isn’t available in this app yet.  Updated ");
                }));
    // The highlighted decision is the subject and opens its detail.
    bool expanded = false;
    for (auto *card : view->findChildren<WorkRecordCard *>()) {
        if (card->property("workIdentity").toString() == "dec_1")
            expanded = card->isExpanded() && card->isHighlighted();
    }
    EXPECT_TRUE(expanded);
    EXPECT_TRUE(shown.contains("Retry five times. Then give up."));
    saveShot(view.get(), "loaded-thread");
    for (auto *scroll : view->findChildren<WorkSubjectScroll *>()) {
        if (scroll->isVisibleTo(view.get()))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
    saveShot(view.get(), "loaded-thread-conversation");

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
    ui->setRoute(WorkRoute::thread("nope"));
    settle();
    EXPECT_TRUE(texts().contains("Choose a piece of work"));
    EXPECT_FALSE(view->showsDetails());
}

TEST_F(WorkWindowTest, DarkAppearance) {
    serveLoaded(service);
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x1C, 0x1A, 0x18));
    dark.setColor(QPalette::WindowText, QColor(0xEF, 0xED, 0xEC));
    dark.setColor(QPalette::Base, QColor(0x27, 0x24, 0x21));
    dark.setColor(QPalette::Text, QColor(0xEF, 0xED, 0xEC));
    QApplication::setPalette(dark);
    build(true);
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return texts().contains("Yes. I proposed a backoff."); }, 2000));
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
    const QImage shot = view->grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 400).rgb() & 0xFFFFFF, 0xF0ECE5u);
    EXPECT_EQ(shot.pixelColor(215, 400).rgb() & 0xFFFFFF, 0xE8E1D7u) << "divider after 215";
    EXPECT_EQ(shot.pixelColor(600, 300).rgb() & 0xFFFFFF, 0xFDFBF7u);
}

TEST_F(WorkWindowTest, SampleThreadAndReadyToast) {
    build(false, true);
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
    EXPECT_EQ(navs,
              (QStringList{"Needs you", "All work", "Restore agent sessions",
                           "Login session timeout", "Onboarding refresh", "Release checklist"}));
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
    ui->setNotice(std::nullopt);
    settle();
    EXPECT_TRUE(texts().contains("Ready when you are"));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    EXPECT_FALSE(texts().contains("Ready when you are"));
    EXPECT_TRUE(texts().contains("Review the question  →"));
}

TEST_F(WorkWindowTest, PresentsDialogsAboutTheSubject) {
    serveLoaded(service);
    std::vector<std::pair<WorkSheet, std::optional<QString>>> asked;
    QPointer<QWidget> shown;
    store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                  UserDefaults::standard());
    ui = std::make_unique<WorkUI>(false);
    WorkWindowServices services;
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
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, QStringLiteral("task_1")) << "the open thread is the subject";
    ASSERT_TRUE(shown);
    shown->window()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui->sheet()) << "closing the dialog clears the open dialog";
    ui->setSubjectID(QStringLiteral("dec_1"));
    ui->setSheet(WorkSheet::decide);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].second, QStringLiteral("dec_1"));
    // Another kind replaces the shown dialog.
    ui->setSheet(WorkSheet::review);
    ASSERT_EQ(asked.size(), 3u);
    ui->setSheet(std::nullopt);
    QCoreApplication::processEvents();
}

TEST_F(WorkWindowTest, AgentsOnThisComputer) {
    serveLoaded(service);
    int agentSettings = 0;
    store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                  UserDefaults::standard());
    ui = std::make_unique<WorkUI>(false);
    view = std::make_unique<WorkWindowView>(
        *store, *ui, [] {}, [&] { ++agentSettings; }, WorkMessagesClient(service.transport()));
    view->setAgents([] {
        WorkAgentsInput input;
        input.installed = {TarnwickHarnessID::codex, TarnwickHarnessID::opencode};
        input.failed = {TarnwickHarnessID::opencode};
        input.sessions = {{"claude-code:1", "claude-code", "Review <the> diff", true}};
        return input;
    });
    QCoro::waitFor(store->refresh());
    view->resize(1180, 780);
    view->show();
    settle();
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
    notConnected->click();
    EXPECT_EQ(agentSettings, 1);
    // Tooltips are escaped, never read as markup.
    bool escaped = false;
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
    EXPECT_EQ(entries, (QStringList{"-", "New workspace…", "Refresh"}));
    EXPECT_EQ(menuButton->accessibleName(), "Workspace");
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
    EXPECT_EQ(entries,
              (QStringList{"Desktop app", "-", "New workspace…", "Invite people…", "Refresh"}));
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    menuButton = view->findChild<QToolButton *>(QStringLiteral("workWorkspaceMenu"));
    for (auto *b : view->findChildren<QToolButton *>(QStringLiteral("workWorkspaceMenu")))
        if (b->isVisibleTo(view.get()))
            menuButton = b;
    menuButton->menu()->actions()[0]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui->route() == WorkRoute::allWork(); }, 2000));
    EXPECT_EQ(ui->route(), WorkRoute::allWork()) << "the route moves once the selection loaded";
}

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
    QCoro::waitFor(store->refresh());
    view->show();
    EXPECT_TRUE(raw->isAttached());
    raw->attach(*store);
    // A new needs-you item while away: one alert, from one subscription.
    auto &reply = service.replies["get_workspace_context"];
    auto *result = (*reply.objectValue())["result"].objectValue();
    (*result)["needsYou"].arrayValue()->push_back(attention("new_1", "A new question", "x"));
    QCoro::waitFor(store->refresh());
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0], QStringList{"A new question"});
}

QStringList menuEntries(QWidget *view) {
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
    EXPECT_EQ(menuEntries(view.get()), (QStringList{"Change status…", "Add context…"}));
    // Without a last update the footer is the sentence alone; "Mark done…" opens the review.
    for (auto *button : view->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(view.get()) && button->text() == "Mark done…")
            button->click();
    }
    EXPECT_EQ(ui->subjectID(), QStringLiteral("task_2"));
    EXPECT_EQ(ui->sheet(), WorkSheet::review);
}

TEST_F(WorkWindowTest, SampleThreadMenus) {
    build(false, true);
    EXPECT_EQ(menuEntries(view.get()), (QStringList{"Review handoff →", "Decide the approach…",
                                                    "Session status…", "Add context…"}));
    ui->setSampleHandoff(true);
    settle();
    EXPECT_EQ(menuEntries(view.get()), (QStringList{"Back to the research thread", "Review result…",
                                                    "Session status…", "Add context…"}));
    ui->setRoute(WorkRoute::thread("login"));
    settle();
    EXPECT_EQ(menuEntries(view.get()), QStringList{"Add context…"});
    ui->setRoute(WorkRoute::allWork());
    settle();
    // The sample list has its rows, a footer without a time and "New work".
    const auto shown = texts();
    EXPECT_TRUE(shown.contains("4 items"));
    EXPECT_TRUE(shown.contains("＋  New work"));
    EXPECT_TRUE(shown.contains("Release checklist"));
}

TEST_F(WorkWindowTest, EmptyContextShowsEveryEmptyState) {
    service.replies["list_workspaces"] = ok(JSONValue::array({workspace}));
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
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return texts().contains("No messages in this workspace yet."); }, 2000));
    auto shown = texts();
    for (const char *text :
         {"No open tasks.", "No agent sessions reported.", "More sessions may be available.",
          "No decisions recorded.", "No findings recorded.", "No sources recorded.",
          "No participants returned.", "Some results are truncated: tasks.",
          "No messages in this workspace yet.", "Shared by the whole workspace."})
        EXPECT_TRUE(shown.contains(text)) << text;
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const QString &t) { return t.startsWith("0 items  ·  Updated "); }));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    shown = texts();
    EXPECT_TRUE(shown.contains("Nothing needs you"));
    EXPECT_FALSE(
        shown.contains("This list may be incomplete because some results were truncated."));
    saveShot(view.get(), "empty-workspace");
}

TEST_F(WorkWindowTest, SessionsListNewestFirst) {
    serveLoaded(service);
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
    EXPECT_EQ(order, (QStringList{"Later", "Half", "Same1", "Same2", "None", "Bad"}));
}

WorkSubjectScroll *visibleScroll(QWidget *view) {
    for (auto *scroll : view->findChildren<WorkSubjectScroll *>()) {
        if (scroll->isVisibleTo(view))
            return scroll;
    }
    return nullptr;
}

WorkRecordCard *visibleCard(QWidget *view, const char *id) {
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
    const auto card = [&](const char *id) { return visibleCard(view.get(), id); };
    ASSERT_NE(card("finding_1"), nullptr);
    EXPECT_FALSE(card("finding_1")->isExpanded());
    // From the end of the list, the subject's card comes into view.
    WorkSubjectScroll *scroll = visibleScroll(view.get());
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ui->setSubjectID(QStringLiteral("goal_1"));
    settle();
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
    EXPECT_EQ(openRows, 2);
}

TEST_F(WorkWindowTest, RefreshUpdatesTheOverviewInPlace) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::allWork());
    settle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return texts().contains("Can we <i>retry</i> on wake?"); }, 2000));
    QPointer<WorkRecordCard> decision = visibleCard(view.get(), "dec_1");
    ASSERT_TRUE(decision);
    QAbstractButton *showMore = nullptr;
    for (auto *button : decision->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(decision) && button->text() == "Show more")
            showMore = button;
    }
    ASSERT_NE(showMore, nullptr);
    showMore->click();
    WorkSubjectScroll *scroll = visibleScroll(view.get());
    ASSERT_NE(scroll, nullptr);
    scroll->verticalScrollBar()->setValue(200);
    auto *menuButton = view->findChild<QToolButton *>(QStringLiteral("workWorkspaceMenu"));
    ASSERT_NE(menuButton, nullptr);
    QPointer<QAction> firstEntry = menuButton->menu()->actions().value(0);
    const int messageLoads = service.callsOf["list_messages"];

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
    EXPECT_EQ(visibleScroll(view.get()), scroll);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 200);
    // The unchanged workspace list leaves the menu alone; the conversation loads again.
    EXPECT_TRUE(firstEntry);
    EXPECT_EQ(menuButton->menu()->actions().value(0), firstEntry.data());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return service.callsOf["list_messages"] == messageLoads + 1; }, 2000));
}

TEST_F(WorkWindowTest, AppearanceChangeRecoloursTheShownWindow) {
    serveLoaded(service);
    build(true);
    ui->setRoute(WorkRoute::thread("task_1"));
    settle();
    const auto inkOf = [&](const char *name) {
        for (auto *label : view->findChildren<WorkLabel *>(QString::fromLatin1(name))) {
            if (label->isVisibleTo(view.get()))
                return label->palette().color(QPalette::WindowText);
        }
        return QColor();
    };
    EXPECT_EQ(inkOf("workThreadTitle"), WorkColor::ink.resolved(false));
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x1C, 0x1A, 0x18));
    dark.setColor(QPalette::WindowText, QColor(0xEF, 0xED, 0xEC));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(inkOf("workThreadTitle"), WorkColor::ink.resolved(true));
    EXPECT_TRUE(view->styleSheet().contains(WorkColor::line.resolved(true).name()))
        << "the scroll bars follow";
    QApplication::setPalette(saved);
    QCoreApplication::processEvents();
    EXPECT_EQ(inkOf("workThreadTitle"), WorkColor::ink.resolved(false));
}

QAccessibleInterface *accessible(QObject *object) {
    return QAccessible::queryAccessibleInterface(object);
}

QStringList menuItemNames(QAccessibleInterface *menu) {
    QStringList names;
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
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done || !button->menu()->isVisible())
            return;
        done = true;
        whileOpen(accessible(button));
        if (button->menu()->isVisible())
            button->menu()->close();
    });
    poll.start(10);
    open();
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
    const Case cases[] = {
        {"workWorkspaceMenu",
         "Workspace",
         {"Desktop app", "New workspace…", "Invite people…", "Refresh"}},
        {"workThreadMenu", "Thread options", {"Change status…", "Add context…"}},
    };
    for (const Case &c : cases) {
        QToolButton *button = nullptr;
        for (auto *b : view->findChildren<QToolButton *>(QString::fromLatin1(c.button))) {
            if (b->isVisibleTo(view.get()))
                button = b;
        }
        ASSERT_NE(button, nullptr) << c.button;
        QAccessibleInterface *iface = accessible(button);
        EXPECT_EQ(iface->role(), QAccessible::ButtonMenu) << c.button;
        EXPECT_EQ(iface->text(QAccessible::Name), c.name);
        EXPECT_EQ(iface->childCount(), 0) << "a closed menu is no child";
        ASSERT_TRUE(iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::showMenuAction()));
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
    threadMenu->setFocus(Qt::TabFocusReason);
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
    EXPECT_EQ(ui->subjectID(), QStringLiteral("task_1"));
}

// The names of the widgets that Tab reaches from the focused one, once round the window.
QStringList tabOrder(QWidget *view) {
    QStringList names;
    QWidget *first = QApplication::focusWidget();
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
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    // Every control in the tree has a name and a role of its own; decoration is hidden.
    int controls = 0;
    std::function<void(QAccessibleInterface *)> visit = [&](QAccessibleInterface *iface) {
        auto *widget = qobject_cast<QWidget *>(iface->object());
        if (widget != nullptr && !widget->isVisibleTo(view.get()))
            return;
        if (iface->state().focusable || iface->actionInterface() != nullptr) {
            const QString what = QString::fromLatin1(iface->object()->metaObject()->className());
            if (iface->state().focusable && !iface->state().invisible) {
                ++controls;
                EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << what.toStdString();
                EXPECT_NE(iface->role(), QAccessible::Client)
                    << what.toStdString() << " " << iface->text(QAccessible::Name).toStdString();
            }
        }
        for (int i = 0; i < iface->childCount(); ++i)
            visit(iface->child(i));
    };
    visit(accessible(view.get()));
    EXPECT_GT(controls, 20);
    EXPECT_TRUE(accessible(view->findChild<WorkAvatar *>())->state().invisible);

    // Tab goes through the sidebar, the thread and the details in the order they are shown,
    // also after a refresh has added a card between others.
    auto *result =
        (*service.replies["get_workspace_context"].objectValue())["result"].objectValue();
    (*result)["findings"].arrayValue()->push_back(
        record("finding_2", "Second finding", "", "/tmp/second.txt"));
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
    const QStringList start{
        "Needs you", "All work", "Sidebar", "Reconnect agent sessions", "Login timeout",
        "Workspace", "Settings", "Quit",    "Thread options",           "Reconnect agent sessions"};
    EXPECT_EQ(order.mid(0, start.size()), start);
    const auto at = [&](const char *name) { return order.indexOf(QString::fromUtf8(name)); };
    EXPECT_LT(at("Review Retry with backoff"), at("Open Sleep closes the socket"));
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
    const QImage unfocused = login->grab().toImage();
    login->setFocus(Qt::TabFocusReason);
    EXPECT_NE(login->grab().toImage(), unfocused);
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
    EXPECT_EQ(accessible(sidebar)->role(), QAccessible::Pane);
    const QImage plain = sidebar->grab().toImage();
    sidebar->setFocus(Qt::TabFocusReason);
    EXPECT_NE(sidebar->grab().toImage(), plain);
    EXPECT_FALSE(accessible(login)->state().selected);
    QTest::keyClick(login, Qt::Key_Return);
    EXPECT_EQ(ui->route(), WorkRoute::thread("task_2"));
    settle();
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
    EXPECT_EQ(decision->text(QAccessible::Description),
              "A proposed decision is waiting for you., Review the question  →");
    EXPECT_EQ(decision->childCount(), 0);
    EXPECT_TRUE(decision->state().selected) << "the subject is highlighted";
    EXPECT_TRUE(accessible(rows[2])->state().disabled);
    rows[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows[1], Qt::Key_Space);
    EXPECT_EQ(ui->route(), WorkRoute::thread("task_2"));
    ui->setRoute(WorkRoute::needsYou());
    settle();
    accessible(view->findChildren<WorkAttentionRow *>()[0])
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ui->sheet(), WorkSheet::decide);
    EXPECT_EQ(ui->subjectID(), QStringLiteral("dec_1"));
}

TEST_F(WorkWindowTest, NotificationsRefreshTheStoreInLiveModeOnly) {
    serveLoaded(service);
    build(true);
    const int before = service.calls;
    NotificationHub::shared().post(QStringLiteral("tarnwick.desktop.agentsDidConnect"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls > before; }, 2000));
    EXPECT_GT(service.calls, before);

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
    sample.show();
    NotificationHub::shared().post(QStringLiteral("tarnwick.desktop.deviceWorkspaceReady"));
    sample.refresh();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(sampleService.calls, 0);
    EXPECT_FALSE(raw->isAttached());
}

TEST_F(WorkWindowTest, SampleReadingSheetOpensTheDecisionAfterItCloses) {
    store = std::make_unique<TarnwickViewerStore>(TarnwickViewerClient(service.transport()),
                                                  UserDefaults::standard());
    ui = std::make_unique<WorkUI>(true);
    std::function<void(WorkReading)> read;
    std::function<void()> decide;
    std::optional<WorkReading> shownReading;
    WorkWindowServices services;
    services.makeSampleConversation = [&](const QString &, std::function<void(WorkReading)> r) {
        read = std::move(r);
        return new QWidget;
    };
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
    ASSERT_TRUE(read);
    read(WorkReading::brief);
    EXPECT_EQ(shownReading, WorkReading::brief);
    ASSERT_TRUE(decide);
    EXPECT_FALSE(ui->sheet());
    decide();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui->subjectID(), QStringLiteral("restore"));
    EXPECT_EQ(ui->sheet(), WorkSheet::decide);
}

} // namespace
