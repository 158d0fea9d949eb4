/*
 * Exercises the closed strip, the peek and the open stage of the notch on their own, over a fake
 * service and a layout with fixed numbers. The fixture makes the store, the agent service, the
 * WorkUI and the model; a test then puts a stage on top and drives it through the model's size or
 * by calling it directly. What the stage asks of the outside comes back as entries in one shared
 * log, or as the board and actions given to the glance factory. Measured heights go the other way,
 * from stage to model, partly on later event loop turns, so tests wait on the model before they
 * compare.
 */
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/TarnwickNotchStages.h"
#include "Overbrow/Shell/TarnwickNotchSummary.h"
#include "Overbrow/Work/Glance/WorkGlancePieces.h"
#include "Overbrow/Work/Glance/WorkNotchGlance.h"

#include "ShellTestSupport.h"

#include <QCoroTask>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace overbrow;
using namespace shelltest;

namespace {

// Sets only the two frames: 900 high with 875 visible, so 25 are taken off the height. The rest of
// the snapshot keeps its defaults.
NotchLayout virtualNotchLayout() {
    NotchScreenSnapshot s;
    s.frame = {0, 0, 1440, 900};
    s.visibleFrame = {0, 0, 1440, 875};
    return NotchLayout::compute(s, NotchDimensions::awareness());
}

// Shared ground for the stage tests. build() must run before a stage is made, because the store,
// the agent service and the WorkUI are null until then.
class StagesTest : public ::testing::Test {
protected:
    // With needsYou below 0 no workspace is served and the store is never refreshed; with 0 or
    // more the workspace is served before the store is made, and the store has loaded it by the
    // time this returns.
    void build(bool sample, int needsYou = -1) {
        if (needsYou >= 0)
            service.serveWorkspace(needsYou);
        store = std::make_unique<TarnwickViewerStore>(service.client(), UserDefaults::standard());
        agents =
            std::make_unique<TarnwickAgentService>(UserDefaults::standard(), QuietAgentIO().io());
        ui = std::make_unique<WorkUI>(sample);
        // This refresh reaches the service too, so a test that counts calls after it needs a
        // baseline taken first.
        if (needsYou >= 0)
            QCoro::waitFor(store->refresh());
        model.setLayout(virtualNotchLayout());
        model.contentMode = NotchContentMode::awareness;
        // Only logs and leaves the size alone, so a test can see where the escape falls among the
        // other entries.
        model.onEscape = [this] { log << "escape"; };
    }
    TarnwickNotchOpenServices services() {
        TarnwickNotchOpenServices s;
        s.openWindowOn = [this](std::optional<WorkRoute> route, std::optional<WorkSheet> sheet) {
            // An entry reads "open", route, sheet, with "-" for an absent one: thread login
            // without a sheet gives "open thread:login -". Any route that is neither a thread nor
            // needsYou is logged as allWork.
            QString entry = "open ";
            entry += !route                                       ? "-"
                     : route->isThread()                          ? "thread:" + *route->threadID()
                     : route->kind() == WorkRoute::Kind::needsYou ? "needsYou"
                                                                  : "allWork";
            entry += " " + (sheet ? workSheetName(*sheet) : QString("-"));
            log << entry;
        };
        s.setSettingsTab = [this](const QString &tab) { log << "tab " + tab; };
        // Keeps the latest board and actions so that a test can fire the callbacks itself. Until
        // the first call lastActions is only default-made, which is why a test checks glances
        // before using it.
        s.makeGlance = [this](const WorkBoard &board, const NotchGlanceActions &actions) {
            ++glances;
            lastActions = actions;
            lastBoard = board;
            return new QWidget;
        };
        return s;
    }
    // The callbacks capture the fixture, and the stage is built on the store, agents and WorkUI
    // that build() replaces, so a stage has to be gone before build() runs again.
    std::unique_ptr<TarnwickNotchOpen> openStage() {
        return std::make_unique<TarnwickNotchOpen>(
            model, *store, *agents, [this] { log << "window"; }, *ui, services());
    }

    // Declared first and so destroyed last, after the store that was made from its client.
    FakeService service;
    std::unique_ptr<TarnwickViewerStore> store;
    std::unique_ptr<TarnwickAgentService> agents;
    std::unique_ptr<WorkUI> ui;
    OverbrowModel model;
    QStringList log;
    int glances = 0;
    NotchGlanceActions lastActions;
    std::optional<WorkBoard> lastBoard;
};

} // namespace

// The count is printed as it is up to 99 and capped from 100 on.
TEST(NotchClosedMark, CountsDotAndNothing) {
    EXPECT_EQ(TarnwickNotchClosed::markText(TarnwickNotchMark::needsYou(7)), "7");
    EXPECT_EQ(TarnwickNotchClosed::markText(TarnwickNotchMark::needsYou(99)), "99");
    EXPECT_EQ(TarnwickNotchClosed::markText(TarnwickNotchMark::needsYou(100)), "99+");
    EXPECT_EQ(TarnwickNotchClosed::markText(TarnwickNotchMark::workingDot(true)), "dot");
    EXPECT_EQ(TarnwickNotchClosed::markText(TarnwickNotchMark::workingDot(false)), "");
}

TEST_F(StagesTest, TheClosedStripIsOneButtonForAssistiveTechnology) {
    build(true);
    int opened = 0;
    TarnwickNotchClosed closed(model, *store, *agents, *ui, [&] { ++opened; });
    closed.resize(282, 32);
    closed.show();
    settle();
    EXPECT_EQ(closed.markShown(), "1");
    EXPECT_EQ(closed.accessibleName(), "Tarnwick notch, 1 needs you");
    EXPECT_EQ(closed.accessibleDescription(), "Open Tarnwick");
    // 46 + 190 + 46 is 282, the width the strip was given above.
    EXPECT_EQ(closed.sizeHint(), QSize(46 + 190 + 46, 32));
    // The attribute keeps mouse events away from the strip, but click() is a direct call and still
    // runs the callback.
    EXPECT_TRUE(closed.testAttribute(Qt::WA_TransparentForMouseEvents));
    closed.click();
    EXPECT_EQ(opened, 1);
}

TEST_F(StagesTest, ThePeekSaysTheSummaryAndMeasuresItsRowOnce) {
    build(true);
    int writes = 0;
    // Connected before the peek exists, so that its first measurement is counted as well.
    QObject::connect(&model, &OverbrowModel::peekMeasureChanged, [&] { ++writes; });
    TarnwickNotchPeek peek(model, *store, *agents, *ui);
    peek.resize(404, 66);
    peek.show();
    settle();
    EXPECT_EQ(peek.summaryText(), "Sample · 1 needs you");
    EXPECT_EQ(model.peekMeasure(), 28);
    // Showing the peek a second time lays it out again; the unchanged height must not be announced
    // twice.
    peek.hide();
    peek.show();
    settle();
    EXPECT_EQ(writes, 1);
}

TEST_F(StagesTest, TheOpenStageInSampleModeNeverRefreshes) {
    build(true);
    auto open = openStage();
    EXPECT_EQ(open->headerDetail(), "Sample");
    EXPECT_FALSE(open->showsRefresh());
    model.setSize(NotchSize::open);
    open->refreshStore();
    settle();
    // Zero can be expected outright because build(true) does not refresh. Both ways of asking, the
    // size change and refreshStore(), have been tried by now.
    EXPECT_EQ(service.count("list_workspaces"), 0);
    // The measured page reaches the model on a later turn.
    EXPECT_TRUE(waitUntil([&] { return model.openMeasure().pageIdealHeight.value_or(0) > 0; }));
    EXPECT_EQ(model.openMeasure().caughtStripHeight, std::nullopt);
}

TEST_F(StagesTest, TheOpenStageMeasuresWrappedTextsAtItsWidth) {
    build(true);
    QWidget *question = nullptr;
    auto s = services();
    // The stage calls this factory itself, so question stays null until it has; the assertion
    // below guards the walk up its parents.
    s.makeGlance = [&question](const WorkBoard &, const NotchGlanceActions &) {
        auto *glance = new QWidget;
        auto *column = new QVBoxLayout(glance);
        question =
            new WorkClampedText(QStringLiteral("There are two approaches to reconnecting agent "
                                               "sessions after a restart. Which direction should "
                                               "we take, and who reviews the change?"),
                                std::nullopt, fixedColor(Qt::white), 2);
        column->addWidget(question);
        return glance;
    };
    TarnwickNotchOpen open(
        model, *store, *agents, [] {}, *ui, s);
    open.resize(380, 400);
    open.show();
    model.setSize(NotchSize::open);
    ASSERT_NE(question, nullptr);
    // From the question up: the glance, the widget holding it, then the content whose height is
    // measured.
    QWidget *content = question->parentWidget()->parentWidget()->parentWidget();
    ASSERT_TRUE(waitUntil([&] { return model.openMeasure().pageIdealHeight.value_or(0) > 0; }));
    settle();
    const int needed = content->heightForWidth(content->width());
    // Guards the next check: without a wrapped line the plain size hint would be tall enough, and
    // the test would prove nothing.
    ASSERT_GT(needed, content->sizeHint().height()) << "the question wraps at this width";
    EXPECT_GE(*model.openMeasure().pageIdealHeight, needed);
}

TEST_F(StagesTest, TheOpenStageRefreshesOncePerOpening) {
    build(false, 2);
    auto open = openStage();
    EXPECT_EQ(open->headerDetail(), "Desktop app");
    EXPECT_TRUE(open->showsRefresh());
    const int before = service.count("list_workspaces");
    // A peek is not an opening, so the count must stay at the baseline.
    model.setSize(NotchSize::peek);
    settle();
    EXPECT_EQ(service.count("list_workspaces"), before);
    model.setSize(NotchSize::open);
    EXPECT_TRUE(waitUntil([&] { return service.count("list_workspaces") == before + 1; }));
    model.setSize(NotchSize::closed);
    model.setSize(NotchSize::open);
    EXPECT_TRUE(waitUntil([&] { return service.count("list_workspaces") == before + 2; }));
    // The glance got the live board.
    ASSERT_TRUE(lastBoard);
    EXPECT_EQ(lastBoard->attention.size(), 2);
}

// Nothing is served or loaded here, so there is no name to show, but refresh is still offered
// because this is not sample mode.
TEST_F(StagesTest, AnUnknownWorkspaceShowsNoName) {
    build(false);
    auto open = openStage();
    EXPECT_EQ(open->headerDetail(), "");
    EXPECT_TRUE(open->showsRefresh());
}

TEST_F(StagesTest, OpenStageActionsCloseTheNotchFirst) {
    for (const bool sample : {false, true}) {
        build(sample, sample ? -1 : 1);
        // The log outlives a pass of the loop, and build() does not empty it.
        log.clear();
        auto open = openStage();
        ASSERT_GT(glances, 0);
        open->openTarnwick();
        open->openSettings();
        lastActions.openAttention({"need_0", "t", "q"});
        lastActions.openItem({"login", "Login", "", WorkItem::Status::working, "Working", true});
        lastActions.openAll();
        // Checked after openItem and openAll, so it also shows that these two leave the subject in
        // place. In sample mode openAttention sets no subject and asks for the decide sheet
        // instead.
        EXPECT_EQ(ui->subjectID(), sample ? std::nullopt : std::optional<QString>("need_0"));
        lastActions.openNeedsYou();
        EXPECT_EQ(ui->subjectID(), std::nullopt);
        const QString attention = sample ? "open needsYou decide" : "open needsYou -";
        // Each action logs its escape before anything else; openSettings then picks the tab before
        // it opens the sheet.
        EXPECT_EQ(log, (QStringList{"escape", "window", "escape", "tab agents", "open - settings",
                                    "escape", attention, "escape", "open thread:login -", "escape",
                                    "open allWork -", "escape", "open needsYou -"}))
            << (sample ? "sample" : "live");
        EXPECT_EQ(lastActions.secondary, QColor::fromRgbF(1, 1, 1, 0.62f));
    }
}

// The panel gives the stage its final width only after the first measurement; the question
// that fitted on one line at the first width takes two at the final one.
TEST_F(StagesTest, TheOpenStageMeasuresAgainAtANewWidth) {
    build(true);
    auto s = services();
    // The real glance is used because its texts have to wrap for the height to depend on the
    // width.
    s.makeGlance = [](const WorkBoard &board, const NotchGlanceActions &a) -> QWidget * {
        return new WorkNotchGlance(board, a.openAttention, a.openItem, a.openNeedsYou, a.openAll,
                                   a.secondary);
    };
    TarnwickNotchOpen open(
        model, *store, *agents, [] {}, *ui, s);
    open.resize(1400, 400);
    open.show();
    model.setSize(NotchSize::open);
    ASSERT_TRUE(waitUntil([&] { return model.openMeasure().pageIdealHeight.value_or(0) > 0; }));
    // The height at width 1400, kept as the mark that the measurement at 404 has to exceed.
    const double wide = *model.openMeasure().pageIdealHeight;
    open.resize(404, 400);
    ASSERT_TRUE(waitUntil([&] { return *model.openMeasure().pageIdealHeight > wide; }));
    QWidget *content = open.glance()->parentWidget()->parentWidget();
    EXPECT_GE(*model.openMeasure().pageIdealHeight, content->heightForWidth(content->width()));
}
