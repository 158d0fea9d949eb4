/*
 * Checks how interface text written for the Mac is reworded for another desktop. One table pairs
 * texts with their expected rewording, a list holds texts that must come back untouched, and a
 * last case passes UTF-8 where the others pass UTF-16. The expectations are whole strings, so
 * punctuation, spacing and symbols around a replaced word are checked too.
 */
#include "Overbrow/Design/DesktopWords.h"

#include <gtest/gtest.h>

using namespace overbrow;

namespace {

// Both members point at string literals, which last for the whole run and end in a zero, as
// QString::fromUtf16 needs when it is given no length.
struct Case {
    const char16_t *mac;
    const char16_t *desktop;
};

} // namespace

// Each word of the Mac becomes the desktop's, taking a capital where it opens a sentence; the
// rest of the text keeps every character.
TEST(DesktopWords, ReplacesOnlyTheMacsWords) {
    // Longer phrases have to win over the words inside them: "macOS Keychain" becomes "Secret
    // Service keyring", while "Keychain" alone becomes "keyring", and "for Mac" gives "for Linux"
    // where "a Mac" gives "a computer". A capital follows the start of the text, a full stop or a
    // new line, even past leading spaces, but not a colon or an opening bracket.
    const Case cases[] = {
        {u"Stays on this Mac.", u"Stays on this computer."},
        {u"This Mac", u"This computer"},
        {u"List this Mac’s agent sessions", u"List this computer’s agent sessions"},
        {u"Restarting your Mac restarts the service.",
         u"Restarting your computer restarts the service."},
        {u"Your Mac went to sleep", u"Your computer went to sleep"},
        {u"◉  Local Mac", u"◉  Local computer"},
        {u"Tarnwick for Mac", u"Tarnwick for Linux"},
        {u"API key: stored in this Mac's Keychain (value never displayed).",
         u"API key: stored in this computer's keyring (value never displayed)."},
        {u"Keychain write failed — ", u"Keyring write failed — "},
        {u"set (Keychain)", u"set (keyring)"},
        {u"Stored in the macOS Keychain (service app.vantrel.assistant), never in a config file",
         u"Stored in the Secret Service keyring (service app.vantrel.assistant), never in a "
         u"config file"},
        {u"“Speak” records with Hex, so macOS lists Hex here, not Tarnwick.",
         u"“Speak” records with Hex, so the desktop lists Hex here, not Tarnwick."},
        {u"macOS notifications", u"Desktop notifications"},
        {u"Features that read the screen need macOS Screen Recording permission.",
         u"Features that read the screen need screen recording permission."},
        {u"Open System Settings ↗", u"Open system settings ↗"},
        {u"System Settings could not be opened.", u"System settings could not be opened."},
        {u"Allow access in System Settings. System Settings was not opened.",
         u"Allow access in system settings. System settings was not opened."},
        {u"Sample: System Settings was not opened.", u"Sample: system settings was not opened."},
        {u"First line\n  System Preferences opens", u"First line\n  System settings opens"},
        {u"enabled — awaiting approval in System Settings › Login Items",
         u"enabled — awaiting approval in system settings › autostart"},
        {u"Reveal in Finder", u"Reveal in file manager"},
        {u"Show Tarnwick in the menu bar", u"Show Tarnwick in the system tray"},
        {u"compared with the menu-bar item. On a Mac without a notch the menu bar is used",
         u"compared with the tray icon. On a computer without a notch the system tray is used"},
        {u"Menu bar", u"System tray"},
        {u"Second press (or second Option-Return) sends",
         u"Second press (or second Alt-Return) sends"},
        {u"would swallow ⌃⌥V system-wide", u"would swallow Ctrl+Alt+V system-wide"},
        {u"Search (⌃⌥Space)", u"Search (Ctrl+Alt+Space)"},
        {u"could not be registered (OSStatus -9878)", u"could not be registered (status -9878)"},
    };
    // The rows share one assertion, so the Mac text is printed to show which of them failed.
    for (const Case &c : cases)
        EXPECT_EQ(DesktopWords::reword(c.mac), QString::fromUtf16(c.desktop))
            << QString::fromUtf16(c.mac).toStdString();
}

// A word of the Mac inside a longer word, or a text that names none, comes back as it was.
TEST(DesktopWords, LeavesOtherWordsAlone) {
    // Matching is by whole word and by case: "MacBook" and "iMac" contain the word, "mac and
    // cheese" and "this MAC" differ in case. The first letter of "𝔐ac" takes two UTF-16 units and
    // counts as part of the word, so the "ac" behind it is no word of its own. Empty text stays
    // empty.
    for (const char16_t *text :
         {u"MacBook Pro", u"iMac", u"Machine time", u"MacReadings", u"a macOSX build",
          u"~/Library/Keychains/**", u"AssistantKeychainKeyStore", u"Dockerfile", u"Options-", u"",
          u"mac and cheese", u"𝔐ac ☂ this MAC", u"Keys stay local."})
        EXPECT_EQ(DesktopWords::reword(text), QString::fromUtf16(text))
            << QString::fromUtf16(text).toStdString();
}

TEST(DesktopWords, RewordsUtf8Text) {
    // The two modifier symbols turn into "Ctrl+Alt+" while the arrow behind them stays, and the
    // middle dot must come through the decoding intact.
    EXPECT_EQ(DesktopWords::reword(std::string_view("Return: approve once \u00b7 Option-Return: "
                                                    "always allow \u2303\u2325\u2193")),
              "Return: approve once \u00b7 Alt-Return: always allow Ctrl+Alt+\u2193");
}
