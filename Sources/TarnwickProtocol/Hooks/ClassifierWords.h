#pragma once

// The classifier's fixed word lists. Sets are only asked for exact membership; the arrays are
// ordered lists tested entry by entry.

#include <array>
#include <initializer_list>
#include <string_view>
#include <unordered_set>

namespace tarnwick::ActionClassifier::words {

class WordSet {
public:
    WordSet(std::initializer_list<std::string_view> entries) : set_(entries) {}
    template <typename Range>
    explicit WordSet(const Range &entries) : set_(std::begin(entries), std::end(entries)) {}
    bool contains(std::string_view word) const { return set_.contains(word); }

private:
    std::unordered_set<std::string_view> set_;
};

// Each set is built once, on first use (thread-safe static initialisation).
const WordSet &readTools();
const WordSet &editTools();
const WordSet &networkTools();
const WordSet &planningTools();
const WordSet &shellTools();
const WordSet &batchableCommands();
const WordSet &readOnlyCommands();
const WordSet &destructiveTokens();
const WordSet &moneyWords();
const WordSet &leavesMacTokens();
const WordSet &publishTokens();
const WordSet &findDangerousFlags();

// Environment settings that name a program (or a library, a file of settings or a folder of
// code) that a program started under them runs, from the manuals of the shell, the dynamic
// loader and the tools the classifier names. Exact names, then name prefixes, then the names
// under those prefixes that only shape output.
const WordSet &programSettings();
inline constexpr std::array<std::string_view, 17> programSettingPrefixes{
    "LD_",     "DYLD_",      "GIT_CONFIG_", "CARGO_",      "RUSTC",     "RUSTDOC",
    "RUSTUP_", "SWIFT",      "npm_config_", "NPM_CONFIG_", "YARN_",     "COREPACK_",
    "CGO_",    "BASH_FUNC_", "TF_CLI_",     "HELM_",       "KUBECONFIG"};
const WordSet &harmlessUnderProgramPrefixes();

struct PatchFileMarkers {
    std::string_view update = "*** Update File:";
    std::string_view add = "*** Add File:";
    std::string_view move = "*** Move to:";
    std::string_view del = "*** Delete File:";
};
inline constexpr PatchFileMarkers patchFileMarkers{};

inline constexpr std::array<std::string_view, 10> riskWords{
    "| sh", "production", "prod ", "rm -", "sudo", "deploy", "drop ", "force", "--hard", "curl"};

inline constexpr std::array<std::string_view, 23> secretPathProbes{
    "production.env", "prod.env",    "local.env",    "dev.env",      "staging.env",    "id_rsa",
    "id_ed25519",     "id_ecdsa",    "id_dsa",       "keychain",     "credentials",    ".pem",
    ".p12",           ".pfx",        ".ssh/",        ".aws/",        ".netrc",         ".npmrc",
    "secrets.json",   "secrets.yml", "secrets.yaml", "secrets.toml", "service-account"};

inline constexpr std::array<std::string_view, 3> mcpDeletePrefixes{"delete_", "drop_", "remove_"};
inline constexpr std::array<std::string_view, 5> mcpSendPrefixes{"send_", "post_", "create_",
                                                                 "publish_", "reply_"};
inline constexpr std::array<std::string_view, 5> mcpReadPrefixes{"get_", "list_", "read_",
                                                                 "search_", "query_"};

inline constexpr std::array<std::string_view, 17> moneyWordList{
    "spend",        "pay",     "payment", "payments", "purchase", "buy",
    "charge",       "charges", "invoice", "transfer", "checkout", "subscribe",
    "subscription", "refund",  "donate",  "stripe",   "paypal"};

inline constexpr std::array<std::string_view, 5> sqlDestructiveProbes{
    "drop table", "drop database", "drop schema", "truncate table", "delete from"};
inline constexpr std::array<std::string_view, 8> pipeIntoShellMarkers{
    "| sh", "|sh", "| bash", "|bash", "| zsh", "|zsh", "| python", "|python"};
inline constexpr std::array<std::string_view, 5> multiWordReadOnlyPrefixes{
    "swift test", "cargo test", "npm test", "go test", "pytest"};
inline constexpr std::array<std::string_view, 5> openExternalSchemes{"http://", "https://",
                                                                     "mailto:", "sms:", "tel:"};

} // namespace tarnwick::ActionClassifier::words
