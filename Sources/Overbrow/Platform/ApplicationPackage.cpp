#include "Overbrow/Platform/ApplicationPackage.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <filesystem>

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
    return isInstalledLocation(QCoreApplication::applicationFilePath(),
                               qEnvironmentVariableIsSet("APPIMAGE"));
}

std::string executableFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

bool openHidden(const QString &, const QString &) {
    return false;
}

} // namespace overbrow::ApplicationPackage
