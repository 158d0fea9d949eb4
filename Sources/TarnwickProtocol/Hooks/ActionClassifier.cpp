#include "TarnwickProtocol/Hooks/ActionClassifier.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/ClassifierWords.h"
#include "TarnwickProtocol/Hooks/NamePatterns.h"
#include "TarnwickProtocol/Hooks/PathText.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"
#include "TarnwickProtocol/Hooks/TextScan.h"

#include <algorithm>

namespace tarnwick::ActionClassifier {

namespace {

// Text is compared under canonical equivalence; bringing every input to its composed form once
// lets the word lists compare bytes.
std::string composed(std::string_view text) {
    return text::isASCII(text) ? std::string(text) : text::nfc(text);
}

std::optional<std::string> composedOptional(const std::optional<std::string> &text) {
    if (!text) {
        return std::nullopt;
    }
    return composed(std::string_view(*text));
}

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N> &list) {
    return std::any_of(list.begin(), list.end(), [&](std::string_view entry) {
        return text.find(entry) != std::string_view::npos;
    });
}

template <std::size_t N>
bool beginsWithAny(std::string_view text, const std::array<std::string_view, N> &list) {
    return std::any_of(list.begin(), list.end(),
                       [&](std::string_view entry) { return scan::hasPrefixChars(text, entry); });
}

// bash drops the NUL bytes of a script it reads from its input, while a line handed to it as
// an argument ends at the first one: the line is classed as both.
PolicyRisk shellLineClass(std::string_view line, const std::optional<std::string> &repo) {
    const std::size_t nul = line.find('\0');
    if (nul == std::string_view::npos) {
        return bashClass(scan::trimWhiteSpaceAndLineBreaks(line), repo);
    }
    const std::string dropped = shell::withoutNulBytes(line);
    return std::max(bashClass(scan::trimWhiteSpaceAndLineBreaks(dropped), repo),
                    bashClass(scan::trimWhiteSpaceAndLineBreaks(line.substr(0, nul)), repo));
}

constexpr std::string_view secretNameGlobs[] = {
    ".env*", "id_rsa*", "credentials*", "secret*", ".ssh", ".aws", ".gnupg", "*.pem", "*.key"};

// `patterns`: whether bash expands the token's wildcards (they stand outside quotes).

// The files in which git reads settings in every repository, as globs.
constexpr std::string_view gitConfigurationGlobs[] = {
    ".gitconfig", "*/.gitconfig", ".config/git/config", "*/.config/git/config", "/etc/gitconfig"};

// `composedDetail` is in composed form for the word lists; `written` is the detail as sent,
// which is what a shell reads: the shell compares bytes, and composing can turn a character
// into one the shell treats differently (U+037E becomes ";").
PolicyRisk classifyBase(std::string_view toolName, std::string_view composedDetail,
                        std::string_view written, const std::optional<std::string> &repo) {
    using enum PolicyRisk;
    const std::string_view tool = scan::trimWhiteSpaceAndLineBreaks(toolName);
    const std::string_view detail = scan::trimWhiteSpaceAndLineBreaks(composedDetail);

    if (words::readTools().contains(tool)) {
        if (detail.empty()) {
            return r;
        }
        return isSecretPath(detail) ? e : r;
    }
    if (words::networkTools().contains(tool)) {
        return e;
    }
    if (words::editTools().contains(tool)) {
        return editPathClass(detail, repo);
    }
    if (words::planningTools().contains(tool)) {
        return v;
    }
    if (tool == "apply_patch") {
        return patchClass(detail, repo);
    }
    if (words::shellTools().contains(tool)) {
        return shellLineClass(written, repo);
    }
    if (scan::hasPrefixChars(tool, "mcp__")) {
        const std::string_view rest = tool.substr(5);
        const std::size_t split = rest.find("__");
        if (split == std::string_view::npos) {
            return mcpClass({}); // nothing after the server
        }
        return mcpClass(rest.substr(split + 2));
    }
    if (!tool.empty()) {
        return d;
    }
    const auto tokens = tokenize(detail);
    if (tokens.empty()) {
        return d;
    }
    return basename(tokens[0]) == "git" ? gitClass(tokens) : commandClass(tokens[0], tokens);
}

} // namespace

PolicyRisk classify(const std::optional<std::string> &tool,
                    const std::optional<std::string> &summary,
                    const std::optional<std::string> &detail,
                    const std::optional<std::string> &repoPath) {
    const std::string toolText = composed(std::string_view(tool ? *tool : std::string()));
    const auto detailText = composedOptional(detail);
    const auto summaryText = composedOptional(summary);
    const auto repo = composedOptional(repoPath);

    const PolicyRisk base =
        classifyBase(toolText, detailText.value_or(std::string()),
                     detail ? std::string_view(*detail) : std::string_view(), repo);
    if (base == PolicyRisk::d) {
        return base;
    }
    std::string joined;
    if (summaryText) {
        joined = *summaryText;
    }
    if (detailText) {
        if (summaryText) {
            joined += ' ';
        }
        joined += *detailText;
    }
    if (joined.find('\0') != std::string::npos) {
        joined = shell::withoutNulBytes(joined);
    }
    if (riskCheck(joined) && base < PolicyRisk::d) {
        return PolicyRisk::f;
    }
    return base;
}

bool riskCheck(std::string_view text) {
    // Every line counts: a risk word on a later line (or after a leading line feed) is as
    // risky as one on the first.
    return !text.empty() && containsAny(text, words::riskWords);
}

bool isSecretPath(std::string_view path) {
    return containsAny(path, words::secretPathProbes);
}

namespace {

// "*probe*" for each secret probe, read once.
const path::GlobSet &secretProbeGlobs() {
    static const path::GlobSet set = [] {
        std::vector<std::string> globs;
        for (const std::string_view probe : words::secretPathProbes) {
            globs.push_back("*" + std::string(probe) + "*");
        }
        return path::GlobSet(globs);
    }();
    return set;
}

const path::GlobSet &claudeGlobs() {
    static const std::string_view globs[] = {"*.claude*"};
    static const path::GlobSet set{globs};
    return set;
}

const path::GlobSet &gitConfigurationGlobSet() {
    static const path::GlobSet set{gitConfigurationGlobs};
    return set;
}

const path::GlobSet &secretNameGlobSet() {
    static const path::GlobSet set{secretNameGlobs};
    return set;
}

} // namespace

bool mayNameSecretPath(std::string_view pattern) {
    return isSecretPath(pattern) ||
           (path::holdsPattern(pattern) && path::PatternMatcher(pattern).meets(secretProbeGlobs()));
}

PolicyRisk editPatternClass(std::string_view pattern, const std::optional<std::string> &repo) {
    PolicyRisk risk = editPathClass(pattern, repo);
    if (!path::holdsPattern(pattern) || risk == PolicyRisk::d) {
        return risk;
    }
    const path::PatternMatcher matcher(pattern);
    if (matcher.meets(secretProbeGlobs()) || matcher.meets(claudeGlobs())) {
        risk = std::max(risk, PolicyRisk::e);
    }
    // Outside the repository, a pattern that can name git's own settings names them.
    if (risk == PolicyRisk::e &&
        path::PatternMatcher(pattern, {false, false, true}).meets(gitConfigurationGlobSet())) {
        return PolicyRisk::d;
    }
    return risk;
}

namespace {

PolicyRisk editPlaceClass(std::string_view path, const std::optional<std::string> &repo) {
    using enum PolicyRisk;
    if (path.empty()) {
        return v;
    }
    const path::CollapsedPath collapsed = path::collapse(path);
    // Hooks and configuration in a repository's own folder run programs at git's next step.
    if (path::isInsideGitFolder(path)) {
        return d;
    }
    if (isSecretPath(path) || isSecretPath(collapsed.text)) {
        return e;
    }
    if (path.find(".claude") != std::string_view::npos) {
        return e;
    }
    // A home-relative path names a place outside the repository, whatever follows.
    if (path.starts_with("~")) {
        return e;
    }
    if (!path.starts_with("/")) {
        return collapsed.climbsAbove ? e : v;
    }
    if (!repo) {
        return e;
    }
    const std::string root = repo->empty() ? std::string() : path::collapse(*repo).text;
    if (root.empty()) {
        return v; // an empty repository path holds every absolute path
    }
    if (collapsed.text == root) {
        return v;
    }
    std::string inside = root;
    if (inside != "/") {
        inside += '/';
    }
    return scan::hasPrefixChars(collapsed.text, inside) ? v : e;
}

} // namespace

PolicyRisk editPathClass(std::string_view path, const std::optional<std::string> &repo) {
    const PolicyRisk risk = editPlaceClass(path, repo);
    // git reads the user's and the system's settings in every repository, and a setting can
    // name a program that git runs.
    if (risk == PolicyRisk::e && path::isGitConfigurationFile(path)) {
        return PolicyRisk::d;
    }
    return risk;
}

PolicyRisk patchClass(std::string_view patch, const std::optional<std::string> &repo) {
    const auto &markers = words::patchFileMarkers;
    bool sawMarker = false;
    PolicyRisk highest = PolicyRisk::r;
    std::size_t start = 0;
    while (start <= patch.size()) {
        std::size_t end = patch.find('\n', start);
        if (end == std::string_view::npos) {
            end = patch.size();
        }
        std::string_view line = patch.substr(start, end - start);
        // A patch written with CR LF line ends has the same file sections.
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = scan::trimSpacesAndTabs(line);
        if (scan::hasPrefixChars(line, markers.del)) {
            return PolicyRisk::d;
        }
        for (std::string_view marker : {markers.update, markers.add, markers.move}) {
            if (scan::hasPrefixChars(line, marker)) {
                sawMarker = true;
                const auto target = scan::trimSpacesAndTabs(line.substr(marker.size()));
                highest = std::max(highest, editPathClass(target, repo));
                break;
            }
        }
        start = end + 1;
    }
    return sawMarker ? highest : PolicyRisk::d;
}

PolicyRisk mcpClass(std::string_view toolPart) {
    if (beginsWithAny(toolPart, words::mcpDeletePrefixes)) {
        return PolicyRisk::d;
    }
    if (beginsWithAny(toolPart, words::mcpSendPrefixes)) {
        const std::string lower = text::lowercased(toolPart);
        return containsAny(lower, words::moneyWordList) ? PolicyRisk::f : PolicyRisk::e;
    }
    if (beginsWithAny(toolPart, words::mcpReadPrefixes)) {
        return PolicyRisk::r;
    }
    return PolicyRisk::d;
}

std::vector<ToolCategory> toolCategories(std::string_view toolName) {
    const std::string tool = composed(toolName);
    std::vector<ToolCategory> categories;
    if (words::readTools().contains(tool)) {
        categories.push_back(ToolCategory::read);
    }
    if (words::editTools().contains(tool)) {
        categories.push_back(ToolCategory::edit);
    }
    if (words::networkTools().contains(tool)) {
        categories.push_back(ToolCategory::network);
    }
    if (words::shellTools().contains(tool)) {
        categories.push_back(ToolCategory::shell);
    }
    if (scan::hasPrefixChars(tool, "mcp__")) {
        categories.push_back(ToolCategory::mcp);
    }
    return categories;
}

std::optional<std::string> mcpServerName(std::string_view tool) {
    if (!scan::hasPrefixChars(tool, "mcp__")) {
        return std::nullopt;
    }
    const std::string_view rest = tool.substr(5);
    return std::string(rest.substr(0, rest.find("__")));
}

namespace {

bool namesSecretFile(std::string_view token, bool patterns) {
    std::size_t start = 0;
    while (start <= token.size()) {
        std::size_t end = token.find('/', start);
        if (end == std::string::npos) {
            end = token.size();
        }
        if (end > start) {
            const std::string part = text::lowercased(token.substr(start, end - start));
            for (std::string_view prefix : {".env", "id_rsa", "credentials", "secret"}) {
                if (part.starts_with(prefix)) {
                    return true;
                }
            }
            if (part == ".ssh" || part == ".aws" || part == ".gnupg" || part.ends_with(".pem") ||
                part.ends_with(".key")) {
                return true;
            }
            // A pattern names each file it can match (".en?", "*.pe[m]").
            if (patterns && path::holdsPattern(part) &&
                path::PatternMatcher(part, {false, false, true}).meets(secretNameGlobSet())) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

// Every word the shell reads, quotes removed, at every depth: `cat ".env"` names the file
// that `cat .env` names.
bool shellWordsNameSecretFile(const shell::Script &script) {
    for (const auto &token : script.tokens) {
        if (namesSecretFile(token.word.value, shell::holdsUnquotedPattern(token.word.raw))) {
            return true;
        }
        for (const auto &run : token.word.runs) {
            if (shellWordsNameSecretFile(run)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool matchesExclusion(std::string_view command) {
    for (const auto &token : tokenize(command)) {
        if (namesSecretFile(token, shell::holdsUnquotedPattern(token))) {
            return true;
        }
    }
    if (shellWordsNameSecretFile(shell::read(command).script)) {
        return true;
    }
    const std::string lower = text::lowercased(command);
    return lower.find("api key") != std::string::npos ||
           lower.find("password") != std::string::npos;
}

bool isBatchable(const std::optional<std::string> &command) {
    if (!command || command->empty()) {
        return false;
    }
    if (const std::size_t nul = command->find('\0'); nul != std::string::npos) {
        return isBatchable(shell::withoutNulBytes(*command)) &&
               isBatchable(command->substr(0, nul));
    }
    // A substitution runs a command of its own, which nobody has looked at.
    if (shell::runsSubstitutions(shell::read(*command).script)) {
        return false;
    }
    const std::string text = composed(std::string_view(*command));
    if (matchesExclusion(text)) {
        return false;
    }
    const std::string trimmed(scan::trimSpacesAndTabs(text));
    if (words::batchableCommands().contains(trimmed)) {
        return true;
    }
    return classify(std::string("Bash"), std::nullopt, trimmed, std::nullopt) == PolicyRisk::r;
}

} // namespace tarnwick::ActionClassifier
