// The notch shell's assistant tab inside the open panel, as a screen reader and a keyboard user
// meet it.

#include "AccessibilityAudit.h"
#include "Shell/LegacyPanelRig.h"
#include "Support/FakeSecretStore.h"

#include "Overbrow/Assistant/AssistantPageView.h"
#include "Overbrow/Platform/SecretStore.h"

#include <gtest/gtest.h>

using namespace overbrow;

// The gear tab's chat without a key: its controls are named, read once, reached by Tab and
// show the keyboard's focus within the panel.
TEST(LegacyAccessibility, AssistantTabIsNamedAndReachedByTab) {
    // A keyring in memory for the test's length.
    struct Keyring {
        Keyring() { SecretStore::setShared(std::make_shared<testsupport::FakeSecretStore>()); }
        ~Keyring() { SecretStore::setShared(nullptr); }
    } keyring;
    legacytest::PanelRig rig;
    rig.model.setActiveTab(NotchTab::assistant);
    ASSERT_TRUE(rig.show());
    ASSERT_TRUE(rig.settled());
    QWidget *panel = rig.panel.get();
    ASSERT_NE(qobject_cast<AssistantPageView *>(rig.panel->page()), nullptr);
    const QStringList problems = a11ytest::problems(panel);
    EXPECT_EQ(problems, QStringList()) << problems.join(u'\n').toStdString();
    const QStringList rings = a11ytest::focusRingProblems(panel);
    EXPECT_EQ(rings, QStringList()) << rings.join(u'\n').toStdString();
    const QList<QWidget *> stops = a11ytest::focusStops(panel);
    const QStringList order = a11ytest::tabOrder(panel, stops.first());
    EXPECT_EQ(order.size(), stops.size()) << order.join(u'\n').toStdString();
    EXPECT_TRUE(order.contains(QStringLiteral("Provider")));
    EXPECT_TRUE(order.contains(QStringLiteral("Test connection to OpenAI")));
}
