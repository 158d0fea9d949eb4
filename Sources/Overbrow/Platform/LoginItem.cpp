/*
 * Switches launch at login on and off by writing or deleting one desktop entry file, whose
 * presence alone counts as the setting. The constructor fixes the folder, the program and whether
 * it is installed; entryPath() names the file that status(), registerApplication() and
 * unregisterApplication() all work on. Registration passes the program path through execValue()
 * before it goes into the entry.
 */
#include "Overbrow/Platform/LoginItem.h"

#include "Overbrow/Foundation/XDGFolders.h"
#include "Overbrow/Platform/ApplicationPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace overbrow {

LoginItemService &LoginItemService::mainApplication() {
    // Built on the first call and not deleted. QCoreApplication must exist by then, since its file
    // path is read here, and a later change of APPIMAGE has no effect.
    static AutostartLoginItem *item = new AutostartLoginItem(
        AutostartLoginItem::defaultFolder(),
        AutostartLoginItem::launchTarget(QCoreApplication::applicationFilePath(),
                                         qEnvironmentVariable("APPIMAGE")),
        ApplicationPackage::runsInstalled());
    return *item;
}

AutostartLoginItem::AutostartLoginItem(QString autostartFolder, QString executable, bool installed)
    : folder_(std::move(autostartFolder)), executable_(std::move(executable)),
      installed_(installed) {}

QString AutostartLoginItem::defaultFolder() {
    return XDGFolders::configHome() + QStringLiteral("/autostart");
}

QString AutostartLoginItem::entryPath() const {
    return folder_ + QLatin1Char('/') + QLatin1String(entryName);
}

LoginItemService::Status AutostartLoginItem::status() const {
    // A copy that is not installed has nothing a login could start.
    if (executable_.isEmpty() || !installed_)
        return Status::notFound;
    const QFileInfo entry(entryPath());
    return entry.isFile() ? Status::enabled : Status::notRegistered;
}

QString AutostartLoginItem::launchTarget(const QString &executable, const QString &appImage) {
    // A relative image path is passed over, because a login session need not start in the
    // directory it was relative to.
    if (!appImage.isEmpty() && QFileInfo(appImage).isAbsolute())
        return appImage;
    return executable;
}

QString AutostartLoginItem::execValue(const QString &program) {
    QString quoted;
    // A dollar sign becomes two backslashes and the sign, and a backslash becomes four: /opt/a$b
    // yields "/opt/a\\$b" and /opt/50% yields "/opt/50%%".
    for (const QChar c : program) {
        // Inside a quoted argument these four take a backslash; the value's own escape then
        // doubles every backslash, and a literal percent sign is written twice.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\\'))
            quoted += QStringLiteral("\\\\\\");
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

std::expected<void, LoginItemError> AutostartLoginItem::registerApplication() {
    if (executable_.isEmpty())
        return std::unexpected(LoginItemError{"The running program could not be found."});
    if (!installed_)
        return std::unexpected(LoginItemError{"This copy runs from " +
                                              QFileInfo(executable_).absolutePath().toStdString() +
                                              ", not from an installed application"});
    // A line break would end the Exec line early and turn the rest of the path into a line of its
    // own.
    if (executable_.contains(QLatin1Char('\n')) || executable_.contains(QLatin1Char('\r')))
        return std::unexpected(LoginItemError{"The program's path cannot be written to an "
                                              "autostart entry."});
    if (!QDir().mkpath(folder_))
        return std::unexpected(
            LoginItemError{"The folder " + folder_.toStdString() + " could not be created."});
    // QSaveFile writes to a temporary file and renames it over the entry on commit(), so a failure
    // before that leaves an earlier entry intact.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(LoginItemError{"The autostart entry could not be written: " +
                                              file.errorString().toStdString()});
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tarnwick\n"
                                        "Exec=") +
                         execValue(executable_) +
                         QStringLiteral("\nX-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    // commit() also fails when the write before it did, so this one check covers both.
    if (!file.commit())
        return std::unexpected(LoginItemError{"The autostart entry could not be written: " +
                                              file.errorString().toStdString()});
    return {};
}

std::expected<void, LoginItemError> AutostartLoginItem::unregisterApplication() {
    QFile entry(entryPath());
    // An entry that is already gone counts as success. The installed flag is not consulted, so a
    // copy that cannot register can still remove the entry.
    if (!entry.exists())
        return {};
    if (!entry.remove())
        return std::unexpected(LoginItemError{"The autostart entry could not be removed: " +
                                              entry.errorString().toStdString()});
    return {};
}

} // namespace overbrow
