#include "Overbrow/Intake/AgentJournals.h"

#include "Overbrow/Platform/FileReads.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/HookProtocol.h"

#include <vector>

namespace overbrow::AgentJournals {

namespace {

constexpr std::int64_t titleCharacters = 100;
constexpr const char *secretTitle = "(secret redacted)";
// A model provider's secret-key prefix, the opening of a PEM block, a fine-grained source
// host token and a cloud access key id: a line holding one is never shown.
constexpr std::array<std::string_view, 4> secretMarkers{"sk-", "-----BEGIN", "github_pat_", "AKIA"};

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t at = pos;
        const char32_t c = tarnwick::text::nextScalar(text, pos);
        if (tarnwick::text::isNewline(c)) {
            lines.push_back(text.substr(start, at - start));
            start = pos;
        }
    }
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

std::optional<JournalTitle> load(const std::filesystem::path &file, bool confirm) {
    if (!confirm)
        return std::nullopt;
    // The user's pick is read through a link, without waiting on what it names and only when
    // the opened file is a regular one within the size limit.
    const auto bytes = FileReads::readWhole(file, FileReads::Links::follow, maxBytes);
    if (!bytes)
        return std::nullopt;
    return summarize(agentName(file), tarnwick::text::repairUTF8(*bytes));
}

std::string agentName(const std::filesystem::path &file) {
    const std::string name = file.filename().string();
    const std::string lowered = tarnwick::text::lowercased(name);
    for (const std::string_view agent : knownAgents)
        if (lowered.find(agent) != std::string::npos)
            return std::string(agent);
    const std::string stem =
        tarnwick::text::trimmedWhitespaceAndNewlines(std::filesystem::path(name).stem().string());
    return stem.empty() ? std::string("local") : stem;
}

std::optional<JournalTitle> summarize(std::string_view agentText, std::string_view contents) {
    const std::string agent = tarnwick::text::trimmedWhitespaceAndNewlines(agentText);
    if (agent.empty())
        return std::nullopt;
    for (const std::string_view piece : splitLines(contents)) {
        const std::string line = tarnwick::text::trimmedWhitespaceAndNewlines(piece);
        if (line.empty())
            continue;
        for (const std::string_view marker : secretMarkers)
            if (line.find(marker) != std::string::npos)
                return JournalTitle{agent, secretTitle};
        std::string title = tarnwick::truncateChars(tarnwick::redactSecrets(line), titleCharacters);
        if (!title.empty())
            return JournalTitle{agent, std::move(title)};
    }
    return std::nullopt;
}

} // namespace overbrow::AgentJournals
