#include "Overbrow/Platform/FileManagerReveal.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace overbrow {

namespace {

std::shared_ptr<FileManagerReveal> &sharedSlot() {
    static std::shared_ptr<FileManagerReveal> slot;
    return slot;
}

} // namespace

FileManagerReveal &FileManagerReveal::shared() {
    std::shared_ptr<FileManagerReveal> &slot = sharedSlot();
    if (!slot)
        slot = std::make_shared<DesktopFileManager>();
    return *slot;
}

void FileManagerReveal::setShared(std::shared_ptr<FileManagerReveal> reveal) {
    sharedSlot() = std::move(reveal);
}

QString FileManagerReveal::target(const QString &path) {
    const QFileInfo info(path);
    // A link that leads nowhere still stands at the path.
    if (info.exists() || info.isSymLink())
        return info.absoluteFilePath();
    return info.absolutePath();
}

void FileManagerReveal::reveal(const QString &path) {
    shared().select(target(path));
}

DesktopFileManager::DesktopFileManager()
    : DesktopFileManager(QDBusConnection::sessionBus(),
                         [](const QUrl &folder) { QDesktopServices::openUrl(folder); }) {}

DesktopFileManager::DesktopFileManager(QDBusConnection bus, FolderOpener openFolder)
    : bus_(std::move(bus)), openFolder_(std::move(openFolder)) {}

QString DesktopFileManager::folderOf(const QString &target) {
    // Opening hands the path to the desktop's opener, which runs or opens a file it is given:
    // only a folder may go there. The path came from a drop and may lead through a file that
    // stands where a folder once was; the nearest folder above it is opened instead.
    QString folder = QFileInfo(target).absolutePath();
    for (QFileInfo info(folder); info.exists() && !info.isDir(); info.setFile(folder))
        folder = info.absolutePath();
    return folder;
}

void DesktopFileManager::select(const QString &target) {
    const QUrl folder = QUrl::fromLocalFile(folderOf(target));
    if (!bus_.isConnected()) {
        openFolder_(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(target).toString(QUrl::FullyEncoded)} << QString();
    // The file manager may have to start first: the answer is awaited on the event loop.
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, open = openFolder_] {
                         if (watcher->isError())
                             open(folder);
                         watcher->deleteLater();
                     });
}

} // namespace overbrow
