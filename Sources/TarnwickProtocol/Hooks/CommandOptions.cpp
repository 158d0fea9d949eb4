/*
 * Splits a command's arguments into options and operands, guided by a table that says which
 * options take a value. ArgumentReader does the work one step at a time, and readArguments runs it
 * to the end and collects the results for hasOption, hasShortOnlyOption and operandsOf to query.
 * The reader's place is kept in an argument index, a letter index inside a bundle and a flag for
 * whether options may still follow. Results hold views and pointers, not copies, so the arguments
 * and the table must outlive them.
 */
#include "TarnwickProtocol/Hooks/CommandOptions.h"

#include <algorithm>
#include <array>

namespace tarnwick::ActionClassifier {

namespace {

constexpr OptionValue none = OptionValue::none;
constexpr OptionValue required = OptionValue::required;
constexpr OptionValue optional = OptionValue::optional;

// From the manuals of git and its sub-commands, and of GNU rm.
constexpr std::array gitGlobal{
    OptionSpec{'C', "", required},
    OptionSpec{'c', "", required},
    OptionSpec{0, "config-env", required},
    OptionSpec{0, "exec-path", optional},
    OptionSpec{0, "git-dir", required},
    OptionSpec{0, "work-tree", required},
    OptionSpec{0, "namespace", required},
    OptionSpec{0, "super-prefix", required},
    OptionSpec{0, "list-cmds", required},
    OptionSpec{0, "attr-source", required},
    OptionSpec{'p', "paginate", none},
    OptionSpec{'P', "no-pager", none},
    OptionSpec{0, "no-replace-objects", none},
    OptionSpec{0, "no-lazy-fetch", none},
    OptionSpec{0, "no-optional-locks", none},
    OptionSpec{0, "no-advice", none},
    OptionSpec{0, "bare", none},
    OptionSpec{0, "literal-pathspecs", none},
    OptionSpec{0, "glob-pathspecs", none},
    OptionSpec{0, "noglob-pathspecs", none},
    OptionSpec{0, "icase-pathspecs", none},
    OptionSpec{0, "html-path", none},
    OptionSpec{0, "man-path", none},
    OptionSpec{0, "info-path", none},
    OptionSpec{0, "version", none},
    OptionSpec{0, "help", none},
};

// An optional value counts only when it is attached. "--force-with-lease=main" carries one, while
// in "--force-with-lease origin" the word origin stays an operand. Marking such an option required
// would swallow the remote's name.
constexpr std::array gitPush{
    OptionSpec{'f', "force", none},
    OptionSpec{0, "force-with-lease", optional},
    OptionSpec{0, "force-if-includes", none},
    OptionSpec{0, "mirror", none},
    OptionSpec{'d', "delete", none},
    OptionSpec{0, "prune", none},
    OptionSpec{0, "all", none},
    OptionSpec{0, "branches", none},
    OptionSpec{0, "tags", none},
    OptionSpec{0, "follow-tags", none},
    OptionSpec{'u', "set-upstream", none},
    OptionSpec{'n', "dry-run", none},
    OptionSpec{'q', "quiet", none},
    OptionSpec{'v', "verbose", none},
    OptionSpec{'4', "ipv4", none},
    OptionSpec{'6', "ipv6", none},
    OptionSpec{'o', "push-option", required},
    OptionSpec{0, "repo", required},
    OptionSpec{0, "receive-pack", required},
    OptionSpec{0, "exec", required},
    OptionSpec{0, "atomic", none},
    OptionSpec{0, "no-verify", none},
    OptionSpec{0, "verify", none},
    OptionSpec{0, "signed", optional},
    OptionSpec{0, "porcelain", none},
    OptionSpec{0, "progress", none},
    OptionSpec{0, "thin", none},
    OptionSpec{0, "recurse-submodules", required},
};

constexpr std::array gitReset{
    OptionSpec{0, "hard", none},
    OptionSpec{0, "soft", none},
    OptionSpec{0, "mixed", none},
    OptionSpec{0, "merge", none},
    OptionSpec{0, "keep", none},
    OptionSpec{'q', "quiet", none},
    OptionSpec{'p', "patch", none},
    OptionSpec{'N', "intent-to-add", none},
    OptionSpec{0, "pathspec-from-file", required},
};

// D, M and C have no long name here, so hasOption cannot single them out by name;
// hasShortOnlyOption finds them by letter.
constexpr std::array gitBranch{
    OptionSpec{'d', "delete", none},
    OptionSpec{'D', "", none},
    OptionSpec{'f', "force", none},
    OptionSpec{'m', "move", none},
    OptionSpec{'M', "", none},
    OptionSpec{'c', "copy", none},
    OptionSpec{'C', "", none},
    OptionSpec{'u', "set-upstream-to", required},
    OptionSpec{0, "unset-upstream", none},
    OptionSpec{'t', "track", optional},
    OptionSpec{0, "no-track", none},
    OptionSpec{0, "edit-description", none},
    OptionSpec{'a', "all", none},
    OptionSpec{'r', "remotes", none},
    OptionSpec{'l', "list", none},
    OptionSpec{'v', "verbose", none},
    OptionSpec{'q', "quiet", none},
    OptionSpec{0, "contains", optional},
    OptionSpec{0, "merged", optional},
    OptionSpec{0, "sort", required},
    OptionSpec{0, "format", required},
    OptionSpec{0, "points-at", required},
};

constexpr std::array gitTag{
    OptionSpec{'d', "delete", none},         OptionSpec{'f', "force", none},
    OptionSpec{'a', "annotate", none},       OptionSpec{'s', "sign", none},
    OptionSpec{'u', "local-user", required}, OptionSpec{'m', "message", required},
    OptionSpec{'F', "file", required},       OptionSpec{'e', "edit", none},
    OptionSpec{'l', "list", none},           OptionSpec{'v', "verify", none},
    OptionSpec{'n', "", optional},           OptionSpec{0, "sort", required},
    OptionSpec{0, "format", required},       OptionSpec{0, "contains", optional},
    OptionSpec{0, "points-at", required},
};

constexpr std::array gitRebase{
    OptionSpec{'x', "exec", required},     OptionSpec{'i', "interactive", none},
    OptionSpec{0, "onto", required},       OptionSpec{'r', "rebase-merges", optional},
    OptionSpec{0, "root", none},           OptionSpec{'f', "force-rebase", none},
    OptionSpec{0, "autosquash", none},     OptionSpec{0, "autostash", none},
    OptionSpec{'s', "strategy", required}, OptionSpec{'X', "strategy-option", required},
    OptionSpec{'q', "quiet", none},        OptionSpec{'v', "verbose", none},
    OptionSpec{0, "continue", none},       OptionSpec{0, "abort", none},
    OptionSpec{0, "skip", none},           OptionSpec{0, "edit-todo", none},
    OptionSpec{0, "empty", required},      OptionSpec{0, "keep-base", none},
};

constexpr std::array gitClean{
    OptionSpec{'f', "force", none},
    OptionSpec{'d', "", none},
    OptionSpec{'x', "", none},
    OptionSpec{'X', "", none},
    OptionSpec{'n', "dry-run", none},
    OptionSpec{'q', "quiet", none},
    OptionSpec{'i', "interactive", none},
    OptionSpec{'e', "exclude", required},
};

// One table serves every worktree action. The action word, such as "add", is read as an operand,
// and under gnuStyle the options after it are still recognised.
constexpr std::array gitWorktree{
    OptionSpec{'b', "", required},     OptionSpec{'B', "", required},
    OptionSpec{'f', "force", none},    OptionSpec{0, "detach", none},
    OptionSpec{0, "checkout", none},   OptionSpec{0, "lock", none},
    OptionSpec{0, "reason", required}, OptionSpec{0, "orphan", none},
    OptionSpec{0, "track", none},      OptionSpec{0, "guess-remote", none},
    OptionSpec{'q', "quiet", none},    OptionSpec{'v', "verbose", none},
    OptionSpec{0, "expire", required}, OptionSpec{'n', "dry-run", none},
};

constexpr std::array rm{
    OptionSpec{'r', "recursive", none},
    OptionSpec{'R', "recursive", none},
    OptionSpec{'f', "force", none},
    OptionSpec{'i', "", none},
    OptionSpec{'I', "", none},
    OptionSpec{0, "interactive", optional},
    OptionSpec{'d', "dir", none},
    OptionSpec{'v', "verbose", none},
    OptionSpec{0, "one-file-system", none},
    OptionSpec{0, "no-preserve-root", none},
    OptionSpec{0, "preserve-root", optional},
};

// The long option that `written` (after "--", before any "=") names: the one spelt whole, or
// the only one it abbreviates.
const OptionSpec *longOption(std::string_view written, std::span<const OptionSpec> specs,
                             bool abbreviations) {
    // The first option that the text abbreviates, and how many differently named ones it fits.
    // With the push table "force-w" fits only "force-with-lease", so the count is 1 and that
    // option is returned; "force-" also fits "force-if-includes", so the count is 2 and the answer
    // is null.
    const OptionSpec *prefixOf = nullptr;
    int prefixes = 0;
    for (const auto &spec : specs) {
        if (spec.longName.empty()) {
            continue;
        }
        // A whole name wins at once, whatever prefixes were counted before it. Otherwise "force"
        // would be ambiguous in the push table, where two longer names begin with it.
        if (spec.longName == written) {
            return &spec;
        }
        // Two letters for one option ("-r" and "-R" of rm) are one option.
        if (!written.empty() && spec.longName.starts_with(written) &&
            !(prefixOf && prefixOf->longName == spec.longName)) {
            prefixOf = prefixOf ? prefixOf : &spec;
            ++prefixes;
        }
    }
    // The style is checked only here, so a name spelt in full is found even when abbreviations are
    // off.
    return prefixes == 1 && abbreviations ? prefixOf : nullptr;
}

// "-" and the letter, for each byte a bundle can hold.
std::string_view shortSpelling(char letter) {
    // Built once and kept for the life of the program, because ReadArgument::written is only a
    // view and a bundled letter has no "-x" text of its own in the arguments to point at.
    static const auto spellings = [] {
        std::array<std::array<char, 2>, 256> all{};
        for (std::size_t c = 0; c < all.size(); ++c) {
            all[c] = {'-', static_cast<char>(c)};
        }
        return all;
    }();
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed. The
    // length is given because the two characters have no terminating NUL.
    return {spellings[static_cast<unsigned char>(letter)].data(), 2};
}

const OptionSpec *shortOption(char letter, std::span<const OptionSpec> specs) {
    const auto found = std::find_if(specs.begin(), specs.end(),
                                    [&](const OptionSpec &s) { return s.shortName == letter; });
    return found == specs.end() ? nullptr : &*found;
}

} // namespace

ArgumentReader::ArgumentReader(std::span<const std::string> args, std::span<const OptionSpec> specs,
                               OptionStyle style)
    : args_(args), specs_(specs), style_(style) {}

// Each call gives one option or operand and moves the state past it. letter_ is 0 at the start of
// an argument and otherwise the index of the next letter in the current bundle; the loop goes
// round again only after a "--", which yields no entry.
bool ArgumentReader::next(ReadArgument &out) {
    while (arg_ < args_.size()) {
        const std::string &a = args_[arg_];
        // Null at the last argument, so a required value that is missing leaves `value` empty
        // instead of failing. afterOptions in the spelling code relies on this: it reads one
        // argument alone to learn whether the next one is its value.
        const std::string *next = arg_ + 1 < args_.size() ? &args_[arg_ + 1] : nullptr;
        if (letter_ == 0) {
            // An empty argument and a lone "-" are operands too, as is everything once options
            // have ended.
            if (!options_ || a.size() < 2 || a[0] != '-') {
                out = {false, nullptr, a, std::nullopt};
                options_ = options_ && !style_.operandsEndOptions;
                ++arg_;
                return true;
            }
            // Only the first "--" is dropped. A second one meets options_ already false and comes
            // out as an operand.
            if (a == "--") {
                options_ = false;
                ++arg_;
                continue;
            }
            if (a[1] == '-') {
                const std::size_t equals = a.find('=');
                // Without "=", the count wraps to a huge number and substr stops at the end of the
                // text. For "--git-dir=/x", equals is 9, so 7 characters are taken: "git-dir".
                const std::string_view name = std::string_view(a).substr(2, equals - 2);
                out = {true, longOption(name, specs_, style_.abbreviations), a, std::nullopt};
                ++arg_;
                // Text after the first "=" is the value even for an unlisted option or one listed
                // as taking none, and "--name=" gives an empty value, not a missing one. `written`
                // keeps the "=", by which callers tell a value in the same argument from one that
                // used up the next.
                if (equals != std::string::npos) {
                    out.value = std::string_view(a).substr(equals + 1);
                } else if (out.spec && out.spec->value == OptionValue::required && next) {
                    // The next argument is taken whatever it looks like, even if it begins with
                    // "-".
                    out.value = *next;
                    ++arg_;
                }
                return true;
            }
            if (!style_.bundles) {
                // Without bundling only a two-character argument can match a letter. "-Cdir" is
                // one option with no spec, and nothing is taken from it as a value.
                out = {true, a.size() == 2 ? shortOption(a[1], specs_) : nullptr, a, std::nullopt};
                ++arg_;
                if (out.spec && out.spec->value == OptionValue::required && next) {
                    out.value = *next;
                    ++arg_;
                }
                return true;
            }
            letter_ = 1;
        }
        // A bundle of short options; one that takes a value takes the rest of the bundle, or
        // the next argument.
        const std::size_t k = letter_;
        out = {true, shortOption(a[k], specs_), shortSpelling(a[k]), std::nullopt};
        const bool takesValue = out.spec && out.spec->value != OptionValue::none;
        // An attached value ends the bundle: for git branch, "-fuorigin" gives -f, then -u with
        // "origin". For git tag, "-n5" gives -n the value 5, but in "-n 5" the 5 is an operand,
        // since an optional value never comes from the next argument.
        if (takesValue && k + 1 < a.size()) {
            out.value = std::string_view(a).substr(k + 1);
            letter_ = 0;
            ++arg_;
        } else if (takesValue && out.spec->value == OptionValue::required && next) {
            out.value = *next;
            letter_ = 0;
            arg_ += 2;
        } else if (k + 1 < a.size()) {
            // Stays on the same argument for the next call. "-fd" has size 3: the first call reads
            // index 1 and sets letter_ to 2, the second reads index 2 and falls to the branch
            // below.
            ++letter_;
        } else {
            // Both must change together; a letter index left over would start the next argument in
            // its middle and skip the checks for operands and "--".
            letter_ = 0;
            ++arg_;
        }
        return true;
    }
    return false;
}

std::vector<ReadArgument> readArguments(std::span<const std::string> args,
                                        std::span<const OptionSpec> specs, OptionStyle style) {
    std::vector<ReadArgument> read;
    read.reserve(args.size()); // one entry per argument, more for a bundle of short options
    ArgumentReader reader(args, specs, style);
    for (ReadArgument a; reader.next(a);) {
        read.push_back(a);
    }
    return read;
}

// Compares the table's name, not the written text, so "-f" and "--force" both answer to "force".
// Options the table does not list have no spec and never match.
bool hasOption(const std::vector<ReadArgument> &read, std::string_view longName) {
    return std::any_of(read.begin(), read.end(), [&](const ReadArgument &a) {
        return a.isOption && a.spec && a.spec->longName == longName;
    });
}

bool hasShortOnlyOption(const std::vector<ReadArgument> &read, char shortName) {
    return std::any_of(read.begin(), read.end(), [&](const ReadArgument &a) {
        return a.isOption && a.spec && a.spec->longName.empty() && a.spec->shortName == shortName;
    });
}

// Copies the texts, so unlike the reading itself the result does not depend on the original
// arguments staying alive.
std::vector<std::string> operandsOf(const std::vector<ReadArgument> &read) {
    std::vector<std::string> operands;
    for (const auto &a : read) {
        if (!a.isOption) {
            operands.emplace_back(a.written);
        }
    }
    return operands;
}

std::span<const OptionSpec> gitGlobalOptions() {
    return gitGlobal;
}

// The name must match exactly, in lower case. An empty result makes the spelling code stop after
// the plain spelling, so a new table has no effect until it is returned from here.
std::span<const OptionSpec> gitOptions(std::string_view subcommand) {
    if (subcommand == "push") {
        return gitPush;
    }
    if (subcommand == "reset") {
        return gitReset;
    }
    if (subcommand == "branch") {
        return gitBranch;
    }
    if (subcommand == "tag") {
        return gitTag;
    }
    if (subcommand == "rebase") {
        return gitRebase;
    }
    if (subcommand == "clean") {
        return gitClean;
    }
    if (subcommand == "worktree") {
        return gitWorktree;
    }
    return {};
}

std::span<const OptionSpec> rmOptions() {
    return rm;
}

} // namespace tarnwick::ActionClassifier
