#include "Overbrow/Design/DesktopWords.h"

#include <algorithm>

namespace overbrow::DesktopWords {

namespace {

bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber();
}

// Whether a word at `at` opens a sentence: nothing but blanks stand between it and the start
// of the text, a line break, or the end of a sentence.
bool opensSentence(QStringView text, qsizetype at) {
    qsizetype i = at;
    while (i > 0 && text[i - 1] == u' ')
        --i;
    if (i == 0)
        return true;
    const QChar before = text[i - 1];
    if (before == u'\n')
        return true;
    return i < at && (before == u'.' || before == u'!' || before == u'?');
}

// The Mac's word standing whole at `at`: its edges that are letters or digits do not continue
// a longer word.
bool standsWhole(QStringView text, qsizetype at, QStringView word) {
    if (!text.sliced(at).startsWith(word))
        return false;
    if (isWordCharacter(word.front()) && at > 0 && isWordCharacter(text[at - 1]))
        return false;
    const qsizetype end = at + word.size();
    return !(isWordCharacter(word.back()) && end < text.size() && isWordCharacter(text[end]));
}

} // namespace

const std::vector<std::pair<QString, QString>> &table() {
    static const std::vector<std::pair<QString, QString>> words{
        {QStringLiteral("macOS Keychain"), QStringLiteral("Secret Service keyring")},
        {QStringLiteral("macOS notifications"), QStringLiteral("desktop notifications")},
        {QStringLiteral("macOS Screen Recording"), QStringLiteral("screen recording")},
        {QStringLiteral("macOS"), QStringLiteral("the desktop")},
        {QStringLiteral("Keychain"), QStringLiteral("keyring")},
        {QStringLiteral("System Settings"), QStringLiteral("system settings")},
        {QStringLiteral("System Preferences"), QStringLiteral("system settings")},
        {QStringLiteral("Login Items"), QStringLiteral("autostart")},
        {QStringLiteral("Finder"), QStringLiteral("file manager")},
        // The product's own name on this desktop.
        {QStringLiteral("for Mac"), QStringLiteral("for Linux")},
        {QStringLiteral("Mac"), QStringLiteral("computer")},
        {QStringLiteral("menu-bar item"), QStringLiteral("tray icon")},
        {QStringLiteral("menu bar"), QStringLiteral("system tray")},
        {QStringLiteral("Menu bar"), QStringLiteral("System tray")},
        {QStringLiteral("OSStatus"), QStringLiteral("status")},
        // The keys: the approval cards bind Option-Return as Alt+Return, the chords hold
        // Control and Option as Ctrl and Alt.
        {QStringLiteral("Option-"), QStringLiteral("Alt-")},
        {QStringLiteral(u"\u2303\u2325"), QStringLiteral("Ctrl+Alt+")},
    };
    return words;
}

QString reword(QStringView text) {
    const auto &words = table();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const auto found = std::find_if(words.begin(), words.end(), [&](const auto &word) {
            return standsWhole(text, i, word.first);
        });
        if (found == words.end()) {
            out += text[i++];
            continue;
        }
        QString desktop = found->second;
        if (desktop.front().isLower() && opensSentence(text, i))
            desktop.front() = desktop.front().toUpper();
        out += desktop;
        i += found->first.size();
    }
    return out;
}

std::string reword(std::string_view text) {
    return reword(QString::fromUtf8(text.data(), qsizetype(text.size()))).toStdString();
}

} // namespace overbrow::DesktopWords
