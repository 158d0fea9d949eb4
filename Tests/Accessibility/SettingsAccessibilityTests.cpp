#include "AccessibilityAudit.h"
#include "Agents/AgentStandIns.h"
#include "WorkGlance/FakeNotifications.h"

#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/Glance/WorkAppearance.h"
#include "Overbrow/Work/Glance/WorkNotifier.h"
#include "Overbrow/Work/Glance/WorkSettingsFrame.h"
#include "Overbrow/Work/Glance/WorkSettingsPieces.h"
#include "Overbrow/Work/Glance/WorkSettingsRoute.h"
#include "Overbrow/Work/Glance/WorkSettingsSheet.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkConsentView.h"
#include "Overbrow/Work/WorkUI.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace overbrow;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// Calling processEvents outside a running event loop leaves deferred deletions pending, so they
// are sent explicitly. Without that, widgets replaced by a rebuild could still be found in the
// tree. The rounds repeat because handling one event may post another.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The dark appearance, as the settings choose it, for the length of a test.
class DarkAppearance {
public:
    // The setting is stored first because apply reads it from the defaults. Settling then lets
    // widgets already on screen take the new colours before the constructor returns.
    explicit DarkAppearance(UserDefaults &defaults) : defaults_(defaults) {
        defaults_.setString(WorkAppearance::key, QStringLiteral("Dark"));
        WorkAppearance::apply(defaults_);
        settle();
    }
    // Goes back to "System" and not to a value saved on entry, so a test using this class should
    // start from that setting.
    ~DarkAppearance() {
        defaults_.setString(WorkAppearance::key, QStringLiteral("System"));
        WorkAppearance::apply(defaults_);
        settle();
    }

private:
    // Held by reference, so the defaults must outlive this object. The fixture's defaults do,
    // since the object is local to a test body.
    UserDefaults &defaults_;
};

class SettingsAccessibilityTest : public agentstest::AgentFixture {
protected:
    // A tab chosen by an earlier test would otherwise still be selected in the shared route.
    SettingsAccessibilityTest() { WorkSettingsRoute::shared().setTab(WorkSettingsTab::general); }
    ~SettingsAccessibilityTest() override {
        // The sheet goes first, so that no live dialog is left to react when the route changes.
        sheet.reset();
        WorkSettingsRoute::shared().setTab(WorkSettingsTab::general);
    }

    // Call this once consent has been answered as the test wants, because the service is made
    // here. A fatal failure inside returns from open alone.
    void open() {
        service = makeService();
        ui = std::make_unique<WorkUI>(false);
        ui->setSheet(WorkSheet::settings);
        notifier = std::make_unique<WorkNotifier>(platform);
        WorkSettingsServices s;
        s.reportedVersion = []() -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("1.4.0");
        };
        s.run = [](QStringList)
            -> QCoro::Task<std::expected<TarnwickActions::Result, TarnwickActions::RunError>> {
            co_return std::unexpected(TarnwickActions::ActionError::missingCLI());
        };
        s.openPage = [](const QUrl &) { return true; };
        // An empty optional is not the same as false: the permission's state is unknown, not
        // refused.
        s.screenCaptureAllowed = [] { return std::optional<bool>(); };
        s.accessibilityTrusted = [] { return std::optional<bool>(); };
        s.runsInstalled = [] { return false; };
        sheet = std::make_unique<WorkSettingsSheet>(*ui, *service, *defaults, *notifier, s);
        sheet->show();
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        showTab(WorkSettingsTab::general);
    }
    // Setting the route selects the page, and rebuildNow makes the sheet show it at once. The
    // second settle clears away the widgets of the page before, which could otherwise be read as
    // duplicates.
    void showTab(WorkSettingsTab tab) {
        WorkSettingsRoute::shared().setTab(tab);
        settle();
        sheet->rebuildNow();
        settle();
    }

    std::shared_ptr<testsupport::FakeNotifications> platform =
        std::make_shared<testsupport::FakeNotifications>();
    std::unique_ptr<TarnwickAgentService> service;
    std::unique_ptr<WorkUI> ui;
    std::unique_ptr<WorkNotifier> notifier;
    // Declared last, so it is destroyed before the service, the UI state and the notifier it was
    // given by reference.
    std::unique_ptr<WorkSettingsSheet> sheet;
};

TEST_F(SettingsAccessibilityTest, EveryPageReadsOnceAndServesTheKeyboard) {
    answerConsent({});
    open();
    for (const WorkSettingsTab tab : WorkSettingsTab::allCases()) {
        // The same checks run for each tab, so the trace puts the tab's name into a failure
        // message.
        SCOPED_TRACE(tab.rawValue().toStdString());
        showTab(tab);
        const QStringList problems = a11ytest::problems(sheet.get());
        EXPECT_EQ(problems, QStringList()) << lines(problems);
        const QList<QWidget *> stops = a11ytest::focusStops(sheet.get());
        // Fatal, because the Tab walk starts from the first stop.
        ASSERT_FALSE(stops.isEmpty());
        const QStringList order = a11ytest::tabOrder(sheet.get(), stops.first());
        EXPECT_EQ(order.size(), stops.size()) << lines(order);
        const QStringList rings = a11ytest::focusRingProblems(sheet.get());
        EXPECT_EQ(rings, QStringList()) << lines(rings);
        // The page scrolls as a pane of its own.
        EXPECT_EQ(a11ytest::find(sheet.get(), QStringLiteral("Settings page")).role,
                  QAccessible::Pane);
    }
    // Escape closes the dialog from a control inside it.
    a11ytest::focusStops(sheet.get()).last()->setFocus(Qt::TabFocusReason);
    // The key goes to whichever widget really holds the focus, so the test also depends on Escape
    // passing from that control up to the dialog. Closing is observed through the UI state, which
    // no longer names a sheet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(ui->sheet(), std::nullopt);
}

// A note on a page takes the colours of a new appearance.
TEST_F(SettingsAccessibilityTest, NotesTakeTheNewAppearancesColours) {
    QWidget page;
    auto *note = new WorkSettingsNote(QStringLiteral("Lead"), QStringLiteral("Text"), &page);
    page.show();
    settle();
    auto *label = note->findChild<QLabel *>();
    ASSERT_NE(label, nullptr);
    // The colour is written into the label's text by name, so a new palette alone would not change
    // it: the note has to write its text again. Here resolved(false) gives the light colour and
    // resolved(true) the dark one.
    EXPECT_TRUE(label->text().contains(WorkColor::muted.resolved(false).name()));
    DarkAppearance dark(*defaults);
    EXPECT_TRUE(label->text().contains(WorkColor::muted.resolved(true).name()))
        << label->text().toStdString();
    // The lead and the text are read as one name. Using value(1) yields an empty element if the
    // walk is too short, so the comparison fails without an index out of range.
    EXPECT_EQ(a11ytest::walk(&page).value(1).name, "Lead Text");
}

TEST_F(SettingsAccessibilityTest, ConsentViewReadsOnceAndTakesTheNewAppearancesColours) {
    // Consent is not answered in this test, unlike in the one that opens the settings.
    service = makeService();
    WorkConsentView view(*service);
    view.resize(700, 600);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    settle();
    EXPECT_EQ(a11ytest::problems(&view), QStringList()) << lines(a11ytest::problems(&view));
    EXPECT_EQ(a11ytest::namesWithRole(&view, QAccessible::Heading).value(0),
              "Before Tarnwick connects anything");
    EXPECT_EQ(a11ytest::focusRingProblems(&view), QStringList())
        << lines(a11ytest::focusRingProblems(&view));
    EXPECT_EQ(view.palette().color(QPalette::Window), WorkColor::surface.resolved(false));
    DarkAppearance dark(*defaults);
    // Confirms that the switch took effect before the view is judged. Otherwise a setting that was
    // not applied would look like a view that ignored it.
    ASSERT_TRUE(WorkColor::isDarkAppearance());
    EXPECT_EQ(view.palette().color(QPalette::Window), WorkColor::surface.resolved(true));
    // A child with a palette of its own does not follow its parent's colour, so those that fill
    // their background are checked one by one. Widgets a single pixel high, such as a separator
    // line, are left out.
    for (QWidget *w : view.findChildren<QWidget *>()) {
        if (w->autoFillBackground() && w->height() > 1) {
            EXPECT_EQ(w->palette().color(QPalette::Window), WorkColor::surface.resolved(true))
                << w->metaObject()->className();
        }
    }
}

} // namespace
