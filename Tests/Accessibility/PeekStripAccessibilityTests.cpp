// The legacy peek strip as a screen reader and a keyboard user meet it: the approval row's
// pills named and reached, its Y button neither read nor reached, the sessions row and the
// reading row read as one element each, and the queue caption named.

#include "AccessibilityAudit.h"
#include "Tabs/AgentsTestSupport.h"

#include "Overbrow/Awareness/CalendarPeek.h"
#include "Overbrow/Awareness/HUDPeek.h"
#include "Overbrow/Platform/SystemReadings.h"
#include "Overbrow/Shell/Legacy/PeekApprovalRow.h"
#include "Overbrow/Shell/Legacy/PeekStripView.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Stores/ClipboardHistoryStore.h"

#include "Support/Wait.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

// A machine without a battery or a sound server.
class NoReadings : public SystemReadings {
public:
    // Nothing of the host machine reaches the strip through these readings, so the rows depend on
    // what a test posts and not on the battery or volume of the computer running it.
    QList<QVariantMap> powerSources() override { return {}; }
    std::optional<double> outputVolume() override { return std::nullopt; }
    std::optional<double> displayBrightness() override { return std::nullopt; }
};

// The order of the members matters. The view is given the others by the time it is built, so it
// stands last and is destroyed first, and the clipboard store needs the page's folder, so it
// follows the page.
struct Strip {
    agentstest::PageRig page;
    HUDPeekCenter hud;
    ClipboardHistoryStore clipboard{QString::fromStdString((page.dir / "clipboard").string())};
    CalendarPeekCenter calendar;
    OverbrowModel model;
    PeekStripView view{model,     page.center, page.store,           hud,
                       clipboard, calendar,    DemoData::peekEvent()};

    // The body runs after the members are built, the view included. The size of 560 by 72 is the
    // one the approval test shows the strip at.
    Strip() {
        SystemReadings::install(std::make_shared<NoReadings>());
        model.setSize(NotchSize::peek);
        view.resize(560, 72);
    }
    ~Strip() { SystemReadings::install(nullptr); }
};

} // namespace

TEST(LegacyAccessibility, PeekApprovalRowPillsAreNamedAndTheYButtonStaysHidden) {
    Strip strip;
    // Listening comes before the hold, so that the held command has something to arrive at.
    ASSERT_TRUE(strip.page.listen());
    ASSERT_TRUE(strip.page.hold("git push", {"claude-code", 5, std::string("ttys005")}));
    // The approval row is null until the held command reaches the strip. Later lines dereference
    // it, so the test stops here if it does not appear.
    ASSERT_TRUE(testsupport::waitUntil([&] { return strip.view.approvalRow() != nullptr; }));
    // One active approval and one queued event give the caption "Queued peeks approval +1": the
    // active kind is named and the one behind it is counted.
    strip.model.setActivePeek(QueuedPeek{PeekKind::approval, true, std::nullopt});
    strip.model.setQueuedPeeks({QueuedPeek{PeekKind::event, false, std::nullopt}});
    ASSERT_TRUE(agentstest::showActive(&strip.view, {560, 72}));
    QWidget *view = &strip.view;
    EXPECT_EQ(a11ytest::problems(view), QStringList()) << lines(a11ytest::problems(view));
    EXPECT_EQ(a11ytest::focusRingProblems(view), QStringList())
        << lines(a11ytest::focusRingProblems(view));
    // The whole list is compared, so a third button read aloud, such as the Y button, would fail
    // here as well as in the search by name below.
    EXPECT_EQ(a11ytest::namesWithRole(view, QAccessible::PushButton),
              (QStringList{"Deny", "Allow once"}));
    EXPECT_EQ(a11ytest::find(view, "Allow once (Y)").iface, nullptr);
    EXPECT_NE(a11ytest::find(view, "Queued peeks approval +1").iface, nullptr);
    EXPECT_NE(a11ytest::find(view, "approval").iface, nullptr);
    const QList<QWidget *> stops = a11ytest::focusStops(view);
    // The widget itself is looked for, since a stop without a name would escape a check made on
    // names.
    EXPECT_FALSE(stops.contains(strip.view.approvalRow()->hiddenYButton()));
    EXPECT_EQ(a11ytest::tabOrder(view, stops.first()), (QStringList{"Deny", "Allow once"}));
}

TEST(LegacyAccessibility, PeekSessionsAndReadingRowsReadAsOneElementEach) {
    Strip strip;
    strip.page.event({"codex", 6, std::string("ttys006")}, "UserPromptSubmit");
    strip.hud.post({HUDKind::volume, 0.3, QStringLiteral("30%")});
    // The strip is shown without waiting for activation, because this test reads names and does
    // not move the focus.
    strip.view.show();
    QWidget *view = &strip.view;
    EXPECT_EQ(a11ytest::problems(view), QStringList()) << lines(a11ytest::problems(view));
    // Collects the non-empty names in the order of the walk. A row whose inner labels were also
    // read would add names, so the count of two shows that each row is a single element.
    const auto read = [view] {
        QStringList names;
        for (const a11ytest::Element &element : a11ytest::walk(view))
            if (!element.name.isEmpty())
                names << element.name;
        return names;
    };
    QStringList names = read();
    ASSERT_EQ(names.size(), 2) << lines(names);
    EXPECT_TRUE(names[0].endsWith(u", RUNNING · WORKING IN ITS TERMINAL")) << lines(names);
    EXPECT_EQ(names[1], "Volume 30%");

    // The charging peek takes the place of both rows. No charging reading was posted, so the one
    // name left is the text for a missing sample.
    strip.model.setActivePeek(QueuedPeek{PeekKind::hudCharging, false, std::nullopt});
    // A piece added to a shown strip comes on screen on the next turn of the loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(read(), QStringList{"No charging sample"});
}
