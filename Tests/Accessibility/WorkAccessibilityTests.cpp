#include "AccessibilityAudit.h"
#include "WorkSheets/SheetTestSupport.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Sample/WorkReadingSheet.h"
#include "Overbrow/Work/Sample/WorkSampleInstall.h"
#include "Overbrow/Work/Sheets/WorkDrafts.h"
#include "Overbrow/Work/Sheets/WorkSheetInstall.h"
#include "Overbrow/Work/Sheets/WorkSheetView.h"
#include "Overbrow/Work/Sheets/WorkWrites.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;
using namespace sheettest;
using tarnwick::JSONValue;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

bool activate(QWidget *window) {
    window->activateWindow();
    const bool active = QTest::qWaitForWindowActive(window);
    settle();
    return active;
}

// What a keyboard user meets on a surface: names, Tab order and focus rings.
void expectKeyboardAndReader(QWidget *surface, const char *what) {
    SCOPED_TRACE(what);
    const QStringList problems = a11ytest::problems(surface);
    EXPECT_EQ(problems, QStringList()) << lines(problems);
    const QList<QWidget *> stops = a11ytest::focusStops(surface);
    if (stops.isEmpty())
        return;
    const QStringList order = a11ytest::tabOrder(surface, stops.first());
    EXPECT_EQ(order.size(), stops.size()) << "Tab reaches every control:\n" << lines(order);
    const QStringList rings = a11ytest::focusRingProblems(surface);
    EXPECT_EQ(rings, QStringList()) << lines(rings);
}

struct Sheet {
    WorkSheet sheet;
    const char *name;
};
const Sheet sheets[] = {
    {WorkSheet::newWork, "New work"},       {WorkSheet::decide, "Decide"},
    {WorkSheet::review, "Review"},          {WorkSheet::sessionState, "Session state"},
    {WorkSheet::addContext, "Add context"}, {WorkSheet::newWorkspace, "New workspace"},
    {WorkSheet::appUse, "App use"},
};

// The Work window with every dialog and sample view installed, as the app wires it, over a
// workspace with a little of everything; sample mode when the parameter is true.
class WorkSurfaceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        serveWorkspace(
            service,
            JSONValue::array(
                {record("t1", "Reconnect sessions", "Sessions drop after sleep.", "in_review"),
                 record("t2", "Login timeout", "", "blocked")}),
            JSONValue::array({record("dec_1", "Retry with backoff", "Retry five times."),
                              record("dec_2", "Drop the socket", "")}),
            JSONValue::array({participant("h1", "Ada", "human"),
                              participant("a1", "Codex (review bot)", "agent")}),
            JSONValue::array({session("s1", "Codex", "codex", "exited", "2026-01-01T10:00:00Z")}));
        sample = GetParam();
        store = std::make_unique<TarnwickViewerStore>(service.client(), UserDefaults::standard());
        ui = std::make_unique<WorkUI>(sample);
        WorkWindowServices services;
        installWorkSample(services, *ui);
        WorkSheetFactories factories;
        addWorkSampleDialogs(factories);
        installWorkSheets(services, *ui, *store, nullptr, std::move(factories), drafts,
                          WorkWrites{});
        window = std::make_unique<WorkWindowView>(
            *store, *ui, [] {}, [] {}, WorkMessagesClient(), services);
        if (!sample)
            QCoro::waitFor(store->refresh());
        window->resize(1180, 780);
        window->show();
        settle();
    }
    void TearDown() override {
        ui->setSheet(std::nullopt);
        settle();
    }

    // The dialog on the screen, over the window.
    QWidget *dialog() const {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != window.get() && top->isVisible() && !top->inherits("QMenu"))
                return top;
        }
        return nullptr;
    }
    QWidget *open(WorkSheet sheet) {
        ui->setSheet(sheet);
        settle();
        settle();
        QWidget *shown = dialog();
        if (shown != nullptr) {
            EXPECT_TRUE(activate(shown));
        }
        return shown;
    }

    bool sample = false;
    FakeService service;
    WorkDrafts drafts;
    std::unique_ptr<TarnwickViewerStore> store;
    std::unique_ptr<WorkUI> ui;
    std::unique_ptr<WorkWindowView> window;
};

TEST_P(WorkSurfaceTest, EveryPageOfTheWindow) {
    ASSERT_TRUE(activate(window.get()));
    const WorkRoute routes[] = {
        WorkRoute::needsYou(), WorkRoute::allWork(),
        WorkRoute::thread(sample ? QStringLiteral("restore") : QStringLiteral("t1"))};
    const char *names[] = {"Needs you", "All work", "Thread"};
    for (int i = 0; i < 3; ++i) {
        ui->setRoute(routes[i]);
        settle();
        settle();
        expectKeyboardAndReader(window.get(), names[i]);
    }
}

TEST_P(WorkSurfaceTest, EveryDialog) {
    ui->setRoute(WorkRoute::thread(QStringLiteral("t1")));
    for (const Sheet &s : sheets) {
        SCOPED_TRACE(s.name);
        QWidget *shown = open(s.sheet);
        if (shown == nullptr) {
            EXPECT_TRUE(sample && s.sheet == WorkSheet::newWorkspace) << "no dialog";
            continue;
        }
        expectKeyboardAndReader(shown, s.name);
        // Escape closes the dialog from wherever the focus is.
        const QList<QWidget *> stops = a11ytest::focusStops(shown);
        if (!stops.isEmpty())
            stops.last()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown,
                        Qt::Key_Escape);
        // The close button shows its press before it runs.
        EXPECT_TRUE(waitUntil([&] { return !ui->sheet().has_value(); }, 3000));
        ui->setSheet(std::nullopt);
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkSurfaceTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Sample" : "Live"; });

TEST(WorkReadingSheetAccessibility, ReadsOnceAndEscapeCloses) {
    for (WorkReading reading : {WorkReading::brief, WorkReading::taskContext}) {
        int closed = 0;
        WorkReadingSheet sheet(
            reading, [&] { ++closed; }, [] {});
        sheet.show();
        ASSERT_TRUE(activate(&sheet));
        expectKeyboardAndReader(&sheet, "reading");
        sheet.setFocus();
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return closed == 1; }, 3000));
    }
}

} // namespace
