#include "Overbrow/Intake/IntakePaths.h"

#include <QDir>

#include <cstdlib>

namespace overbrow::IntakePaths {

namespace {
constexpr const char *folderName = "TarnwickVantrel";
}

std::string homeFolder() {
    return QDir::homePath().toStdString();
}

std::filesystem::path applicationFolder(const std::optional<std::string> &home) {
    if (home)
        return std::filesystem::path(*home) / ".local/share" / folderName;
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::filesystem::path(data) / folderName;
    return std::filesystem::path(homeFolder()) / ".local/share" / folderName;
}

std::filesystem::path ledgerFolder(const std::optional<std::string> &home) {
    return applicationFolder(home) / "ledger";
}

std::filesystem::path agentsFolder(const std::optional<std::string> &home) {
    return applicationFolder(home) / "agents";
}

} // namespace overbrow::IntakePaths
