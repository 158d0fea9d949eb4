#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/CommandSpelling.h"
#include "TarnwickProtocol/Hooks/NamePatterns.h"
#include "TarnwickProtocol/Hooks/PathText.h"
#include "TarnwickProtocol/Hooks/ShellLexer.h"
#include "TarnwickProtocol/Hooks/ShellSegmentation.h"
#include "TarnwickProtocol/Hooks/ShellValues.h"
#include "TarnwickProtocol/Hooks/TextScan.h"
#include "TarnwickProtocol/Policy/RegexProgram.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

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

} // namespace

using ActionClassifier::blanksAsOneSpace;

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

// Whether some text in place of each unknown scalar (any text) makes the whole text match
// the glob where the glob's first character spelt out (not "*", "?" or a filler) meets a
// character of the text itself: a word whose value the line does not show stands for any
// text, but a rule meets the command only from what the line does show on. With `starts`, the
// glob may begin at any of those places (and must still reach the end). Time is the text's
// length times the glob's.
template <typename Sequence, typename Filler>
bool globMeetsUnknown(const Sequence &pattern, const Sequence &text, Filler isFiller,
                      const std::vector<std::size_t> *starts = nullptr) {
    const std::size_t size = pattern.size();
    // Live glob positions, before and after the first spelt character met the text.
    std::vector<char> loose(size + 1, 0);
    std::vector<char> anchored(size + 1, 0);
    std::vector<char> nextLoose(size + 1, 0);
    std::vector<char> nextAnchored(size + 1, 0);
    const auto closeStars = [&](std::vector<char> &set) {
        for (std::size_t p = 0; p < size; ++p) {
            if (set[p] && pattern[p] == '*') {
                set[p + 1] = 1;
            }
        }
    };
    std::size_t nextStart = 0;
    const auto startAt = [&](std::size_t t) {
        if (!starts) {
            loose[0] = loose[0] || t == 0;
            return;
        }
        while (nextStart < starts->size() && (*starts)[nextStart] <= t) {
            loose[0] = loose[0] || (*starts)[nextStart] == t;
            ++nextStart;
        }
    };
    for (std::size_t t = 0; t < text.size(); ++t) {
        startAt(t);
        closeStars(loose);
        closeStars(anchored);
        const auto c = text[t];
        if (c == static_cast<std::decay_t<decltype(c)>>(shell::unknownText)) {
            // After the anchor any text: every position from the first live one on. Before
            // it, only what wildcards and fillers match.
            std::fill(std::find(anchored.begin(), anchored.end(), 1), anchored.end(), 1);
            for (std::size_t p = 0; p < size; ++p) {
                if (loose[p] && (pattern[p] == '*' || pattern[p] == '?' || isFiller(pattern[p]))) {
                    loose[p + 1] = 1;
                }
            }
            continue;
        }
        std::fill(nextLoose.begin(), nextLoose.end(), 0);
        std::fill(nextAnchored.begin(), nextAnchored.end(), 0);
        for (std::size_t p = 0; p < size; ++p) {
            if (pattern[p] == '*') {
                nextLoose[p] = nextLoose[p] || loose[p];
                nextAnchored[p] = nextAnchored[p] || anchored[p];
            } else if (pattern[p] == '?' || pattern[p] == c) {
                const bool spelt = pattern[p] != '?' && !isFiller(c);
                if (anchored[p] || (loose[p] && spelt)) {
                    nextAnchored[p + 1] = 1;
                }
                if (loose[p] && !spelt) {
                    nextLoose[p + 1] = 1;
                }
            }
        }
        std::swap(loose, nextLoose);
        std::swap(anchored, nextAnchored);
    }
    closeStars(anchored);
    return anchored[size] != 0;
}

bool isBlank(char32_t c) {
    return c == ' ' || c == '\t';
}

bool isBlankOrSlash(char32_t c) {
    return isBlank(c) || c == '/';
}

// The same on texts: in ASCII one byte is one scalar.
template <typename Filler>
bool globMeetsUnknownText(std::string_view pattern, std::string_view text, Filler isFiller,
                          const std::vector<std::size_t> *starts = nullptr) {
    if (text::isASCII(pattern) && text::isASCII(text)) {
        return globMeetsUnknown(
            pattern, text, [&](char c) { return isFiller(char32_t(c)); }, starts);
    }
    std::vector<std::size_t> scalarStarts;
    std::vector<char32_t> scalars;
    std::size_t next = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (starts && next < starts->size() && (*starts)[next] <= pos) {
            scalarStarts.push_back(scalars.size());
            ++next;
        }
        scalars.push_back(text::nextScalar(text, pos));
    }
    return globMeetsUnknown(text::scalars(pattern), scalars, isFiller,
                            starts ? &scalarStarts : nullptr);
}

// Whether the first word of a spelling holds text only the running shell knows: the command
// itself is then unknown, which the reading reports on its own.
bool commandWordUnknown(std::string_view spelt) {
    const std::size_t blank = spelt.find(' ');
    return shell::holdsUnknownText(spelt.substr(0, blank));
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

// ----- Files as the rules that block or ask see them

// One verdict per file, however the request spells it: as written, without a leading "./",
// with "." and ".." segments collapsed, in ASCII lower case (the same repository lives on file
// systems that fold case), and seen from each folder on its way down, since the request does
// not say where the repository begins. A relative name is read from the session's folder, so
// it too is seen from each folder: "sub/.env", "./sub/.env" and "/home/u/repo/sub/.env" all
// meet ".env*".
struct FileForms {
    std::string written; // as the request names it, for the rules that allow
    std::vector<std::string> whole;
    // A pattern meets one of these when it meets what follows some "/" of it, which is what
    // "*/" before the pattern meets.
    std::vector<std::string> fromEachFolder;
    // For a relative name: the name under a folder, which a pattern that begins with "*"
    // meets as it meets the name under any folder ("*/x" meets "x").
    std::optional<std::string> underAFolder;
};

// Leading "./" pieces stripped one at a time give at most this many forms besides the last;
// a path with more of them is still seen without any.
constexpr int maxStrippedForms = 8;

FileForms fileForms(std::string_view file) {
    FileForms forms;
    forms.written = file;
    const std::string lowered = asciiLowercase(file);
    forms.whole.push_back(lowered);
    const auto add = [&](std::string_view form) {
        if (!form.empty() &&
            std::find(forms.whole.begin(), forms.whole.end(), form) == forms.whole.end()) {
            forms.whole.emplace_back(form);
        }
    };
    int stripped = 0;
    std::string_view below = lowered;
    while (below.starts_with("./")) {
        below.remove_prefix(2);
        while (below.starts_with("/")) {
            below.remove_prefix(1);
        }
        if (stripped++ < maxStrippedForms || !below.starts_with("./")) {
            add(below);
        }
    }
    const path::CollapsedPath collapsed = path::collapse(lowered);
    add(collapsed.text);
    if (lowered.starts_with("/") || lowered.starts_with("~") || collapsed.climbsAbove) {
        forms.fromEachFolder.push_back(lowered);
        if (collapsed.text != lowered) {
            forms.fromEachFolder.push_back(collapsed.text);
        }
    } else if (!collapsed.text.empty()) {
        forms.fromEachFolder.push_back("/" + collapsed.text);
        forms.underAFolder = "/" + collapsed.text;
    }
    return forms;
}

// A pattern as those rules read it: in lower case, and a leading "**/" also standing for no
// folder at all ("**/*.pem" meets "key.pem").
struct PatternForms {
    std::vector<std::string> whole;
    std::vector<std::string> below; // "*/" + each of `whole`
};

PatternForms patternForms(std::string_view pattern) {
    PatternForms forms;
    std::string_view rest = pattern;
    for (;;) {
        forms.whole.push_back(asciiLowercase(rest));
        forms.below.push_back("*/" + forms.whole.back());
        if (!rest.starts_with("**/")) {
            break;
        }
        rest.remove_prefix(3);
    }
    return forms;
}

bool meetsFile(const PatternForms &pattern, const FileForms &file) {
    if (shell::holdsUnknownText(file.written)) {
        // A name partly unknown meets a pattern from the part the line shows on.
        const auto meets = [](std::string_view glob, std::string_view form) {
            return globMeetsUnknownText(glob, form, isBlankOrSlash);
        };
        for (std::size_t v = 0; v < pattern.whole.size(); ++v) {
            const std::string &whole = pattern.whole[v];
            if (std::any_of(file.whole.begin(), file.whole.end(),
                            [&](const std::string &form) { return meets(whole, form); }) ||
                std::any_of(
                    file.fromEachFolder.begin(), file.fromEachFolder.end(),
                    [&](const std::string &form) { return meets(pattern.below[v], form); }) ||
                (file.underAFolder && whole.starts_with("*") && meets(whole, *file.underAFolder))) {
                return true;
            }
        }
        return false;
    }
    for (std::size_t v = 0; v < pattern.whole.size(); ++v) {
        const std::string &whole = pattern.whole[v];
        for (const auto &form : file.whole) {
            if (globMatch(whole, form)) {
                return true;
            }
        }
        for (const auto &form : file.fromEachFolder) {
            if (globMatch(pattern.below[v], form)) {
                return true;
            }
        }
        if (file.underAFolder && whole.starts_with("*") && globMatch(whole, *file.underAFolder)) {
            return true;
        }
    }
    return false;
}

// ----- Commands as the rules that block or ask see them

// Whether the glob meets the text from one of its word starts on. Time is linear in the text
// for a given glob: the glob's fixed beginning is compared at each start, and the rest, which
// begins with "*", is walked at the first start where that beginning fits, since a rest that
// fails there fails on every later (shorter) text too.
template <typename Sequence>
bool globFromAnyStart(const Sequence &pattern, const Sequence &text,
                      const std::vector<std::size_t> &starts) {
    std::size_t star = 0;
    while (star < pattern.size() && pattern[star] != '*') {
        ++star;
    }
    for (const std::size_t s : starts) {
        if (s > text.size() || text.size() - s < star) {
            continue;
        }
        bool fits = true;
        for (std::size_t i = 0; i < star && fits; ++i) {
            fits = pattern[i] == '?' || pattern[i] == text[s + i];
        }
        if (!fits) {
            continue;
        }
        if (star == pattern.size()) {
            if (text.size() - s == star) {
                return true;
            }
            continue;
        }
        return globWalk(
            Sequence(pattern.begin() + static_cast<std::ptrdiff_t>(star), pattern.end()),
            Sequence(text.begin() + static_cast<std::ptrdiff_t>(s + star), text.end()));
    }
    return false;
}

bool globMeetsWords(std::string_view glob, const ActionClassifier::WordsSpelling &spelling) {
    if (text::isASCII(glob) && text::isASCII(spelling.text)) {
        return globFromAnyStart(std::string(glob), spelling.text, spelling.wordStarts);
    }
    // The starts counted in scalars.
    std::vector<char32_t> scalars;
    std::vector<std::size_t> starts;
    std::size_t next = 0;
    std::size_t pos = 0;
    while (pos < spelling.text.size()) {
        while (next < spelling.wordStarts.size() && spelling.wordStarts[next] <= pos) {
            starts.push_back(scalars.size());
            ++next;
        }
        scalars.push_back(text::nextScalar(spelling.text, pos));
    }
    return globFromAnyStart(text::scalars(glob), scalars, starts);
}

// The request as one rule is tested against: the request itself, or the edit of one file that
// its command writes.
struct RequestView {
    const PolicyRequest *request = nullptr;
    LedgerActionKind action = LedgerActionKind::other;
    bool hasCommand = false;
    std::span<const FileForms> files;
    bool hasMcpServer = false;
    std::span<const ToolCategory> categories;
};

// What one evaluation reads many times, worked out once.
struct Prepared {
    const ActionClassifier::CommandReading *reading = nullptr;
    std::vector<std::vector<PatternForms>> rulePaths; // per rule, for the rules that block or ask
};

bool commandMeets(const CommandMatcher &matcher, const PolicyRequest &request,
                  const ActionClassifier::CommandReading &reading) {
    // The matcher read once for all the line's spellings, not once for each.
    const std::string glob = matcher.glob ? blanksAsOneSpace(*matcher.glob) : std::string();
    const std::optional<RegexProgram> regex =
        matcher.regex ? std::optional<RegexProgram>(RegexProgram(*matcher.regex)) : std::nullopt;
    const auto matches = [&](std::string_view command) {
        if (shell::holdsUnknownText(command)) {
            // A command whose own word is unknown is the reading's to report (it may be any).
            return !commandWordUnknown(command) &&
                   (!matcher.glob ||
                    globMeetsUnknownText(glob, blanksAsOneSpace(command), isBlank)) &&
                   (!regex || regex->searchWithUnknown(command, char32_t(shell::unknownText)));
        }
        return (!matcher.glob || globMatch(glob, blanksAsOneSpace(command))) &&
               (!regex || regex->search(command));
    };
    if (matches(*request.command) ||
        std::any_of(reading.spellings.begin(), reading.spellings.end(),
                    [&](const std::string &spelt) { return matches(spelt); })) {
        return true;
    }
    return std::any_of(
        reading.wordsSpellings.begin(), reading.wordsSpellings.end(),
        [&](const ActionClassifier::WordsSpelling &spelling) {
            if (shell::holdsUnknownText(spelling.text)) {
                return (!matcher.glob ||
                        globMeetsUnknownText(glob, spelling.text, isBlank, &spelling.wordStarts)) &&
                       (!regex ||
                        regex->searchWithUnknown(spelling.text, char32_t(shell::unknownText)));
            }
            return (!matcher.glob || globMeetsWords(glob, spelling)) &&
                   (!regex || regex->search(spelling.text));
        });
}

// `commandAndPathsMet`: the conditions on the command and the files are taken as met (a line
// that could not be read to its end may run or write anything).
bool ruleMatches(const PolicyRuleSpec &rule, const std::vector<PatternForms> &paths,
                 const RequestView &view, const Prepared &prepared,
                 bool commandAndPathsMet = false) {
    const PolicyRequest &request = *view.request;
    const bool allows = rule.effect == PolicyEffect::allow;
    if (rule.agents && !listsText(*rule.agents, request.agent)) {
        return false;
    }
    if (rule.actions &&
        std::find(rule.actions->begin(), rule.actions->end(), view.action) == rule.actions->end()) {
        return false;
    }
    if (rule.command && !commandAndPathsMet) {
        if (!view.hasCommand) {
            return false;
        }
        const auto &reading = *prepared.reading;
        if (allows) {
            // A pattern such as "swift test*" must not allow "swift test; rm -rf ~": a
            // command with shell structure never meets an allow rule's command condition, and
            // neither does one the classifier rates above what the rule was written for.
            if (reading.cutShort || reading.runsUnknownCommand ||
                !rule.command->matches(*request.command) || isCompoundCommand(*request.command) ||
                request.risk > allowedClass(*rule.command)) {
                return false;
            }
        } else if (!commandMeets(*rule.command, request, reading)) {
            // A rule that blocks or asks meets the command in any spelling bash and the
            // command's own parser read as the same, wherever on the line it runs.
            return false;
        }
    }
    if (rule.paths && !commandAndPathsMet) {
        const bool hit =
            std::any_of(view.files.begin(), view.files.end(), [&](const FileForms &file) {
                if (allows) {
                    // No rule that allows can be sure of a name partly unknown.
                    return !shell::holdsUnknownText(file.written) &&
                           std::any_of(
                               rule.paths->begin(), rule.paths->end(),
                               [&](const std::string &p) { return globMatch(p, file.written); });
                }
                return std::any_of(paths.begin(), paths.end(),
                                   [&](const PatternForms &p) { return meetsFile(p, file); });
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
                return std::find(view.categories.begin(), view.categories.end(), c) !=
                       view.categories.end();
            });
        if (!shared) {
            return false;
        }
    }
    const std::optional<std::string> &server = request.mcpServer;
    if (rule.mcpServers && !(view.hasMcpServer && listsText(*rule.mcpServers, *server))) {
        return false;
    }
    if (rule.notMcpServers && view.hasMcpServer && listsText(*rule.notMcpServers, *server)) {
        return false;
    }
    return true;
}

constexpr std::array editCategories{ToolCategory::edit};

// ----- Names written through patterns and folders, as those rules see them

// The forms of a list of patterns (PatternForms), read once for holding many written names
// against them.
struct CompiledGlobs {
    path::GlobSet whole;
    path::GlobSet below;
    path::GlobSet starred; // the whole forms that begin with "*"
};

CompiledGlobs compiledGlobs(const std::vector<std::string> &patterns) {
    std::vector<std::string> whole;
    std::vector<std::string> below;
    std::vector<std::string> starred;
    for (const auto &p : patterns) {
        const PatternForms forms = patternForms(p);
        whole.insert(whole.end(), forms.whole.begin(), forms.whole.end());
        below.insert(below.end(), forms.below.begin(), forms.below.end());
        for (const auto &w : forms.whole) {
            if (w.starts_with("*")) {
                starred.push_back(w);
            }
        }
    }
    return {path::GlobSet(whole), path::GlobSet(below), path::GlobSet(starred)};
}

// A name the line writes through that stands for every file it can name, in the forms of a
// file (FileForms): collapsed, and seen from each folder on its way down, an outside name as
// it is and a relative one under the session's folder. Letters fold as the rules fold them.
class CompiledWrite {
public:
    explicit CompiledWrite(const ActionClassifier::WrittenPattern &written) {
        const path::CollapsedPath collapsed = path::collapse(written.pattern);
        std::string pattern = collapsed.text;
        path::PatternReading how = written.how;
        how.foldCase = true;
        const bool outside =
            pattern.starts_with("/") || pattern.starts_with("~") || collapsed.climbsAbove;
        // Below a folder written whole lies a name no glob can match by its letters: a glob
        // that meets it takes in the whole folder.
        const std::string below = "\x02\x03/\x02";
        if (pattern.empty()) {
            // The working folder itself: every name in it, or, written whole, what lies below.
            if (written.wholeFolder) {
                add(below, "/" + below, true, how);
            } else {
                how.hiddenToo = true;
                add("*", "/*", true, how);
            }
            return;
        }
        const std::string fromEachFolder = outside ? pattern : "/" + pattern;
        add(pattern, fromEachFolder, !outside, how);
        if (written.wholeFolder) {
            add(pattern + "/" + below, fromEachFolder + "/" + below, !outside, how);
        }
    }

    bool meets(const CompiledGlobs &globs) const {
        return std::any_of(forms_.begin(), forms_.end(), [&](const Forms &f) {
            return f.whole.meets(globs.whole) || f.fromEachFolder.meets(globs.below) ||
                   (f.underAFolder && f.fromEachFolder.meets(globs.starred));
        });
    }

private:
    struct Forms {
        path::PatternMatcher whole;
        path::PatternMatcher fromEachFolder;
        bool underAFolder;
    };
    void add(const std::string &whole, const std::string &fromEachFolder, bool relative,
             const path::PatternReading &how) {
        forms_.push_back({path::PatternMatcher(whole, how),
                          path::PatternMatcher(fromEachFolder, how), relative});
    }
    std::vector<Forms> forms_;
};

} // namespace

PolicyVerdict evaluate(const PolicyDocument &document, const PolicyRequest &request) {
    // A shell command that writes a file gets the verdict of editing it (when that is
    // stricter): "echo x > .env", "cp a .env" and "sed -i ... .env" meet the protected paths
    // and the rules for edits of that file.
    const ActionClassifier::CommandReading reading =
        request.command ? ActionClassifier::readCommandLine(*request.command)
                        : ActionClassifier::CommandReading();
    Prepared prepared;
    prepared.reading = &reading;
    prepared.rulePaths.resize(document.rules.size());
    for (std::size_t r = 0; r < document.rules.size(); ++r) {
        const auto &rule = document.rules[r];
        if (rule.paths && rule.effect != PolicyEffect::allow) {
            for (const auto &p : *rule.paths) {
                prepared.rulePaths[r].push_back(patternForms(p));
            }
        }
    }
    std::vector<FileForms> files;
    files.reserve(request.files.size());
    for (const auto &file : request.files) {
        files.push_back(fileForms(file));
    }

    const RequestView asked{&request,
                            request.action,
                            request.command.has_value(),
                            files,
                            request.mcpServer.has_value(),
                            request.categories};

    const auto protectedVerdict = [&] {
        return PolicyVerdict{document.protectedPaths->effect, std::nullopt,
                             VerdictSource::protectedPaths, std::nullopt, false};
    };
    const auto ruleVerdict = [&](const PolicyRuleSpec &rule) {
        return PolicyVerdict{rule.effect, rule.id, VerdictSource::rule, rule.reason, false};
    };
    std::vector<PatternForms> protectedForms;
    if (document.protectedPaths) {
        for (const auto &pattern : document.protectedPaths->paths) {
            protectedForms.push_back(patternForms(pattern));
        }
    }
    const auto isProtected = [&](const FileForms &file) {
        return std::any_of(protectedForms.begin(), protectedForms.end(),
                           [&](const PatternForms &forms) { return meetsFile(forms, file); });
    };
    if (std::any_of(files.begin(), files.end(), isProtected)) {
        return protectedVerdict();
    }
    // Each file the line writes is judged as an edit of it: the first of the strictest verdicts
    // the rules give those edits is the one that can stand over the request's own. Each file's
    // forms are made and dropped before the next, so that a line of many files costs no more
    // memory than one.
    std::optional<PolicyVerdict> strictestEdit;
    for (const auto &file : reading.written) {
        const FileForms forms = fileForms(file);
        if (isProtected(forms)) {
            return protectedVerdict();
        }
        const RequestView edit{&request, LedgerActionKind::fileEdit,
                               false,    std::span<const FileForms>(&forms, 1),
                               false,    editCategories};
        for (std::size_t r = 0; r < document.rules.size(); ++r) {
            if (ruleMatches(document.rules[r], prepared.rulePaths[r], edit, prepared)) {
                if (!strictestEdit ||
                    strictness(document.rules[r].effect) > strictness(strictestEdit->effect)) {
                    strictestEdit = ruleVerdict(document.rules[r]);
                }
                break;
            }
        }
    }
    // A name written through a pattern or a folder is each file it can name: it meets the
    // protected paths, and the rules for edits with paths (no rule that allows can be sure of
    // every file such a name stands for). Each name is read once and dropped before the next,
    // so that a line of many costs no more memory than one.
    std::vector<bool> metThrough(document.rules.size(), false);
    if (!reading.writtenPatterns.empty()) {
        const RequestView edit{&request,      LedgerActionKind::fileEdit, false, {}, false,
                               editCategories};
        std::optional<CompiledGlobs> protectedGlobs;
        if (document.protectedPaths) {
            protectedGlobs = compiledGlobs(document.protectedPaths->paths);
        }
        std::vector<std::pair<std::size_t, CompiledGlobs>> ruleGlobs;
        for (std::size_t r = 0; r < document.rules.size(); ++r) {
            const auto &rule = document.rules[r];
            if (rule.effect != PolicyEffect::allow && rule.paths && !rule.command &&
                ruleMatches(rule, prepared.rulePaths[r], edit, prepared, true)) {
                ruleGlobs.emplace_back(r, compiledGlobs(*rule.paths));
            }
        }
        for (const auto &pattern : reading.writtenPatterns) {
            const CompiledWrite through(pattern);
            if (protectedGlobs && through.meets(*protectedGlobs)) {
                return protectedVerdict();
            }
            for (const auto &[r, globs] : ruleGlobs) {
                if (!metThrough[r] && through.meets(globs)) {
                    metThrough[r] = true;
                }
            }
        }
    }
    PolicyVerdict verdict{document.defaults.value_or(PolicyEffect::ask), std::nullopt,
                          VerdictSource::defaults, std::nullopt, false};
    for (std::size_t r = 0; r < document.rules.size(); ++r) {
        if (ruleMatches(document.rules[r], prepared.rulePaths[r], asked, prepared)) {
            verdict = ruleVerdict(document.rules[r]);
            break;
        }
    }
    const auto stricter = [&](const PolicyVerdict &candidate) {
        if (strictness(candidate.effect) > strictness(verdict.effect)) {
            verdict = candidate;
        }
    };
    if (strictestEdit) {
        stricter(*strictestEdit);
    }
    for (std::size_t r = 0; r < document.rules.size(); ++r) {
        if (metThrough[r]) {
            stricter(ruleVerdict(document.rules[r]));
        }
    }
    // A line that could not be read to its end, or that runs a command only the running shell
    // knows, may run any command and write any file: the strictest verdict that the protected
    // paths or a rule that blocks or asks could give it stands.
    if (reading.cutShort || reading.runsUnknownCommand) {
        if (document.protectedPaths && !document.protectedPaths->paths.empty()) {
            stricter(protectedVerdict());
        }
        const FileForms anyFile;
        const RequestView anyEdit{&request, LedgerActionKind::fileEdit,
                                  false,    std::span<const FileForms>(&anyFile, 1),
                                  false,    editCategories};
        for (std::size_t r = 0; r < document.rules.size(); ++r) {
            const auto &rule = document.rules[r];
            if (rule.effect != PolicyEffect::allow &&
                (ruleMatches(rule, prepared.rulePaths[r], asked, prepared, true) ||
                 ruleMatches(rule, prepared.rulePaths[r], anyEdit, prepared, true))) {
                stricter(ruleVerdict(rule));
            }
        }
    }
    return verdict;
}

PolicyVerdict evaluate(const PolicyDocument &document, const PolicyRequest &request,
                       bool approved) {
    PolicyVerdict verdict = evaluate(document, request);
    if (!approved && verdict.effect == PolicyEffect::allow) {
        verdict.effect = PolicyEffect::ask;
    }
    return verdict;
}

} // namespace tarnwick
