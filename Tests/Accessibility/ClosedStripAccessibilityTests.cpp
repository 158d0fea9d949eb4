// The legacy closed strip as a screen reader meets it: one button for the whole strip, its
// wing and tail passed over.

#include "AccessibilityAudit.h"
#include "Shell/LegacyPanelRig.h"

#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Shell/Legacy/ClosedStripView.h"

#include <gtest/gtest.h>

using namespace overbrow;

TEST(LegacyAccessibility, ClosedStripIsOneButton) {
    legacytest::PanelRig rig;
    ApprovalCenter approvals(rig.store.hookFeed(), (rig.dir / "ledger").string());
    ClosedStripView strip(rig.model, rig.caught, rig.store, approvals);
    rig.event({"codex", 8, std::string("ttys008")}, "UserPromptSubmit");
    strip.resize(240, 32);
    strip.show();
    const QList<a11ytest::Element> elements = a11ytest::walk(&strip);
    ASSERT_EQ(elements.size(), 1);
    EXPECT_EQ(elements.first().role, QAccessible::Button);
    EXPECT_EQ(elements.first().name,
              "Tarnwick notch — 1 sessions, 0 waiting on you. Activate to open.");
    EXPECT_EQ(a11ytest::problems(&strip), QStringList());
}
