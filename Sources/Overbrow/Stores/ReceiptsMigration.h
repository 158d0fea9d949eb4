#pragma once

// Moves approval receipts that the hash chain does not hold yet into it, and, when the folder
// had no chain before, archives the receipts file so that the next receipt starts a new one.
// Runs each time an approval centre is made, synchronously; every failure ends up in the
// report.

#include "Overbrow/Intake/IntakeSeams.h"

#include <chrono>
#include <filesystem>
#include <string_view>

namespace overbrow::ReceiptsMigration {

inline constexpr std::string_view archivedName = "approvals.jsonl.pre-chain";

ReceiptsMigrationReport migrateIfNeeded(const std::filesystem::path &directory,
                                        std::chrono::system_clock::time_point now);

} // namespace overbrow::ReceiptsMigration
