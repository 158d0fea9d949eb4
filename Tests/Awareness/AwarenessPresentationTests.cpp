/*
 * Checks how the presentation is chosen and how a coordinator carries the choice out. The setting
 * looks at the environment, then the stored value, then whether the hardware has a notch. Choosing
 * stores the value and announces it on the hub, where a coordinator that is listening adds or
 * removes its status item and shows or hides the notch. The Rig shares one set of defaults and one
 * hub among these objects and counts the effects.
 */
#include "AwarenessTestSupport.h"

#include "Overbrow/Awareness/AwarenessPresentation.h"
#include "Overbrow/Awareness/AwarenessPresentationCoordinator.h"

#include <gtest/gtest.h>

using namespace overbrow;
using namespace awarenesstest;
using P = AwarenessPresentation;

namespace {

struct FakeItem : AwarenessStatusItemLifecycle {
    // Points at the rig's counter, so removals stay countable after the item itself is gone.
    int *removed;
    explicit FakeItem(int *removed) : removed(removed) {}
    void remove() override { ++*removed; }
};

struct Rig {
    testsupport::TempDir dir;
    UserDefaults defaults{QString::fromStdString((dir / "d.json").string())};
    NotificationHub hub;
    bool notched = false;
    int made = 0;
    int removed = 0;
    QList<bool> notchVisible;
    int posted = 0;

    Rig() {
        hub.observe(AwarenessPresentationSetting::changedNotification, &hub,
                    [this](const QVariant &) { ++posted; });
    }
    // Each call makes a new setting over the same defaults and hub. A choice made through one
    // therefore reaches a coordinator that holds another.
    AwarenessPresentationSetting setting(QMap<QString, QString> env = {}) {
        return AwarenessPresentationSetting(
            defaults, std::move(env), [this] { return notched; }, hub);
    }
    std::unique_ptr<AwarenessPresentationCoordinator> coordinator() {
        return std::make_unique<AwarenessPresentationCoordinator>(
            setting(),
            [this] {
                ++made;
                return std::make_shared<FakeItem>(&removed);
            },
            [this](bool visible) { notchVisible << visible; }, hub);
    }
};

} // namespace

TEST(AwarenessPresentation, ResolvesEnvironmentThenStoredThenHardware) {
    struct Case {
        std::optional<QString> env;
        std::optional<QString> stored;
        bool notched;
        P expected;
        bool overridden;
    };
    // Environment and stored values are trimmed and matched without regard to case. An unknown or
    // empty one falls through to the next source, so "sideways" yields the stored menuBar and does
    // not count as an override.
    const Case cases[] = {
        {"Notch", "both", false, P::notch, true},
        {"sideways", "menuBar", true, P::menuBar, false},
        {std::nullopt, std::nullopt, true, P::both, false},
        {std::nullopt, std::nullopt, false, P::menuBar, false},
        {std::nullopt, " BOTH\n", false, P::both, false},
        {std::nullopt, "menu bar", true, P::both, false},
        {"", "notch", false, P::notch, false},
        {"\tmenubar ", "notch", true, P::menuBar, true},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.notched = c.notched;
        if (c.stored)
            rig.defaults.setString(AwarenessPresentations::defaultsKey, *c.stored);
        QMap<QString, QString> env;
        if (c.env)
            env.insert("TARNWICK_PRESENTATION", *c.env);
        const AwarenessPresentationSetting setting = rig.setting(env);
        EXPECT_EQ(setting.current(), c.expected) << c.env.value_or("-").toStdString();
        EXPECT_EQ(setting.isEnvOverridden(), c.overridden) << c.env.value_or("-").toStdString();
    }
    EXPECT_EQ(AwarenessPresentations::label(P::menuBar), "System tray");
    // The raw lookup is exact; the tolerance for case shown in the table is not part of it.
    EXPECT_EQ(AwarenessPresentations::fromRawValue("Notch"), std::nullopt);
    // No screen of this desktop reports a camera housing.
    EXPECT_FALSE(AwarenessPresentationSetting::liveHasHardwareNotch());
}

TEST(AwarenessPresentation, ChoosingStoresAnnouncesAndTheCoordinatorFollows) {
    Rig rig;
    auto coordinator = rig.coordinator();
    EXPECT_EQ(coordinator->applied(), std::nullopt) << "nothing until told";
    EXPECT_EQ(rig.made, 0);
    EXPECT_TRUE(rig.notchVisible.isEmpty());

    coordinator->apply();
    EXPECT_EQ(coordinator->applied(), P::menuBar);
    EXPECT_EQ(rig.made, 1);
    EXPECT_EQ(rig.notchVisible, QList<bool>{false});

    // No apply() follows here: the announcement alone makes the coordinator remove its item and
    // show the notch.
    rig.setting().choose(P::notch);
    EXPECT_EQ(rig.defaults.stringValue(AwarenessPresentations::defaultsKey), QString("notch"));
    EXPECT_EQ(rig.posted, 1);
    EXPECT_EQ(rig.removed, 1);
    EXPECT_EQ(coordinator->statusItem(), nullptr);
    EXPECT_EQ(rig.notchVisible, (QList<bool>{false, true}));

    rig.setting().choose(P::both);
    // choose has already been applied through the hub, so this repeats it. The notch callback runs
    // again, but no further item is made.
    coordinator->apply();
    EXPECT_EQ(rig.made, 2) << "one item while the menu bar shows";
    EXPECT_EQ(rig.notchVisible, (QList<bool>{false, true, true, true}));

    // The choice is stored even while the environment overrides it.
    Rig overridden;
    const auto setting = overridden.setting({{"TARNWICK_PRESENTATION", "notch"}});
    setting.choose(P::menuBar);
    EXPECT_EQ(overridden.defaults.stringValue(AwarenessPresentations::defaultsKey),
              QString("menuBar"));
    EXPECT_EQ(setting.current(), P::notch);

    // The second item has not been removed at this point. A coordinator still listening would
    // answer the choice of notch by raising the count to 2.
    coordinator.reset();
    rig.setting().choose(P::notch);
    EXPECT_EQ(rig.removed, 1) << "a released coordinator observes nothing";
}
