/*
 * Joins fixed names onto one root that the intake path code resolves from the optional home, so
 * callers that pass a home must pass the same one throughout to stay in one folder.
 */
#include "Overbrow/Stores/LocalPaths.h"

#include "Overbrow/Intake/IntakePaths.h"

namespace overbrow::LocalPaths {

namespace {
std::filesystem::path root(const std::optional<std::string> &home) {
    return IntakePaths::applicationFolder(home);
}
} // namespace

std::string vantrelRoot(const std::optional<std::string> &home) {
    return root(home).string();
}

std::filesystem::path receiptsLedgerURL(const std::optional<std::string> &home) {
    return root(home) / "ledger" / "approvals.jsonl";
}

std::filesystem::path receiptsLedgerDirectory(const std::optional<std::string> &home) {
    return root(home) / "ledger";
}

std::filesystem::path policyURL(const std::optional<std::string> &home) {
    return root(home) / "policy.json";
}

std::filesystem::path handoffSigningKeyURL(const std::optional<std::string> &home) {
    return root(home) / "handoff-signing-key";
}

// Goes through the root's parent: a root of /h/.local/share/TarnwickVantrel gives
// /h/.local/share/TarnwickNotch/ledger.
std::filesystem::path tarnwickLedgerDirectory(const std::optional<std::string> &home) {
    return root(home).parent_path() / "TarnwickNotch" / "ledger";
}

} // namespace overbrow::LocalPaths
