#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace overbrow {

class UserDefaults;

// One installed editor as the settings offer it: its program, and the program's name.
struct WorkEditor {
    // The program's path.
    QString id;
    QString name;
    QUrl url;
    bool operator==(const WorkEditor &) const = default;
};

// Opens files and folders named by workspace records. A path that came from the workspace is
// opened with the default handler only when it is a plain document; anything that could run
// code is revealed in its folder instead.
namespace WorkOpener {

// The system actions the opener uses; tests replace them.
struct Launcher {
    // Opens a local URL with the default handler; false when the system refuses.
    std::function<bool(const QUrl &)> openURL;
    // Shows the folder that holds the file.
    std::function<void(const QString &path)> reveal;
    // Starts the given program with the file as its one argument.
    std::function<bool(const QString &program, const QString &path)> startApp;
    // The modal pickers; none when cancelled.
    std::function<std::optional<QUrl>()> chooseFolder;
    std::function<std::optional<QUrl>()> chooseApplication;
};
Launcher &launcher();
Launcher defaultLauncher();

inline const QString repositoryKey = QStringLiteral("tarnwick.desktop.defaultRepository");
inline const QString openFilesWithKey = QStringLiteral("tarnwick.desktop.openFilesWith");

// The default repository folder from the settings, when it names an existing folder.
std::optional<QUrl> repository(const UserDefaults &defaults);
// The program chosen to open files, when the setting names something that still exists.
std::optional<QUrl> chosenApplication(const UserDefaults &defaults);
// The file URL a record path names: an absolute path (a leading "~" is the home folder) or a
// "file://" URL on this computer; none for anything else.
std::optional<QUrl> fileURL(const std::optional<QString> &text);

enum class Kind { folder, document, runnable };
// How the opener treats what is at the path (symbolic links are judged by their target).
Kind kindOf(const QString &path);

// Only plain text, images and PDF documents open with the default handler; anything else,
// and anything whose type is unknown, is revealed instead.
bool isSafeToOpenByDefault(const QUrl &url);

// Opens the URL; gives the problem to show, or none.
std::optional<QString> open(const QUrl &url, const UserDefaults &defaults);

// The known editors installed here, in the order they are offered (VS Code, Cursor, Zed,
// Sublime Text, Windsurf), each found as its command-line program in the given folders.
std::vector<WorkEditor> installedEditors(const QStringList &folders);
// The same over the folders of PATH and the usual per-user program folders.
std::vector<WorkEditor> installedEditors();
// The program names of the known editors, in order.
QStringList editorPrograms();

std::optional<QUrl> chooseFolder();
std::optional<QUrl> chooseApplication();

} // namespace WorkOpener

} // namespace overbrow
