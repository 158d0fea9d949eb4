#include "Overbrow/Platform/ApplicationPackage.h"

#include <QCoreApplication>
#include <QDir>

namespace overbrow::ApplicationPackage {

bool isInstalledLocation(const QString &executable, const QString &home, bool appImage) {
    if (appImage)
        return true;
    const QString path = QDir::cleanPath(executable);
    if (path.startsWith(QStringLiteral("/usr/")) || path.startsWith(QStringLiteral("/opt/")))
        return true;
    return !home.isEmpty() && path.startsWith(QDir::cleanPath(home) + QStringLiteral("/.local/"));
}

bool runsInstalled() {
    return isInstalledLocation(QCoreApplication::applicationFilePath(), QDir::homePath(),
                               qEnvironmentVariableIsSet("APPIMAGE"));
}

bool openHidden(const QString &, const QString &) {
    return false;
}

} // namespace overbrow::ApplicationPackage
