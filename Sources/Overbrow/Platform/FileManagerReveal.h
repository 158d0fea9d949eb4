#pragma once

// Showing a file in the desktop's file manager with the file selected: the file manager's
// org.freedesktop.FileManager1.ShowItems, else the folder that holds the file opened. Nothing
// is opened, read or run beyond the file manager itself.

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace overbrow {

class FileManagerReveal {
public:
    virtual ~FileManagerReveal() = default;
    // Asks the file manager to show `target` selected; failures are not reported.
    virtual void select(const QString &target) = 0;

    // The desktop's file manager, unless a test put another one in its place.
    static FileManagerReveal &shared();
    // Puts `reveal` in the shared one's place; null brings the desktop's back.
    static void setShared(std::shared_ptr<FileManagerReveal> reveal);

    // The path itself when a file or folder exists there, else the folder that held it.
    static QString target(const QString &path);
    // Selects the target of `path` in the shared file manager.
    static void reveal(const QString &path);
};

// The freedesktop file manager interface on a session bus. When the call fails (no file
// manager answers it, or there is no bus) the folder that holds the target is opened instead.
class DesktopFileManager : public FileManagerReveal {
public:
    using FolderOpener = std::function<void(const QUrl &folder)>;

    // The session bus and the desktop's URL opener.
    DesktopFileManager();
    DesktopFileManager(QDBusConnection bus, FolderOpener openFolder);

    void select(const QString &target) override;

    // The folder opened when the call fails: the one that holds the target, or, where a file
    // stands in its place, the nearest folder above it.
    static QString folderOf(const QString &target);

private:
    QDBusConnection bus_;
    FolderOpener openFolder_;
};

} // namespace overbrow
