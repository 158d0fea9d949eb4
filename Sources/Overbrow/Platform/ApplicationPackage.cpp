#include "Overbrow/Platform/ApplicationPackage.h"

#include <QCoreApplication>
#include <QDir>

#include <filesystem>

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

std::string executableFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

bool openHidden(const QString &, const QString &) {
    return false;
}

} // namespace overbrow::ApplicationPackage
