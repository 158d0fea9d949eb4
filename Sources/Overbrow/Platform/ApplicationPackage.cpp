/*
 * Tells an installed program from a build by looking for the desktop entry at a fixed place
 * relative to the executable's folder; an AppImage is accepted without that look.
 */
#include "Overbrow/Platform/ApplicationPackage.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace overbrow::ApplicationPackage {

bool isInstalledLocation(const QString &executable, bool appImage) {
    if (appImage)
        return true;
    // The install rules put the desktop entry there; a build folder has none.
    const QString entry = QFileInfo(executable).absolutePath() +
                          QStringLiteral("/" OVERBROW_DATA_FROM_BIN "/applications/") +
                          QLatin1String(desktopId) + QStringLiteral(".desktop");
    return QFileInfo(entry).isFile();
}

bool runsInstalled() {
    // The path comes from QCoreApplication, so one must exist before this call. APPIMAGE counts as
    // soon as it is set, even to nothing.
    return isInstalledLocation(QCoreApplication::applicationFilePath(),
                               qEnvironmentVariableIsSet("APPIMAGE"));
}

bool openHidden(const QString &, const QString &) {
    return false;
}

} // namespace overbrow::ApplicationPackage
