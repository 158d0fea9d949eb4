#pragma once

// The application folder of the notch shell and the fixed places inside it that more than one
// component needs. Every store that keeps a file there derives its default location from the
// same root. Pure path computation: nothing here touches the disk.

#include <filesystem>
#include <optional>
#include <string>

namespace overbrow::LocalPaths {

// With a home folder given: that folder joined with ".local/share/TarnwickVantrel". Without
// one: $XDG_DATA_HOME/TarnwickVantrel when that variable holds an absolute path, else the
// user's home folder joined with ".local/share/TarnwickVantrel".
std::string vantrelRoot(const std::optional<std::string> &home = std::nullopt);

// "ledger/approvals.jsonl" under the root.
std::filesystem::path receiptsLedgerURL(const std::optional<std::string> &home = std::nullopt);
// "ledger" under the root.
std::filesystem::path
receiptsLedgerDirectory(const std::optional<std::string> &home = std::nullopt);
// "policy.json" under the root.
std::filesystem::path policyURL(const std::optional<std::string> &home = std::nullopt);
// "handoff-signing-key" under the root.
std::filesystem::path handoffSigningKeyURL(const std::optional<std::string> &home = std::nullopt);
// The other notch app's ledger folder, beside the root rather than in it:
// "TarnwickNotch/ledger" in the same data folder. Read only, never created.
std::filesystem::path
tarnwickLedgerDirectory(const std::optional<std::string> &home = std::nullopt);

} // namespace overbrow::LocalPaths
