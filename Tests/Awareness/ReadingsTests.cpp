// The machine's readings behind the HUD peek and the closed wing: battery dictionaries from a
// sysfs fixture, the backlight, the volume from a stand-in pactl, the HUD reading and its
// centre, Bluetooth devices from a fixture BlueZ answer, and the bubble.

#include "AwarenessShots.h"

#include "Overbrow/Awareness/BluetoothBattery.h"
#include "Overbrow/Awareness/HUDPeek.h"
#include "Overbrow/Awareness/MacReadings.h"
#include "Overbrow/Platform/BluetoothDevices.h"
#include "Overbrow/Platform/SystemReadings.h"

#include "Support/TempDir.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace overbrow;
using testsupport::TempDir;

namespace {

// Follows the machine's readings from raw input to the HUD bubble: power, backlight, volume and
// Bluetooth data are parsed from fixtures, reduced to one battery value or one HUD reading, posted
// to a shared centre and finally drawn. Parsing is tested with plain values, temporary directories
// and small scripts in place of the real tool, so results do not depend on the machine. The
// installed readings source and the HUD centre are process-wide, so tests that touch them must put
// them back. Posted readings also expire on a timer, which makes the order of posting, connecting
// and waiting important.
TEST(HUDPeekModel, ReadingTakesVolumeThenBrightnessThenBattery) {
    struct Case {
        std::optional<double> volume, brightness;
        std::optional<qint64> battery;
        std::optional<HUDReading> reading;
    };
    const double nan = std::nan("");
    // The first value present wins, even an unusable one: a NaN volume shows as 0% instead of
    // passing on to the next source. Volume and brightness are fractions held to 0 to 1, while the
    // battery is a whole percentage, so 140 becomes level 1 and -3 becomes 0.
    const Case cases[] = {
        {0.5, 0.9, 80, HUDReading{HUDKind::volume, 0.5, "50%"}},
        {std::nullopt, 0.9, 80, HUDReading{HUDKind::brightness, 0.9, "90%"}},
        {nan, std::nullopt, std::nullopt, HUDReading{HUDKind::volume, 0, "0%"}},
        {1.7, std::nullopt, std::nullopt, HUDReading{HUDKind::volume, 1, "100%"}},
        {std::nullopt, std::nullopt, 140, HUDReading{HUDKind::battery, 1, "100%"}},
        {std::nullopt, std::nullopt, -3, HUDReading{HUDKind::battery, 0, "0%"}},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HUDPeekModel::reading(c.volume, c.brightness, c.battery), c.reading);
    // 12.5 rounds up to 13; the half is exact here because 0.125 has an exact binary form.
    EXPECT_EQ(HUDPeekModel::percentCaption(0.125), "13%");
}

TEST(MacReadings, BatteryIsTheFirstInternalSourceWithReadableCapacities) {
    using Map = QVariantMap;
    struct Case {
        const char *name;
        QList<Map> sources;
        std::optional<BatteryReading> battery;
    };
    // The percentage is current over max, rounded and capped at 100: 30 of 60 gives 50, 1 of 3
    // gives 33, 33.5 of 100 gives 34, and 120 of 100 gives 100. A source with an unreadable
    // capacity or a max of 0 is skipped and the search goes on, so the result is empty only when
    // no source is left. A missing charging flag counts as not charging, and the number 1 as
    // charging.
    const Case cases[] = {
        {"a UPS is passed over for a source without a type",
         {Map{{"Type", "UPS"}, {"Current Capacity", 50}, {"Max Capacity", 100}},
          Map{{"Current Capacity", 30}, {"Max Capacity", 60}, {"Is Charging", true}}},
         BatteryReading{50, true}},
        {"max 0 skips",
         {Map{{"Type", "InternalBattery"}, {"Current Capacity", 5}, {"Max Capacity", 0}}},
         std::nullopt},
        {"over full is 100",
         {Map{{"Current Capacity", 120}, {"Max Capacity", 100}}},
         BatteryReading{100, false}},
        {"doubles round, text is unreadable",
         {Map{{"Current Capacity", "12"}, {"Max Capacity", 100}},
          Map{{"Current Capacity", 33.5}, {"Max Capacity", 100.0}, {"Is Charging", 1}}},
         BatteryReading{34, true}},
        {"a non-finite double is unreadable",
         {Map{{"Current Capacity", std::nan("")}, {"Max Capacity", 100}}},
         std::nullopt},
        {"a type that is not text does not skip",
         {Map{{"Type", 7}, {"Current Capacity", 1}, {"Max Capacity", 3}}},
         BatteryReading{33, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MacReadings::battery(c.sources), c.battery) << c.name;
}

// Lays out one directory per device and one file per attribute, each value ending in a newline as
// in sysfs, so the readers have to cope with the line end. The backlight fixtures use the same
// layout.
void writeSupply(const TempDir &dir, const std::string &name,
                 std::initializer_list<std::pair<std::string, std::string>> files) {
    for (const auto &[file, text] : files)
        dir.write(name + "/" + file, text + "\n");
}

TEST(SystemReadings, SysfsPowerSuppliesAndBacklightFromFixtures) {
    TempDir supplies;
    writeSupply(supplies, "AC", {{"type", "Mains"}, {"online", "1"}});
    writeSupply(supplies, "BAT0",
                {{"type", "Battery"},
                 {"status", "Charging"},
                 {"energy_now", "30000000"},
                 {"energy_full", "40000000"},
                 {"capacity", "75"}});
    // The Device scope marks the battery of a peripheral. It must not be taken for the machine's
    // own, however full it is.
    writeSupply(
        supplies, "hidpp_battery_0",
        {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "90"}, {"status", "Discharging"}});
    const QList<QVariantMap> list =
        PowerSupplies::descriptions(QString::fromStdString(supplies.path().string()));
    // The indices below rely on the entries coming back in name order: AC, BAT0, then the
    // peripheral.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].value("Type"), "Mains");
    EXPECT_EQ(list[1].value("Type"), "InternalBattery");
    // The energy counters are used although a capacity file is there too; 30000000 of 40000000
    // gives the 75 expected further down.
    EXPECT_EQ(list[1].value("Current Capacity").toLongLong(), 30000000);
    EXPECT_EQ(list[1].value("Is Charging"), true);
    // Keeps a type other than InternalBattery, which is what makes the battery choice pass over
    // it.
    EXPECT_EQ(list[2].value("Type"), "Battery");
    // With only a percentage to go on, the capacity is measured against a max of 100.
    EXPECT_EQ(list[2].value("Max Capacity").toLongLong(), 100);
    EXPECT_EQ(MacReadings::battery(list), (BatteryReading{75, true}));
    // A missing directory, as on a machine without power supplies, is an empty list and not an
    // error.
    EXPECT_TRUE(PowerSupplies::descriptions("/nonexistent/power_supply").isEmpty());

    TempDir lights;
    // A maximum of 0 gives no usable ratio, so this light is passed over and the next one answers
    // with 480 / 960 = 0.5.
    writeSupply(lights, "acpi_video0", {{"brightness", "3"}, {"max_brightness", "0"}});
    writeSupply(lights, "intel_backlight", {{"brightness", "480"}, {"max_brightness", "960"}});
    EXPECT_EQ(Backlight::level(QString::fromStdString(lights.path().string())), 0.5);
    EXPECT_EQ(Backlight::level("/nonexistent/backlight"), std::nullopt);
}

// Two batteries are one charge: the energy left over the energy when full, not the first one's.
TEST(SystemReadings, TwoBatteriesReadAsTheirCombinedCharge) {
    using Files = std::initializer_list<std::pair<std::string, std::string>>;
    struct Case {
        const char *name;
        Files first, second;
        qint64 percent;
        bool charging;
    };
    // Sums come before the division: 1 + 19 over 20 + 20 is 50%, and 1 + 30 over 10 + 30 is 77.5%,
    // rounded to 78, where a plain mean of 10% and 100% would give 55. Counters in different units
    // cannot be added, so the last case averages the percentages 5 and 95 to 50. One charging
    // battery is enough for the pair to count as charging.
    const Case cases[] = {
        {"energy counters add up",
         {{"type", "Battery"},
          {"status", "Discharging"},
          {"energy_now", "1000000"},
          {"energy_full", "20000000"}},
         {{"type", "Battery"},
          {"status", "Charging"},
          {"energy_now", "19000000"},
          {"energy_full", "20000000"}},
         50,
         true},
        {"unequal sizes weigh by energy",
         {{"type", "Battery"}, {"energy_now", "1000000"}, {"energy_full", "10000000"}},
         {{"type", "Battery"}, {"energy_now", "30000000"}, {"energy_full", "30000000"}},
         78,
         false},
        {"charge counters add up",
         {{"type", "Battery"}, {"charge_now", "500000"}, {"charge_full", "5000000"}},
         {{"type", "Battery"}, {"charge_now", "4500000"}, {"charge_full", "5000000"}},
         50,
         false},
        {"mixed units take the mean",
         {{"type", "Battery"}, {"capacity", "5"}, {"status", "Discharging"}},
         {{"type", "Battery"}, {"energy_now", "19000000"}, {"energy_full", "20000000"}},
         50,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir supplies;
        writeSupply(supplies, "AC", {{"type", "Mains"}, {"online", "1"}});
        writeSupply(supplies, "BAT0", c.first);
        writeSupply(supplies, "BAT1", c.second);
        // The peripheral's 90% is there to show that it stays out of the sum.
        writeSupply(supplies, "hidpp_battery_0",
                    {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "90"}});
        const QList<QVariantMap> list =
            PowerSupplies::descriptions(QString::fromStdString(supplies.path().string()));
        // Four supplies give three entries, because the two system batteries are merged into one
        // in the place of the first.
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list[0].value("Type"), "Mains");
        EXPECT_EQ(list[1].value("Type"), "InternalBattery");
        EXPECT_EQ(list[2].value("Type"), "Battery");
        EXPECT_EQ(MacReadings::battery(list), (BatteryReading{c.percent, c.charging}));
    }
}

TEST(SystemReadings, PactlOutputFromAStandIn) {
    // The channels are averaged: 50% and 100% give 0.75.
    EXPECT_EQ(OutputVolume::parse("Volume: front-left: 32768 /  50% / -18.06 dB,   front-right: "
                                  "65536 / 100% / 0.00 dB\n        balance 0.00\n"),
              0.75);
    // Volume can be raised past 100%; the level stops at 1.
    EXPECT_EQ(OutputVolume::parse("Volume: mono: 98304 / 150% / 10.57 dB\n"), 1.0);
    EXPECT_EQ(OutputVolume::parse("Connection failure: Connection refused\n"), std::nullopt);

    struct Case {
        const char *name;
        std::string script;
        std::optional<double> level;
    };
    // The first script checks its own environment and arguments. A failed assertion ends Python
    // with an error and no volume line, so a wrong call shows up as a missing level instead of
    // 0.25. The other scripts cover output that is not a volume, a failing exit code and a program
    // that stays silent; each must read as no level.
    const Case cases[] = {
        {"answers",
         "import os,sys\n"
         "assert os.environ.get('LC_ALL') == 'C'\n"
         "assert sys.argv[1:] == ['get-sink-volume', '@DEFAULT_SINK@']\n"
         "print('Volume: front-left: 16384 /  25% / -36.12 dB,   front-right: 16384 /  25% / "
         "-36.12 dB')\n"
         "print('        balance 0.00')\n",
         0.25},
        {"garbage", "print('\\x00\\xff not a volume')\n", std::nullopt},
        {"no sink", "import sys\nprint('No such entity', file=sys.stderr)\nsys.exit(1)\n",
         std::nullopt},
        {"silence", "import time\ntime.sleep(30)\n", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir bin;
        // The directory is new for each case and holds only this script, started through its
        // shebang line; it must be made executable before it can run.
        const auto path = bin.write("pactl", "#!" OVERBROW_PYTHON3 "\n" + c.script);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        EXPECT_EQ(OutputVolume::read(QString::fromStdString(bin.path().string())), c.level);
    }
    // With no pactl in the given directory the answer is empty; one installed elsewhere on the
    // machine must not be used instead.
    TempDir empty;
    EXPECT_EQ(OutputVolume::read(QString::fromStdString(empty.path().string())), std::nullopt);
}

// The overrides return the current fields on each call, so a test can change a field between two
// posts and see the change in the next reading.
class FakeReadings : public SystemReadings {
public:
    QList<QVariantMap> sources;
    std::optional<double> volume, brightness;
    QList<QVariantMap> powerSources() override { return sources; }
    std::optional<double> outputVolume() override { return volume; }
    std::optional<double> displayBrightness() override { return brightness; }
};

// Puts the fake in place for one test. The destructor takes it out again and clears the shared HUD
// centre, so neither the fake nor a reading still on display leaks into the next test.
struct InstalledReadings {
    std::shared_ptr<FakeReadings> fake = std::make_shared<FakeReadings>();
    InstalledReadings() { SystemReadings::install(fake); }
    ~InstalledReadings() {
        SystemReadings::install(nullptr);
        HUDPeekCenter::shared().clear();
    }
};

TEST(MacReadings, PostedReadingShowsForTheDefaultPeekThenClears) {
    InstalledReadings readings;
    readings.fake->sources = {{{"Current Capacity", 40}, {"Max Capacity", 80}}};
    readings.fake->brightness = 1.4;
    EXPECT_EQ(MacReadings::current(), (BatteryReading{50, false}));
    MacReadings::postCurrentHUD();
    // The battery is readable too, but brightness comes first; 1.4 is held to 1.
    EXPECT_EQ(HUDPeekCenter::shared().active(), (HUDReading{HUDKind::brightness, 1, "100%"}));
    readings.fake->volume = 0.3;
    MacReadings::postCurrentHUD();
    // A new post replaces the reading on display at once, without waiting for the earlier one to
    // run out.
    EXPECT_EQ(HUDPeekCenter::shared().active(), (HUDReading{HUDKind::volume, 0.3, "30%"}));

    // With nothing to read the last reading stays until its time is up.
    readings.fake->volume.reset();
    readings.fake->brightness.reset();
    readings.fake->sources.clear();
    MacReadings::postCurrentHUD();
    ASSERT_TRUE(HUDPeekCenter::shared().active());
    EXPECT_TRUE(HUDPeekCenter::shared().isTimerRunning());
    // Created after the posts, so the signal it waits for can only be the timer's clearing. The 10
    // seconds are an upper limit, not the display time.
    QSignalSpy cleared(&HUDPeekCenter::shared(), &HUDPeekCenter::activeChanged);
    ASSERT_TRUE(cleared.wait(10000));
    EXPECT_FALSE(HUDPeekCenter::shared().active());
}

// Right after launch the volume cache is empty: the first reading still shows the volume, once
// the sound server has answered, and never the brightness or the battery in its place.
TEST(MacReadings, TheFirstReadingAfterLaunchWaitsForTheVolume) {
    TempDir bin;
    const auto path = bin.write("pactl", "#!" OVERBROW_PYTHON3 "\n"
                                         "print('Volume: mono: 16384 /  25% / -36.12 dB')\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    // A reading left by an earlier test would otherwise be mistaken for one posted here.
    HUDPeekCenter::shared().clear();
    std::vector<std::optional<HUDReading>> seen;
    // Serves as the connection's context, so that this one connection can be cut by name at the
    // end without touching others on the shared centre.
    QObject guard;
    QObject::connect(&HUDPeekCenter::shared(), &HUDPeekCenter::activeChanged, &guard,
                     [&] { seen.push_back(HUDPeekCenter::shared().active()); });
    const QByteArray oldPath = qgetenv("PATH");
    // No fake is installed, so the post goes through the real lookup, which must find the script
    // on PATH. PATH is swapped just around the two posts and put back before the wait.
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()));
    MacReadings::postCurrentHUD();
    // The second post arrives with the event loop not yet run since the first, and must not fall
    // back to another kind of reading either.
    MacReadings::postCurrentHUD();
    qputenv("PATH", oldPath);
    const HUDReading volume{HUDKind::volume, 0.25, "25%"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return HUDPeekCenter::shared().active() == volume; }, 30000));
    ASSERT_FALSE(seen.empty());
    // Waiting for the volume alone would miss a brightness or battery reading shown briefly before
    // it, so the first recorded change is checked as well.
    EXPECT_EQ(seen.front(), volume);
    // Cut before the clear below, so that the clear is no longer recorded.
    QObject::disconnect(&HUDPeekCenter::shared(), nullptr, &guard, nullptr);
    HUDPeekCenter::shared().clear();
}

TEST(Bluetooth, PairedDevicesFromAFixtureBlueZAnswerAndThePodsPercent) {
    using Objects = BluetoothDevices::ManagedObjects;
    Objects objects;
    // The map has the shape of a D-Bus object manager's answer: object path, then interface, then
    // properties. The adapter has no device interface and so must not be listed as a device.
    objects.insert(QDBusObjectPath("/org/bluez/hci0"),
                   {{"org.bluez.Adapter1", {{"Name", "laptop"}, {"Powered", true}}}});
    objects.insert(QDBusObjectPath("/org/bluez/hci0/dev_01"),
                   {{"org.bluez.Device1", {{"Name", "  Pod Pro \n"}, {"Paired", true}}},
                    {"org.bluez.Battery1", {{"Percentage", QVariant::fromValue(uchar(80))}}}});
    // Has no name, so its address stands in for one.
    objects.insert(QDBusObjectPath("/org/bluez/hci0/dev_02"),
                   {{"org.bluez.Device1", {{"Address", "AA:BB"}, {"Paired", true}}}});
    objects.insert(QDBusObjectPath("/org/bluez/hci0/dev_03"),
                   {{"org.bluez.Device1", {{"Name", "Stranger"}, {"Paired", false}}}});
    objects.insert(QDBusObjectPath("/org/bluez/hci0/dev_04"),
                   {{"org.bluez.Device1", {{"Name", "   "}, {"Paired", true}}}});
    const QList<BluetoothDeviceBattery> devices =
        BluetoothBattery::batteries(BluetoothDevices::paired(objects));
    // Two of the four devices remain: the unpaired one is dropped, and so is the one whose name is
    // blank after trimming and that has no address to use instead.
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0], (BluetoothDeviceBattery{"Pod Pro", std::nullopt}));
    EXPECT_EQ(devices[1].name, "AA:BB");
    EXPECT_EQ(BluetoothBattery::knownPodsPercent(devices), std::nullopt);

    using B = BluetoothDeviceBattery;
    // Once a pod device is in the list its missing percentage is the answer; the speaker's 70 must
    // not be shown in its place.
    EXPECT_EQ(BluetoothBattery::knownPodsPercent({B{"Desk Speaker", 70}, B{"Pod Pro", {}}}),
              std::nullopt);
    EXPECT_EQ(BluetoothBattery::knownPodsPercent({B{"Keyboard", 55}, B{"Mouse", 80}}), 55);
    // The pods are picked by name, ahead of a device that is both earlier in the list and lower in
    // charge.
    EXPECT_EQ(BluetoothBattery::knownPodsPercent({B{"iPad", 10}, B{"AirPods", 64}}), 64);
    EXPECT_EQ(BluetoothBattery::knownPodsPercent({}), std::nullopt);
    // A blank name gives no reading; otherwise the name is trimmed and the percentage held to 0 to
    // 100.
    EXPECT_EQ(BluetoothBattery::reading("   ", 10), std::nullopt);
    EXPECT_EQ(BluetoothBattery::reading("Buds", 130), (B{"Buds", 100}));
    EXPECT_EQ(BluetoothBattery::reading(" Buds ", -4), (B{"Buds", 0}));
}

TEST(HUDPeekBubble, SymbolLabelAndShot) {
    struct Case {
        HUDReading reading;
        const char *symbol, *label;
    };
    // Only the volume's symbol changes with its level here, to the crossed-out speaker at 0; the
    // battery keeps the same symbol even at 10%. The label is the kind followed by the reading's
    // caption.
    const Case cases[] = {
        {{HUDKind::volume, 0, "0%"}, "speaker.slash.fill", "Volume 0%"},
        {{HUDKind::volume, 0.5, "50%"}, "speaker.wave.2.fill", "Volume 50%"},
        {{HUDKind::brightness, 0.42, "42%"}, "sun.max.fill", "Brightness 42%"},
        {{HUDKind::battery, 0.1, "10%"}, "battery.100", "Battery 10%"},
    };
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    for (const Case &c : cases) {
        auto *bubble = new HUDPeekBubble(c.reading);
        EXPECT_EQ(HUDPeekBubble::symbol(c.reading), c.symbol);
        EXPECT_EQ(bubble->accessibleName(), c.label);
        // Adding the bubble to the layout makes the row its parent, so the row deletes it and the
        // loop does not have to.
        layout->addWidget(bubble);
    }
    awarenesstest::saveShot(&row, "legacy-peek-hud-bubble");
}

} // namespace
