#pragma once

// Appending one receipt line to a JSON Lines file: the folder is made private (0700) when
// missing, the file is created private (0600) when it does not exist, and the line is written
// at its end. The file is never truncated or rewritten here.

#include "TarnwickProtocol/Core/CanonicalJSON.h"

#include <expected>
#include <filesystem>
#include <string>

namespace overbrow::ReceiptFile {

// The failure's description on error.
std::expected<void, std::string> appendLine(const std::filesystem::path &file,
                                            const tarnwick::JSONValue &object);

// Creates the folder and any missing parents, each private (0700); folders that exist keep
// their mode.
std::expected<void, std::string> makeFolder(const std::filesystem::path &folder);

} // namespace overbrow::ReceiptFile
