#pragma once

// One line about an agent's journal file that the user picked: the agent (from the file
// name) and a title from the first non-empty line with every secret removed. Only that one
// file is read, within a size limit and only after the user confirmed; nothing is written.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace overbrow {

struct JournalTitle {
    std::string agent;
    std::string title; // one line, at most 100 characters, or "(secret redacted)"
    bool operator==(const JournalTitle &) const = default;
};

namespace AgentJournals {

inline constexpr std::array<std::string_view, 3> knownAgents{"gemini", "cursor", "copilot"};
inline constexpr std::size_t maxBytes = 65536;

// Nothing unless `confirm`; then only a regular file of at most 65,536 bytes.
std::optional<JournalTitle> load(const std::filesystem::path &file, bool confirm);
// The first known agent word in the lower-cased file name, else the name without its
// extension, trimmed, else "local".
std::string agentName(const std::filesystem::path &file);
std::optional<JournalTitle> summarize(std::string_view agent, std::string_view contents);

} // namespace AgentJournals

} // namespace overbrow
