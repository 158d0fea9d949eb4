#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace overbrow {

class UserDefaults;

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
};
Launcher &launcher();
Launcher defaultLauncher();

// The default repository folder from the settings, when it names an existing folder.
std::optional<QUrl> repository(const UserDefaults &defaults);
// The file URL a record path names: an absolute path (a leading "~" is the home folder) or a
// "file://" URL on this computer; none for anything else.
std::optional<QUrl> fileURL(const std::optional<QString> &text);

enum class Kind { folder, document, runnable };
// How the opener treats what is at the path (symbolic links are judged by their target).
Kind kindOf(const QString &path);

// Opens the URL; gives the problem to show, or none.
std::optional<QString> open(const QUrl &url, const UserDefaults &defaults);

} // namespace WorkOpener

} // namespace overbrow
