/*
 * Pins the wording that users read by comparing the brand names and the copy built around them,
 * whole or in part, with literal text. Functions that take arguments are called with ordinary and
 * with empty values, which shows exactly how the pieces are joined. The tests share no state and
 * can run in any order. A change of pinned wording has to be made here too, or the comparison
 * fails.
 */
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Branding.h"

#include <gtest/gtest.h>

using namespace overbrow;

TEST(Branding, NamesAndTheirLowerCaseHeader) {
    EXPECT_EQ(Branding::displayName(), "Tarnwick");
    // Ties the header to the display name, while the literal below fixes the result, so a rename
    // has to touch both.
    EXPECT_EQ(Branding::headerTitle(), Branding::displayName().toLower());
    EXPECT_EQ(Branding::headerTitle(), "tarnwick");
    EXPECT_EQ(Branding::setupWindowTitle(), QString::fromUtf8("Tarnwick \u2014 Setup"));
    EXPECT_EQ(Branding::notchAccessibilityName(), "Tarnwick notch");
    EXPECT_EQ(Branding::bundleName(), "TarnwickDesktop");
}

TEST(AppCopy, FunctionsJoinTheirArgumentsAsWritten) {
    // The counts are pasted in without a singular form, so one session still reads "1 sessions".
    EXPECT_EQ(AppCopy::Notch::closedStripLive(1, 0),
              QString::fromUtf8("Tarnwick notch \u2014 1 sessions, 0 waiting on you. Activate to "
                                "open."));
    EXPECT_EQ(AppCopy::Notch::closedStripLive(12, 3),
              QString::fromUtf8("Tarnwick notch \u2014 12 sessions, 3 waiting on you. Activate "
                                "to open."));
    EXPECT_EQ(AppCopy::Search::count(0), "0 held");
    EXPECT_EQ(AppCopy::Search::count(1), "1 held");
    EXPECT_EQ(AppCopy::Search::count(12), "12 held");
    // An empty path leaves two spaces before the dash, because nothing around the argument is
    // trimmed.
    EXPECT_EQ(AppCopy::ImportedLedger::notFoundBody(""),
              QString::fromUtf8("Scanned  \u2014 no other notch app has written a ledger on this "
                                "computer. Nothing is imported, nothing is written there."));
    // A path with a space goes in as it is, neither quoted nor escaped.
    EXPECT_EQ(
        AppCopy::ImportedLedger::notFoundBody("~/x y"),
        QString::fromUtf8("Scanned ~/x y \u2014 no other notch app has written a ledger "
                          "on this computer. Nothing is imported, nothing is written there."));
    EXPECT_EQ(AppCopy::LimitCard::retryPrompt(AppCopy::LimitCard::usageReason()),
              QString::fromUtf8("You hit your usage limit and I chose \u201CRetry after this "
                                "turn\u201D \u2014 please continue the current task now."));
    // The reason opens the sentence, so an empty one leaves the joining space at the front.
    EXPECT_TRUE(
        AppCopy::LimitCard::retryPrompt("").startsWith(QString::fromUtf8(" and I chose \u201C")));
    // The argument lands between "approvals, " and "and the ask composer"; an empty one leaves the
    // sentence whole.
    EXPECT_EQ(AppCopy::MainWindow::agentsPointerBody(""),
              QString::fromUtf8("The live Agents surface \u2014 sessions, approvals, and the ask "
                                "composer \u2014 is the notch's Agents tab. This window does not "
                                "re-host it yet (v1 skeleton)."));
    // The caller brings the comma and the space after its own item, as in "installs, ".
    EXPECT_EQ(AppCopy::MainWindow::agentsPointerBody("installs, "),
              QString::fromUtf8("The live Agents surface \u2014 sessions, approvals, installs, "
                                "and the ask composer \u2014 is the notch's Agents tab. This "
                                "window does not re-host it yet (v1 skeleton)."));
}

TEST(AppCopy, TextsBuiltFromTheBrandAndExactCharacters) {
    EXPECT_TRUE(AppCopy::Destinations::settings().note.isEmpty());
    EXPECT_EQ(AppCopy::Destinations::settings().headline, "Preferences for this computer.");
    EXPECT_TRUE(AppCopy::Destinations::investigations().note.contains("(`ostrel-app up`)"));
    EXPECT_EQ(AppCopy::Notch::closedStripFirstRun(),
              QString::fromUtf8("Tarnwick notch \u2014 connect your agents. Activate to open."));
    // The ending is the single character U+2026, which three full stops would not match.
    EXPECT_EQ(AppCopy::Notch::askPlaceholder(),
              QString::fromUtf8("Ask the assistant to do something\u2026"));
    EXPECT_EQ(AppCopy::Agents::connectSubtitle(),
              "Tarnwick shows what your agents are doing by reading the hooks they already write");
    // U+FE0E asks for the warning sign in text style instead of as an emoji. It is invisible in
    // most editors, yet the comparison fails without it.
    EXPECT_EQ(AppCopy::Agents::coexistenceStatusFlag(),
              QString::fromUtf8("\u26A0\uFE0E Another notch app's hooks present"));
    // Only the two ends are pinned; the binary's name between "the bare " and " binary" is left
    // open.
    EXPECT_TRUE(AppCopy::Agents::loginItemError().startsWith(
        "Launch at login registers the installed app (autostart entry "
        "app.vantrel.notch.desktop); the bare "));
    EXPECT_TRUE(AppCopy::Agents::loginItemError().endsWith(" binary cannot register."));
    EXPECT_EQ(AppCopy::Onboarding::meetTitle(), "Meet Tarnwick");
    EXPECT_TRUE(AppCopy::Onboarding::meetBody().startsWith("Tarnwick lives in the notch"));
    // The trailing space belongs to the prefix, so what was observed can follow directly.
    EXPECT_EQ(AppCopy::Handoff::observedPrefix(), "Tarnwick observed: ");
    EXPECT_EQ(AppCopy::Misc::policyVerdictHelp(),
              QString::fromUtf8("Evaluated locally by the bundled policy engine (agent \"you\", "
                                "risk class D) \u2014 nothing is enforced from here"));
    EXPECT_TRUE(AppCopy::Hotkeys::holdToTalkDeferred().contains(QString::fromUtf8("Ctrl+Alt+V")));
    EXPECT_EQ(AppCopy::Settings::textAssistantAnchor(),
              QString::fromUtf8("\u00A76.1 (text-messaging section)"));
    // The separator is U+203A, not a greater-than sign.
    EXPECT_TRUE(AppCopy::Destinations::models().note.contains(QString::fromUtf8("Settings \u203A "
                                                                                "Assistant")));
    EXPECT_EQ(AppCopy::ownPageAnchor(), "OWN-PAGE");
}
