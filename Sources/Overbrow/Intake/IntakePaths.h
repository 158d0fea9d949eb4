#pragma once

// Where the hook intake keeps its files: the application folder of the notch shell and the
// fixed places inside it that the socket server, the approval centre and the follow-up queue
// compute for themselves.

#include <filesystem>
#include <optional>
#include <string>

namespace overbrow::IntakePaths {

// The user's home folder as the platform reports it ($HOME).
std::string homeFolder();

// The application folder. With a home folder given: that folder joined with
// ".local/share/TarnwickVantrel". Without one: $XDG_DATA_HOME/TarnwickVantrel when that
// variable holds an absolute path, else the home folder's ".local/share/TarnwickVantrel".
std::filesystem::path applicationFolder(const std::optional<std::string> &home = std::nullopt);

// "ledger" inside the application folder: receipts and the hash-chained ledger.
std::filesystem::path ledgerFolder(const std::optional<std::string> &home = std::nullopt);

// "agents" inside the application folder: the hook socket and the agents' hook script.
std::filesystem::path agentsFolder(const std::optional<std::string> &home = std::nullopt);

} // namespace overbrow::IntakePaths
