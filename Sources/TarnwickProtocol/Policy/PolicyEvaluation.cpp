#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/CommandSpelling.h"
#include "TarnwickProtocol/Hooks/NamePatterns.h"
#include "TarnwickProtocol/Hooks/PathText.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"
#include "TarnwickProtocol/Hooks/TextScan.h"
#include "TarnwickProtocol/Policy/RegexProgram.h"

#include <algorithm>

namespace tarnwick {

namespace {

bool listsText(const std::vector<std::string> &list, std::string_view text) {
    return std::any_of(list.begin(), list.end(), [&](const std::string &entry) {
        return text::canonicallyEqual(entry, text);
    });
}

// The fixed beginning of a glob: the command its author had in mind ("swift test" for
// "swift test*").
std::string_view globStem(std::string_view glob) {
    return glob.substr(0, glob.find_first_of("*?"));
}

// The literal text a regular expression of the policy's subset begins with: up to the first
// ".", group or quantified scalar.
std::string regexStem(std::string_view regex) {
    std::string stem;
    for (std::size_t i = 0; i < regex.size(); ++i) {
        const char c = regex[i];
        const bool quantified = i + 1 < regex.size() &&
                                (regex[i + 1] == '?' || regex[i + 1] == '+' || regex[i + 1] == '*');
        if (c == '.' || c == '(' || quantified) {
            break;
        }
        stem += c;
    }
    return stem;
}

PolicyRisk stemClass(std::string_view stem) {
    const std::string_view trimmed = scan::trimSpacesAndTabs(stem);
    return trimmed.empty() ? PolicyRisk::d : ActionClassifier::bashClass(trimmed);
}

// An allow rule allows no more than the class of what it was written for: the class the
// classifier gives its pattern's fixed beginning. A pattern that begins with a wildcard was
// written for any command.
PolicyRisk allowedClass(const CommandMatcher &matcher) {
    PolicyRisk ceiling = PolicyRisk::d;
    if (matcher.glob) {
        ceiling = std::min(ceiling, stemClass(globStem(*matcher.glob)));
    }
    if (matcher.regex) {
        ceiling = std::min(ceiling, stemClass(regexStem(*matcher.regex)));
    }
    return ceiling;
}

std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

struct CompiledGlobs;
struct CompiledWrite;

// A name the line writes through that stands for every file it can name, with the rule's
// paths read once.
struct WriteThrough {
    const CompiledWrite *written;
    const CompiledGlobs *paths;
};
bool meets(const WriteThrough &through);

// `through`, when given, stands for the request's files; no allow rule can be sure of every
// file it names.
bool ruleMatches(const PolicyRuleSpec &rule, const PolicyRequest &request,
                 const ActionClassifier::CommandReading &reading,
                 const WriteThrough *through = nullptr) {
    const bool pattern = through != nullptr;
    const bool allows = rule.effect == PolicyEffect::allow;
    if (pattern && allows) {
        return false;
    }
    if (rule.agents && !listsText(*rule.agents, request.agent)) {
        return false;
    }
    if (rule.actions && std::find(rule.actions->begin(), rule.actions->end(), request.action) ==
                            rule.actions->end()) {
        return false;
    }
    if (rule.command) {
        if (!request.command) {
            return false;
        }
        if (allows) {
            // A pattern such as "swift test*" must not allow "swift test; rm -rf ~": a
            // command with shell structure never meets an allow rule's command condition, and
            // neither does one the classifier rates above what the rule was written for.
            if (!rule.command->matches(*request.command) || isCompoundCommand(*request.command) ||
                request.risk > allowedClass(*rule.command)) {
                return false;
            }
        } else {
            // A rule that blocks or asks meets the command in any spelling bash and the
            // command's own parser read as the same.
            const auto &spellings = reading.spellings;
            if (!rule.command->matches(*request.command) &&
                std::none_of(spellings.begin(), spellings.end(), [&](const std::string &spelt) {
                    return rule.command->matches(spelt);
                })) {
                return false;
            }
        }
    }
    if (rule.paths && through) {
        if (!meets(*through)) {
            return false;
        }
    } else if (rule.paths) {
        // A rule that blocks or asks meets a path however its ASCII letters are cased, as
        // the same repository does on a file system that folds case.
        const bool hit =
            std::any_of(request.files.begin(), request.files.end(), [&](const std::string &file) {
                return std::any_of(
                    rule.paths->begin(), rule.paths->end(), [&](const std::string &p) {
                        return allows ? globMatch(p, file)
                                      : globMatch(asciiLowercase(p), asciiLowercase(file));
                    });
            });
        if (!hit) {
            return false;
        }
    }
    if (rule.minRisk && request.risk < *rule.minRisk) {
        return false;
    }
    if (rule.categories) {
        const bool shared =
            std::any_of(rule.categories->begin(), rule.categories->end(), [&](ToolCategory c) {
                return std::find(request.categories.begin(), request.categories.end(), c) !=
                       request.categories.end();
            });
        if (!shared) {
            return false;
        }
    }
    if (rule.mcpServers &&
        !(request.mcpServer && listsText(*rule.mcpServers, *request.mcpServer))) {
        return false;
    }
    if (rule.notMcpServers && request.mcpServer &&
        listsText(*rule.notMcpServers, *request.mcpServer)) {
        return false;
    }
    return true;
}

} // namespace

namespace {

// The shell reads a run of blanks as one separator and ignores blanks at either end, so a
// command glob sees every run of spaces and tabs as one space.
std::string blanksAsOneSpace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool blank = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) {
            out += ' ';
        }
        blank = false;
        out += c;
    }
    return out;
}

} // namespace

bool CommandMatcher::matches(std::string_view command) const {
    return (!glob || globMatch(blanksAsOneSpace(*glob), blanksAsOneSpace(command))) &&
           (!regex || regexMatch(*regex, command));
}

namespace {

// Single-point backtracking: at most pattern length times text length steps.
template <typename Sequence> bool globWalk(const Sequence &pattern, const Sequence &text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::optional<std::size_t> star;
    std::size_t m = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p;
            m = t;
            ++p;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (star) {
            p = *star + 1;
            ++m;
            t = m;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

bool globMatch(std::string_view pattern, std::string_view text) {
    // In ASCII one byte is one scalar, so the walk can read the bytes themselves.
    if (text::isASCII(pattern) && text::isASCII(text)) {
        return globWalk(pattern, text);
    }
    return globWalk(text::scalars(pattern), text::scalars(text));
}

bool regexMatch(std::string_view pattern, std::string_view text) {
    return RegexProgram(pattern).search(text);
}

bool isCompoundCommand(std::string_view command) {
    const auto reading = shell::read(command);
    if (!reading.complete || !reading.balanced || reading.bareCarriageReturn) {
        return true;
    }
    const auto &tokens = reading.script.tokens;
    // Comments are not tokens, so "swift test # note" is one simple command, while a comment
    // that seems to open a quote ends at its line end like any other.
    if (std::any_of(tokens.begin(), tokens.end(), [](const shell::Token &token) {
            return token.kind != shell::TokenKind::word || !token.word.runs.empty();
        })) {
        return true;
    }
    // A reserved word in the place of the command word opens a compound command ("[[ -v
    // a[$(cmd)] ]]", "time", "if").
    for (const auto &token : tokens) {
        const shell::Word &word = token.word;
        if (word.quoted || word.raw.find('=') == std::string::npos || word.raw.starts_with("=")) {
            return !word.quoted &&
                   (word.raw == "[[" || word.raw == "]]" || word.raw == "!" || word.raw == "{" ||
                    word.raw == "}" || word.raw == "if" || word.raw == "then" ||
                    word.raw == "else" || word.raw == "elif" || word.raw == "fi" ||
                    word.raw == "case" || word.raw == "esac" || word.raw == "for" ||
                    word.raw == "select" || word.raw == "while" || word.raw == "until" ||
                    word.raw == "do" || word.raw == "done" || word.raw == "in" ||
                    word.raw == "function" || word.raw == "coproc" || word.raw == "time");
        }
    }
    return false;
}

namespace {

// The forms in which a repository may see a file: as written, without a leading "./", with
// "." and ".." segments collapsed, and, for a path that names a place outside the working
// folder (absolute, home-relative or climbing above it), from each folder on the way down,
// since the request does not say where the repository begins. "/home/u/repo/.env", "./.env"
// and ".env" thus all meet the pattern ".env*".
struct RepositoryForms {
    std::vector<std::string> whole;
    // Forms seen from each folder on their way down: a pattern meets one of them when it
    // meets what follows some "/" of it, which is what "*/" before the pattern meets.
    std::vector<std::string> fromEachFolder;
};

// Leading "./" pieces stripped one at a time give at most this many forms besides the last;
// a path with more of them is still seen without any.
constexpr int maxStrippedForms = 8;

RepositoryForms repositoryForms(std::string_view file) {
    RepositoryForms forms;
    forms.whole.emplace_back(file);
    const auto add = [&](std::string_view form) {
        if (!form.empty() &&
            std::find(forms.whole.begin(), forms.whole.end(), form) == forms.whole.end()) {
            forms.whole.emplace_back(form);
        }
    };
    int stripped = 0;
    std::string_view below = file;
    while (below.starts_with("./")) {
        below.remove_prefix(2);
        while (below.starts_with("/")) {
            below.remove_prefix(1);
        }
        if (stripped++ < maxStrippedForms || !below.starts_with("./")) {
            add(below);
        }
    }
    const path::CollapsedPath collapsed = path::collapse(file);
    add(collapsed.text);
    if (file.starts_with("/") || file.starts_with("~") || collapsed.climbsAbove) {
        forms.fromEachFolder.emplace_back(file);
        if (collapsed.text != file) {
            forms.fromEachFolder.push_back(collapsed.text);
        }
    }
    return forms;
}

bool meetsForm(const std::string &pattern, const RepositoryForms &forms) {
    const auto meets = [&](const std::string &form) { return globMatch(pattern, form); };
    if (std::any_of(forms.whole.begin(), forms.whole.end(), meets)) {
        return true;
    }
    if (forms.fromEachFolder.empty()) {
        return false;
    }
    const std::string below = "*/" + pattern;
    return std::any_of(forms.fromEachFolder.begin(), forms.fromEachFolder.end(),
                       [&](const std::string &form) { return globMatch(below, form); });
}

// A list of globs read once, as they meet a name seen from the working folder and, for one
// outside it, also from each folder on its way down.
struct CompiledGlobs {
    path::GlobSet plain;
    path::GlobSet fromEachFolder;
};

CompiledGlobs compiledGlobs(const std::vector<std::string> &globs) {
    std::vector<std::string> forms = globs;
    for (const auto &glob : globs) {
        forms.push_back("*/" + glob);
    }
    return {path::GlobSet(globs), path::GlobSet(forms)};
}

// A name the line writes through, read once, in the form in which the repository may see what
// it names, as for a file: without a leading "./", with "." and ".." segments collapsed.
struct CompiledWrite {
    explicit CompiledWrite(const ActionClassifier::WrittenPattern &written) {
        const path::CollapsedPath collapsed = path::collapse(written.pattern);
        std::string pattern = collapsed.text;
        path::PatternReading how = written.how;
        if (pattern.empty()) {
            // The working folder itself, all through: every name in it.
            pattern = "*";
            how.hiddenToo = true;
        }
        outside = pattern.starts_with("/") || pattern.starts_with("~") || collapsed.climbsAbove;
        names.emplace(pattern, how);
        // Below a folder written whole lies a name no glob can match by its letters: a glob
        // that meets it takes in the whole folder.
        if (written.wholeFolder) {
            below.emplace(pattern + "/\x02\x03/\x02", how);
        }
    }
    bool meets(const CompiledGlobs &globs) const {
        const path::GlobSet &set = outside ? globs.fromEachFolder : globs.plain;
        return names->meets(set) || (below && below->meets(set));
    }

    std::optional<path::PatternMatcher> names;
    std::optional<path::PatternMatcher> below;
    bool outside = false;
};

} // namespace

PolicyVerdict evaluate(const PolicyDocument &document, const PolicyRequest &request) {
    // A shell command that writes a file gets the verdict of editing it (when that is
    // stricter): "echo x > .env", "cp a .env" and "sed -i ... .env" meet the protected paths
    // and the rules for edits of that file.
    const ActionClassifier::CommandReading reading =
        request.command ? ActionClassifier::readCommandLine(*request.command)
                        : ActionClassifier::CommandReading();
    const std::vector<std::string> &written = reading.written;
    if (document.protectedPaths) {
        std::vector<RepositoryForms> forms;
        forms.reserve(request.files.size() + written.size());
        for (const auto *files : {&request.files, &written}) {
            for (const auto &file : *files) {
                forms.push_back(repositoryForms(asciiLowercase(file)));
            }
        }
        for (const auto &pattern : document.protectedPaths->paths) {
            const std::string folded = asciiLowercase(pattern);
            for (const auto &fileForms : forms) {
                if (meetsForm(folded, fileForms)) {
                    return {document.protectedPaths->effect, std::nullopt,
                            VerdictSource::protectedPaths, std::nullopt, false};
                }
            }
        }
    }
    // A name written through a pattern or a folder is each file it can name.
    std::vector<CompiledWrite> throughs;
    throughs.reserve(reading.writtenPatterns.size());
    for (const auto &pattern : reading.writtenPatterns) {
        throughs.emplace_back(pattern);
    }
    if (document.protectedPaths && !throughs.empty()) {
        const CompiledGlobs globs = compiledGlobs(document.protectedPaths->paths);
        for (const auto &through : throughs) {
            if (through.meets(globs)) {
                return {document.protectedPaths->effect, std::nullopt,
                        VerdictSource::protectedPaths, std::nullopt, false};
            }
        }
    }
    PolicyVerdict verdict{document.defaults.value_or(PolicyEffect::ask), std::nullopt,
                          VerdictSource::defaults, std::nullopt, false};
    for (const auto &rule : document.rules) {
        if (ruleMatches(rule, request, reading)) {
            verdict = {rule.effect, rule.id, VerdictSource::rule, rule.reason, false};
            break;
        }
    }
    for (const auto &file : written) {
        PolicyRequest edit = request;
        edit.action = LedgerActionKind::fileEdit;
        edit.command.reset();
        edit.files = {file};
        edit.categories = {ToolCategory::edit};
        edit.mcpServer.reset();
        for (const auto &rule : document.rules) {
            if (ruleMatches(rule, edit, {})) {
                if (strictness(rule.effect) > strictness(verdict.effect)) {
                    verdict = {rule.effect, rule.id, VerdictSource::rule, rule.reason, false};
                }
                break;
            }
        }
    }
    if (!throughs.empty()) {
        PolicyRequest edit;
        edit.agent = request.agent;
        edit.tool = request.tool;
        edit.action = LedgerActionKind::fileEdit;
        edit.risk = request.risk;
        edit.categories = {ToolCategory::edit};
        std::vector<std::optional<CompiledGlobs>> rulePaths;
        for (const auto &rule : document.rules) {
            rulePaths.push_back(rule.paths ? std::optional(compiledGlobs(*rule.paths))
                                           : std::nullopt);
        }
        for (const auto &written : throughs) {
            for (std::size_t k = 0; k < document.rules.size(); ++k) {
                const auto &rule = document.rules[k];
                const WriteThrough through{&written, rulePaths[k] ? &*rulePaths[k] : nullptr};
                if (ruleMatches(rule, edit, {}, &through)) {
                    if (strictness(rule.effect) > strictness(verdict.effect)) {
                        verdict = {rule.effect, rule.id, VerdictSource::rule, rule.reason, false};
                    }
                    break;
                }
            }
        }
    }
    return verdict;
}

namespace {

bool meets(const WriteThrough &through) {
    return through.paths && through.written->meets(*through.paths);
}

} // namespace

PolicyVerdict evaluate(const PolicyDocument &document, const PolicyRequest &request,
                       bool approved) {
    PolicyVerdict verdict = evaluate(document, request);
    if (!approved && verdict.effect == PolicyEffect::allow) {
        verdict.effect = PolicyEffect::ask;
    }
    return verdict;
}

} // namespace tarnwick
