#pragma once

// The desktop's own words for the Mac and its parts. The texts of the copy tables and views are
// written as the product speaks on a Mac ("this Mac", "the Keychain", "System Settings",
// "⌃⌥V"); on this desktop they read "this computer", "the keyring", "system settings",
// "Ctrl+Alt+V". Only those words change: every other character of a text stays.
//
// A word is replaced only where it stands as a whole word ("Mac" in "this Mac’s", never in
// "MacBook" or "macOS"). A replacement that starts in lower case ("system settings") takes a
// capital where it opens a sentence: at the start of the text or after ". ", "! ", "? " or a
// line break.
//
// Names that are data rather than copy are never passed through here: the "This Mac" name
// that the workspace service gives the device workspace, keys, identifiers and file names.

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace overbrow::DesktopWords {

// The text in the desktop's words.
QString reword(QStringView text);
// The same for UTF-8 text.
std::string reword(std::string_view text);

// The words as pairs of the Mac's word and the desktop's, longest first where one begins
// another.
const std::vector<std::pair<QString, QString>> &table();

} // namespace overbrow::DesktopWords
