// The notch's event monitors over monitors in memory: what is installed, in which order, what
// each handler calls and passes on, and what is left once the delegate or the interaction is
// gone.

#include "Overbrow/Shell/InteractionClock.h"
#include "Overbrow/Shell/NotchInteraction.h"

#include "Support/FakeEventMonitors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace overbrow;
using testsupport::FakeEventMonitors;

namespace {

// Writes a short name into `calls` for each callback, in arrival order, so a test can compare the
// whole sequence of questions and notifications. The flags are the answers it gives back; they
// start as false, so a delegate that nobody prepared takes no event.
struct RecordingDelegate : NotchInteractionDelegate {
    std::vector<std::string> calls;
    // Only mouse down and mouse up add a time, so an index here does not match the same index in
    // `calls`.
    std::vector<double> times;
    bool overOpen = false;
    bool ownsTarget = false;
    bool escapeTaken = false;
    bool contentTakesEscape = false;
    bool returnTaken = false;

    void notchPointerMoved() override { calls.push_back("moved"); }
    bool notchPointerOverOpenPanel() override {
        calls.push_back("overOpen");
        return overOpen;
    }
    void notchMouseDown(double at) override {
        calls.push_back("down");
        times.push_back(at);
    }
    void notchMouseUp(double at) override {
        calls.push_back("up");
        times.push_back(at);
    }
    bool notchEscape() override {
        calls.push_back("escape");
        return escapeTaken;
    }
    bool notchEscapeConsumedByContent() override {
        calls.push_back("content");
        return contentTakesEscape;
    }
    bool notchReturnPressed() override {
        calls.push_back("return");
        return returnTaken;
    }
    // The window argument is ignored: `ownsTarget` answers for whatever is passed, so these tests
    // fix when the question is asked, not which window it is asked about.
    bool notchOwnsWindow(const QObject *) override {
        calls.push_back("owns");
        return ownsTarget;
    }
};

MonitoredEvent key(std::uint16_t code) {
    return {keyDown, code};
}

using Calls = std::vector<std::string>;

} // namespace

// Compares the installed monitors by position, so a change in the installation order fails here
// even if the set stays the same.
TEST(NotchInteraction, InstallsEightMonitorsOnceAndStopRemovesThemInOrder) {
    FakeEventMonitors platform;
    RecordingDelegate delegate;
    NotchInteraction interaction(&delegate, platform);
    EXPECT_FALSE(interaction.isInstalled());
    interaction.install();
    // The second call must add nothing; a repeated installation would leave 16 entries and fail
    // the size check below.
    interaction.install();

    struct Expected {
        bool global;
        unsigned kinds;
    };
    // Three pairs watch the same kinds globally and locally, but left down has only a global
    // entry. The last two rows are equal, so this table cannot tell the two local key monitors
    // apart; the Escape and Return cases of the next test do that by their calls.
    const Expected expected[] = {
        {true, mouseMoved | leftMouseDragged},
        {false, mouseMoved | leftMouseDragged},
        {true, leftMouseDown},
        {true, leftMouseUp},
        {false, leftMouseUp},
        {true, keyDown},
        {false, keyDown},
        {false, keyDown},
    };
    // A fatal check, because the loop below indexes `installed` up to the length of the table.
    ASSERT_EQ(platform.installed.size(), std::size(expected));
    std::vector<EventMonitors::Token> tokens;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(platform.installed[i].global, expected[i].global) << i;
        EXPECT_EQ(platform.installed[i].kinds, expected[i].kinds) << i;
        // The tokens are copied now because `stop` empties `installed`; afterwards they are the
        // only record of the order in which the monitors were added.
        tokens.push_back(platform.installed[i].token);
    }
    EXPECT_EQ(interaction.monitorCount(), 8u);
    EXPECT_EQ(interaction.globalMonitoring(), GlobalMonitoring::available);

    interaction.stop();
    // Removal runs in installation order, first in and first out, and takes each token exactly
    // once.
    EXPECT_EQ(platform.removed, tokens);
    EXPECT_TRUE(platform.installed.empty());
    EXPECT_FALSE(interaction.isInstalled());
    interaction.install(); // stopped monitors may be installed again
    EXPECT_EQ(platform.installed.size(), 8u);
}

TEST(NotchInteraction, EachEventReachesItsHandler) {
    struct Case {
        const char *name;
        bool global;
        MonitoredEvent event;
        // Prepares the delegate's answers before the event is sent, since the handlers ask for
        // them while the event is being handled.
        std::function<void(RecordingDelegate &)> given;
        Calls calls;
        // Only local events can be swallowed. Global ones give no result, so their rows hold false
        // even where the delegate takes the key, as in "another app's Escape".
        bool swallowed;
    };
    const auto none = [](RecordingDelegate &) {};
    // The expected calls also show where a handler stops asking. For a local move, "owns" is asked
    // only after "overOpen" said yes, and the event is swallowed only if the target is not the
    // notch's own window. For a local Escape the content comes first: with both
    // `contentTakesEscape` and `escapeTaken` set, the calls are just "content", so the notch does
    // not act on a key that the content has used.
    const Case cases[] = {
        {"another app's move", true, {mouseMoved}, none, {"moved"}, false},
        {"another app's drag", true, {leftMouseDragged}, none, {"moved"}, false},
        {"a move here, panel not open", false, {mouseMoved}, none, {"moved", "overOpen"}, false},
        {"a move over the open panel",
         false,
         {leftMouseDragged},
         [](RecordingDelegate &d) { d.overOpen = true; },
         Calls{"moved", "overOpen", "owns"},
         true},
        {"a move over the open panel, to the panel itself",
         false,
         {mouseMoved},
         [](RecordingDelegate &d) { d.overOpen = d.ownsTarget = true; },
         Calls{"moved", "overOpen", "owns"},
         false},
        {"another app's left down", true, {leftMouseDown}, none, {"down"}, false},
        {"another app's left up", true, {leftMouseUp}, none, {"up"}, false},
        {"a left up here is always passed on", false, {leftMouseUp}, none, {"up"}, false},
        {"a left down here is not watched", false, {leftMouseDown}, none, {}, false},
        {"another app's Escape", true, key(MonitoredEvent::escapeKey),
         [](RecordingDelegate &d) { d.escapeTaken = true; }, Calls{"escape"}, false},
        {"another app's other key", true, key(0), none, {}, false},
        {"another app's Return", true, key(MonitoredEvent::returnKey), none, {}, false},
        {"Escape used up by the content", false, key(MonitoredEvent::escapeKey),
         [](RecordingDelegate &d) { d.contentTakesEscape = d.escapeTaken = true; },
         Calls{"content"}, true},
        {"Escape that the notch takes", false, key(MonitoredEvent::escapeKey),
         [](RecordingDelegate &d) { d.escapeTaken = true; }, Calls{"content", "escape"}, true},
        {"Escape that the notch leaves", false, key(MonitoredEvent::escapeKey), none,
         Calls{"content", "escape"}, false},
        {"Return that the notch takes", false, key(MonitoredEvent::returnKey),
         [](RecordingDelegate &d) { d.returnTaken = true; }, Calls{"return"}, true},
        {"Return that the notch leaves", false, key(MonitoredEvent::returnKey), none,
         Calls{"return"}, false},
        {"another key here", false, key(MonitoredEvent::otherKey), none, {}, false},
    };
    for (const Case &c : cases) {
        // A fresh platform and delegate for each case, so neither recorded calls nor prepared
        // answers carry over to the next row.
        FakeEventMonitors platform;
        RecordingDelegate delegate;
        c.given(delegate);
        NotchInteraction interaction(&delegate, platform);
        interaction.install();
        bool swallowed = false;
        if (c.global)
            platform.sendGlobal(c.event);
        else
            swallowed = platform.sendLocal(c.event);
        EXPECT_EQ(delegate.calls, c.calls) << c.name;
        EXPECT_EQ(swallowed, c.swallowed) << c.name;
    }
}

// Brackets the three events between two readings of the same clock. The comparisons allow
// equality, because neighbouring readings may give the same value.
TEST(NotchInteraction, MouseTimesComeFromTheInteractionClock) {
    FakeEventMonitors platform;
    RecordingDelegate delegate;
    NotchInteraction interaction(&delegate, platform);
    interaction.install();
    const double before = InteractionClock::now();
    platform.sendGlobal({leftMouseDown});
    platform.sendGlobal({leftMouseUp});
    platform.sendLocal({leftMouseUp});
    const double after = InteractionClock::now();
    // Fatal, as the lines below read three elements. The third time comes from the local left up,
    // which is reported just like the global one.
    ASSERT_EQ(delegate.times.size(), 3u);
    EXPECT_GE(delegate.times[0], before);
    EXPECT_LE(delegate.times[0], delegate.times[1]);
    EXPECT_LE(delegate.times[1], delegate.times[2]);
    EXPECT_LE(delegate.times[2], after);
}

// Without a delegate, or without the interaction, global events do nothing and local ones go
// on unchanged; the monitors themselves stay until they are removed.
TEST(NotchInteraction, WhatIsGoneLeavesEventsAlone) {
    const MonitoredEvent events[] = {{mouseMoved},
                                     {leftMouseDragged},
                                     {leftMouseDown},
                                     {leftMouseUp},
                                     key(MonitoredEvent::escapeKey),
                                     key(MonitoredEvent::returnKey)};
    // Every answer that could swallow an event is set to true, so a handler that still reached the
    // delegate would show up as a swallowed event. `ownsTarget` stays false because true would let
    // moves through and hide the mistake.
    const auto everythingTaken = [](RecordingDelegate &d) {
        d.overOpen = d.escapeTaken = d.contentTakesEscape = d.returnTaken = true;
    };
    {
        FakeEventMonitors platform;
        auto delegate = std::make_unique<RecordingDelegate>();
        everythingTaken(*delegate);
        NotchInteraction interaction(delegate.get(), platform);
        interaction.install();
        // The delegate goes first while the monitors remain installed. The interaction was given a
        // plain pointer, yet it must notice the end of the object and report null instead of a
        // dangling address.
        delegate.reset();
        EXPECT_EQ(interaction.delegate(), nullptr);
        for (const MonitoredEvent &e : events) {
            platform.sendGlobal(e);
            EXPECT_FALSE(platform.sendLocal(e)) << e.kind;
        }
    }
    {
        FakeEventMonitors platform;
        RecordingDelegate delegate;
        everythingTaken(delegate);
        auto interaction = std::make_unique<NotchInteraction>(&delegate, platform);
        interaction->install();
        // Destroying the interaction does not remove its monitors: all 8 remain and `removed` is
        // empty. Whoever owns it has to call `stop` first to take them away. The platform can
        // therefore still run the handlers, which must not touch the destroyed interaction.
        interaction.reset();
        EXPECT_EQ(platform.installed.size(), 8u);
        EXPECT_TRUE(platform.removed.empty());
        for (const MonitoredEvent &e : events) {
            platform.sendGlobal(e);
            EXPECT_FALSE(platform.sendLocal(e)) << e.kind;
        }
        // Here the delegate is still alive, so its empty record proves that no handler got through
        // to it.
        EXPECT_TRUE(delegate.calls.empty());
    }
}

TEST(NotchInteraction, WithoutGlobalMonitorsOnlyTheLocalOnesAreInstalled) {
    struct Case {
        GlobalMonitoring monitoring;
        QString status;
    };
    const Case cases[] = {
        {GlobalMonitoring::noX11, "Other applications: not observed (no X11 session)"},
        {GlobalMonitoring::noXInput2,
         "Other applications: not observed (the X server has no XInput 2.0)"},
        {GlobalMonitoring::available,
         "Other applications: pointer and Escape observed through XInput 2 raw events"},
    };
    for (const Case &c : cases) {
        FakeEventMonitors platform;
        // Set before the interaction is built and installed, because it decides which monitors are
        // added.
        platform.monitoring = c.monitoring;
        RecordingDelegate delegate;
        NotchInteraction interaction(&delegate, platform);
        interaction.install();
        const bool available = c.monitoring == GlobalMonitoring::available;
        // Four of the eight rows in the installation test are local: one for moves and drags, one
        // for left up and two for keys. Those are the ones left when global monitoring is missing.
        EXPECT_EQ(interaction.monitorCount(), available ? 8u : 4u);
        EXPECT_EQ(interaction.statusText(), c.status);
        for (const auto &m : platform.installed)
            EXPECT_TRUE(available || !m.global);
        // The local Escape path must work in full in each of the three states, not merely be
        // installed.
        platform.sendLocal(key(MonitoredEvent::escapeKey));
        EXPECT_EQ(delegate.calls, (Calls{"content", "escape"}));
    }
}
