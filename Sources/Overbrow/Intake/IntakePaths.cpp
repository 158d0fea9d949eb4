/*
 * Derives the ledger and agents folders from one application folder, so both move together when a
 * home folder is passed or the environment changes.
 */
#include "Overbrow/Intake/IntakePaths.h"

#include "TarnwickProtocol/Hooks/HookSocket.h"

#include <QDir>

#include <cstdlib>

namespace overbrow::IntakePaths {

std::string homeFolder() {
    return QDir::homePath().toStdString();
}

std::filesystem::path applicationFolder(const std::optional<std::string> &home) {
    // A given home folder shuts out XDG_DATA_HOME, so such a caller gets the same path whatever
    // the environment holds.
    if (home)
        return tarnwick::applicationFolder(*home, std::nullopt);
    const char *data = std::getenv("XDG_DATA_HOME");
    return tarnwick::applicationFolder(homeFolder(),
                                       data ? std::optional<std::string_view>(data) : std::nullopt);
}

std::filesystem::path ledgerFolder(const std::optional<std::string> &home) {
    return applicationFolder(home) / "ledger";
}

std::filesystem::path agentsFolder(const std::optional<std::string> &home) {
    return applicationFolder(home) / "agents";
}

} // namespace overbrow::IntakePaths
