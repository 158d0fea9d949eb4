// The desktop main window as the notch shell opens it: through the notch store's request, as
// the legacy panel's More does, over the gallery's hook sink (frames and a held request) and
// the stand-in ledger viewer. Every destination, the settings panes, the onboarding steps and
// the command palette.

#include "Gallery/GalleryFixture.h"

#include "Overbrow/Design/LookPageHeader.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Desktop/CommandPalettePanel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/InboxAttentionPage.h"
#include "Overbrow/Desktop/MainSidebarView.h"
#include "Overbrow/Desktop/MainWindowController.h"
#include "Overbrow/Desktop/MainWindowView.h"
#include "Overbrow/Desktop/NeedsYouController.h"
#include "Overbrow/Desktop/OnboardingFlowView.h"
#include "Overbrow/Desktop/OnboardingPresenter.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/Desktop/SecurityDecisionsSection.h"
#include "Overbrow/Desktop/SettingsPageView.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/AppStore.h"

#include "Support/StandInServer.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace overbrow;
using gallery::GalleryTest;

namespace {

// The stand-in ledger viewer, named to the pages through the environment for the test's length.
class LedgerViewerStandIn {
public:
    // The server is a member and so is built before this body runs, which is why its port can go
    // into the address. The token in the environment has to equal the one on the server's command
    // line.
    LedgerViewerStandIn()
        : server_(QStringLiteral(OVERBROW_PYTHON3), QStringLiteral("ostrel_companion.py"),
                  {QStringLiteral("--role"), QStringLiteral("viewer"), QStringLiteral("--token"),
                   QStringLiteral("gallery-token")}) {
        qputenv("OSTREL_APP_VIEWER_URL",
                QStringLiteral("http://127.0.0.1:%1").arg(server_.port()).toUtf8());
        qputenv("OSTREL_APP_VIEWER_TOKEN", "gallery-token");
    }
    // Clears both variables so that later tests in the same process do not look for a server that
    // has gone.
    ~LedgerViewerStandIn() {
        qunsetenv("OSTREL_APP_VIEWER_URL");
        qunsetenv("OSTREL_APP_VIEWER_TOKEN");
    }
    bool started() const { return server_.started(); }

private:
    testsupport::StandInServer server_;
};

class DesktopGalleryTest : public GalleryTest {
protected:
    // Frames of two sessions, one held request and one queued follow-up, then the window
    // opened as More opens it.
    MainWindow *open(std::optional<MainRoute> route = std::nullopt) {
        installMainWindowSeams();
        if (!viewer.started())
            return nullptr;
        // These frames and the request below make one session of each kind: codex has a prompt and
        // is working, pi has stopped and is done, claude-code waits on its held request. The
        // Agents caption later counts exactly these.
        if (!send(gallery::hookEvent("UserPromptSubmit", "s-a"), {"codex", 4102, "ttys002"}) ||
            !send(gallery::hookEvent("Stop", "s-b"), {"pi", 4104, "ttys004"}))
            return nullptr;
        held = hold(gallery::bashPermission("git push origin main", "s-c"),
                    {"claude-code", 4103, "ttys003"});
        if (!held)
            return nullptr;
        // The source of the "1 follow-up queued" line and of the codex entry in the Inbox.
        PromptQueue::shared().queue("codex", "rerun the flaky test");
        if (route)
            store().requestOpenMainWindow(*route);
        else
            store().requestOpenMainWindow();
        // Looked up right after the request, without a wait, so the window has to be created
        // within that call. The cast gives null if the store has no controller or one of another
        // type.
        auto *controller = dynamic_cast<MainWindowController *>(store().mainWindowController());
        if (!controller || !controller->window())
            return nullptr;
        window = controller->window();
        window->resize(1180, 820);
        if (!showWindow(window, {1180, 820}))
            return nullptr;
        return window;
    }
    MainWindowView *view() const { return window->view(); }
    // The row is used unchecked, so the id has to be one the sidebar has, spelled as in its list.
    void select(const QString &id) { view()->sidebar()->row(id)->click(); }

    LedgerViewerStandIn viewer;
    std::optional<gallery::HeldRequest> held;
    // Set by open() and not owned here: it comes from the store's window controller, and the
    // fixture does not delete it.
    MainWindow *window = nullptr;
};

QString shotName(const QString &id) {
    return QStringLiteral("desktop-") + id.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

} // namespace

// The nine sidebar rows, each with its page: the Inbox with the held request and the ledger's
// decisions, the live Agents page, the digest, the status pages, the ledger pages.
TEST_F(DesktopGalleryTest, EveryDestinationFromTheSidebar) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(window->windowTitle(), "Tarnwick");
    // With no route given, the window starts on the Inbox.
    EXPECT_EQ(view()->selection().id, "Inbox");
    EXPECT_TRUE(reads(window, {u"Inbox — partly built"_qs, u"Settings — built"_qs,
                               u"While I was gone — partly built"_qs, "Commands"}));
    struct Page {
        const char *id;
        QStringList texts;
    };
    // Built from the held request's own summary, so the Inbox entry is compared with what was
    // really sent.
    const QString claude =
        QStringLiteral("claude-code: ") + QString::fromStdString(held->request().summary);
    // An empty list, as for Recall, leaves the title and the scroll bars as the checks on that
    // page.
    const Page pages[] = {
        {"Inbox",
         {"Decisions waiting for you.", "AGENT TOOL PERMISSIONS", claude,
          u"codex — queued follow-up:"_qs, "SECURITY DECISIONS"}},
        {"While I was gone",
         {"What happened while you were away.", "1 approval waiting on you", "1 follow-up queued",
          "HELD APPROVALS"}},
        {"Agents",
         {"EVENTS", "All", "Waiting on you", "HOOK INSTALLER", "Install", "Remove",
          "QUEUE A FOLLOW-UP"}},
        {"Sessions", {"Your local session history.", "SESSIONS"}},
        {"Investigations",
         {"Read-only. Reads happen when this page appears, on Refresh and when "
          u"you open an investigation — nothing polls. Decisions and lessons "
          u"are decided on the Needs-you surface, not here."_qs}},
        {"Recall", {}},
        {"Models", {"The models in use.", "OpenAI"}},
        {"Connections", {"PROVIDER KEYS", "HOOK SINK", "POLICY", "PACKS", "No packs"}},
        {"Settings", {"This computer", "Hook sink on at launch", "Run at login"}},
    };
    for (const Page &page : pages) {
        const QString id = QString::fromLatin1(page.id);
        select(id);
        // The title is compared at once, so the page has to change within the click. The texts
        // below get a wait, because they may depend on data that arrives later.
        EXPECT_EQ(view()->column()->header()->title(), id);
        ASSERT_TRUE(eventually([&] { return shows(window, page.texts); }, page.id))
            << shows(window, page.texts).message();
        if (id == "Investigations") {
            ASSERT_TRUE(eventually([&] { return reads(window, {"Flaky checkout test"}); },
                                   "the investigations read"));
        }
        if (id == "Inbox") {
            ASSERT_TRUE(
                eventually([&] { return shows(window, {"Pin the clock in the checkout test"}); },
                           "the needs-you read"));
        }
        // The dark page scrolls with the thin bars, never the style's light track and arrows.
        for (const QScrollBar *bar : window->findChildren<QScrollBar *>()) {
            // Bars hidden inside the window are passed over; what counts is the page now on show.
            if (!bar->isVisibleTo(window))
                continue;
            // Compares the whole style sheet for the bar's direction, so a bar left with the
            // default style fails and is named by its page and its parent's class.
            EXPECT_EQ(bar->styleSheet(),
                      bar->orientation() == Qt::Vertical
                          ? LookScrollBars::thinVertical(LookScrollBars::panelHandle())
                          : LookScrollBars::thinHorizontal(LookScrollBars::panelHandle()))
                << page.id << " " << bar->parentWidget()->metaObject()->className();
        }
        saveShot(window, shotName(id));
    }
    // The Agents page counts every session the feed knows.
    select(QStringLiteral("Agents"));
    // The three sessions from open() give the sum: 1 working + 1 waiting + 1 done = 3.
    EXPECT_TRUE(
        eventually([&] { return reads(window, {"3 agents: 1 working, 1 waiting on you, 1 done"}); },
                   "the caption"))
        << accessibleNames(window).join(" | ").toStdString();
}

// Settings: the four panes of their own and a catalogue pane; Setup opens the onboarding
// window, whose eight steps are walked with Next and its last button opens the main window.
TEST_F(DesktopGalleryTest, SettingsPanesAndOnboarding) {
    ASSERT_NE(open(), nullptr);
    select(QStringLiteral("Settings"));
    // Taken once and used for all the panes, so switching sections must keep this page and change
    // only what is inside it.
    auto *settings = qobject_cast<SettingsPageView *>(view()->column()->page());
    ASSERT_NE(settings, nullptr);
    struct Pane {
        SettingsSection section;
        const char *shot;
        QStringList texts;
    };
    const Pane panes[] = {
        {SettingsSection::thisMac,
         "desktop-settings-this-mac",
         {"Hook sink on at launch", "Usage counts", "Crash reports"}},
        {SettingsSection::assistant, "desktop-settings-assistant", {"Provider", "API key"}},
        {SettingsSection::privacy,
         "desktop-settings-privacy",
         {"Awareness shows in", "Check for changes", "Hide details on screen shares",
          "What the shell reads"}},
        {SettingsSection::voice,
         "desktop-settings-voice",
         {"Voice", u"docs/desktop-app-spec.md §6.1 (Voice)"_qs}},
        {SettingsSection::setup,
         "desktop-settings-setup",
         {"Run setup again", "Run onboarding again"}},
    };
    for (const Pane &pane : panes) {
        settings->sectionRow(pane.section)->click();
        ASSERT_TRUE(eventually([&] { return shows(window, pane.texts); }, pane.shot))
            << shows(window, pane.texts).message();
        // The title comes from the same table as the pane's section, so a row that opened the
        // wrong pane or lost its label shows up here.
        EXPECT_TRUE(reads(
            window, {QStringLiteral("Settings section ") + SettingsSections::title(pane.section)}));
        if (pane.section == SettingsSection::thisMac) {
            EXPECT_TRUE(reads(window, {"Hook sink socket", "Run at login (system truth)",
                                       u"Agent hooks — Claude Code"_qs}));
        }
        saveShot(window, QString::fromLatin1(pane.shot));
    }
    // Relies on Setup being the last pane in the list: its button has to be on screen for the
    // clicks that follow.
    EXPECT_TRUE(reads(window, {"Settings section This computer", "Run onboarding again"}));

    // "Run onboarding again", twice: one window.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(eventually(
            [&] {
                // Searches afresh on each try and matches visible buttons only. Returning right
                // after the click keeps it to one click per round; false makes the wait try again.
                for (auto *b : settings->findChildren<QAbstractButton *>())
                    if (b->isVisible() && b->text() == "Run onboarding again") {
                        b->click();
                        return true;
                    }
                return false;
            },
            "the onboarding button"));
    // The presenter is asked for the window after both clicks, so this is the one left for the
    // user to see.
    QWidget *onboarding = OnboardingPresenter::shared().window();
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(onboarding));
    EXPECT_EQ(onboarding->windowTitle(), u"Tarnwick — Setup"_qs);
    auto *flow = onboarding->findChild<OnboardingFlowView *>();
    ASSERT_NE(flow, nullptr);
    for (OnboardingStep step : OnboardingSteps::allCases) {
        // Checked at the top of each pass, so it also proves that the previous Next moved on by
        // exactly one step, in the order of allCases.
        ASSERT_EQ(flow->model().step, step);
        EXPECT_TRUE(
            shows(onboarding, {OnboardingSteps::title(step), OnboardingSteps::progress(step)}));
        if (step == OnboardingStep::agents) {
            EXPECT_TRUE(eventually(
                [&] { return reads(onboarding, {u"Open the Agents tab — hook installer"_qs}); },
                "the installer card"));
        }
        saveShot(onboarding, QStringLiteral("desktop-onboarding-") + OnboardingSteps::id(step));
        // The last step has no Next to press; leaving the flow there is up to the button used
        // below.
        if (step != OnboardingStep::done)
            flow->nextButton()->click();
    }
    EXPECT_TRUE(reads(onboarding, {"Back", "Close", "Open the main window"}));
    flow->openButton()->click();
    // Checked without a wait, so the click has to hide the setup window before it returns.
    EXPECT_FALSE(onboarding->isVisible());
    EXPECT_TRUE(window->isVisible());
}

// The palette with every page, narrowed to "inb", and with nothing left; choosing the Inbox.
TEST_F(DesktopGalleryTest, CommandPaletteFiltersThePages) {
    ASSERT_NE(open(), nullptr);
    // Starts away from the Inbox, so that ending on it can only be the palette's doing.
    select(QStringLiteral("Recall"));
    view()->column()->commandsButton()->click();
    CommandPalettePanel *palette = view()->palette();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(eventually([&] { return palette->isVisible(); }, "the palette"));
    // With no filter the palette offers as many rows as the sidebar has pages.
    EXPECT_EQ(palette->rows().size(), 9);
    EXPECT_TRUE(reads(window, {"Filter pages", "Close", "While I was gone", "Recall"}));
    saveShot(window, "desktop-palette");
    palette->field()->setText(QStringLiteral("inb"));
    // "inb" fits Inbox alone among the nine titles, and it fits although the title has a capital
    // letter.
    EXPECT_EQ(palette->rows().size(), 1);
    saveShot(window, "desktop-palette-inb");
    palette->field()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(shows(window, {"No pages", "No destination title matches that."}));
    saveShot(window, "desktop-palette-none");
    // Filters again because the last text left nothing to choose; front() needs a row to be there.
    palette->field()->setText(QStringLiteral("inb"));
    palette->rows().front()->click();
    // Choosing a row has two effects, both in place when the click returns: the palette closes and
    // the page is selected.
    EXPECT_FALSE(view()->commandsOpen());
    EXPECT_EQ(view()->selection().id, "Inbox");
}

// Routes as the awareness host sends them: a held request in lower case finds its entry; a
// decision opens in the security decisions.
TEST_F(DesktopGalleryTest, InboxFollowsRoutes) {
    // The route is handed over with the request that first creates the window, while the two
    // routes after it reach a window that is already open.
    ASSERT_NE(open(MainRoute::investigation("inv_1")), nullptr);
    EXPECT_EQ(view()->selection().id, "Investigations");
    // QUuid writes its digits in lower case, and the route carries them without braces. The page's
    // own form of the id is compared below, so the two spellings have to lead to the same entry.
    store().requestOpenMainWindow(
        MainRoute::heldRequest(held->id().toString(QUuid::WithoutBraces).toStdString()));
    auto *inbox = qobject_cast<InboxAttentionPage *>(view()->column()->page());
    ASSERT_NE(inbox, nullptr);
    const auto records = approvals().pendingRecords();
    // Makes sure that records[0] exists and is the one request held in open().
    ASSERT_EQ(records.size(), 1u);
    ASSERT_TRUE(eventually(
        [&] { return inbox->highlightedHeld() == InboxAttentionPage::idText(records[0].id); },
        "the highlighted request"));
    // The first route has to be taken from the store before the next is sent, so that the two
    // cannot be confused.
    ASSERT_TRUE(eventually([&] { return !store().pendingMainRoute(); }, "the route taken"));
    store().requestOpenMainWindow(MainRoute::decision("dec_1"));
    ASSERT_TRUE(eventually(
        [&] {
            // Runs again and again until the page is ready, so the section's controller is tested
            // for null before it is asked. The expanded entry is named by kind and id, as in
            // "decision:dec_1".
            auto *section = inbox->section();
            return section->controller() &&
                   section->controller()->expanded() == std::optional<QString>("decision:dec_1");
        },
        "the decision expanded"));
    // A route that has been followed is cleared, so it is not applied a second time.
    EXPECT_FALSE(view()->pageRoute().value());
    saveShot(window, "desktop-inbox-routed");
}
