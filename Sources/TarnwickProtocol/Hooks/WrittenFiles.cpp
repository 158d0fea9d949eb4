/*
 * Works out, from the words of one command, which files and folders that command may create,
 * change or remove. collectWrites picks a reader by the program's name, and the reader walks the
 * arguments, through an option table or by hand, and reports names to a Collector. The Collector
 * either gathers them in a list or hands each to a sink, and brings them to their plain form on
 * the way out. For find's -exec the whole analysis runs again on the inner command with a marker
 * in place of "{}", and the entry points for unknown operands append the same marker. Where the
 * words leave a name open, a pattern or a wider reach such as a whole folder is reported instead.
 */
#include "TarnwickProtocol/Hooks/WrittenFiles.h"

#include "TarnwickProtocol/Hooks/ActionClassifier.h"
#include "TarnwickProtocol/Hooks/CommandOptions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <optional>

namespace tarnwick::ActionClassifier {

namespace {

using Words = std::vector<std::string>;
using Args = std::span<const std::string>;

// The option tables use these three bare words. Because `optional` is an option kind in this
// namespace, the library type has to be written std::optional throughout.
constexpr OptionValue none = OptionValue::none;
constexpr OptionValue required = OptionValue::required;
constexpr OptionValue optional = OptionValue::optional;

// Exact, case-sensitive comparison with each entry; an empty text matches only where the list
// itself holds an empty string.
bool isOneOf(std::string_view text, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Whether the argument is an option with one of the long names (or short letters, for
// options with no long name), as valueOf looks for it.
bool isValueOption(const ReadArgument &a, std::initializer_list<std::string_view> names) {
    // An option may come without a table entry, and then there is nothing to compare; this also
    // guards the dereferences of spec below.
    if (!a.isOption || !a.spec) {
        return false;
    }
    // An entry with no letter gives a string holding one NUL character here, which equals none of
    // the names the callers ask for.
    const std::string shortName(1, a.spec->shortName);
    // The long name decides when there is one. Asking for "o" does not find the entry
    // 'o'/"output", so callers must ask for "output"; a letter works only for entries such as
    // perl's 'i' whose long name is empty.
    return (!a.spec->longName.empty() && isOneOf(a.spec->longName, names)) ||
           (a.spec->longName.empty() && isOneOf(shortName, names));
}

// Whether the argument is an option with one of the long names or short letters.
bool isOption(const ReadArgument &a, std::initializer_list<std::string_view> names) {
    // Looser than isValueOption: the letter is tried even when the entry has a long name, so "o"
    // would match 'o'/"output" here. The test of shortName keeps entries without a letter from
    // being compared by it.
    return a.isOption && a.spec &&
           ((!a.spec->longName.empty() && isOneOf(a.spec->longName, names)) ||
            (a.spec->shortName && isOneOf(std::string(1, a.spec->shortName), names)));
}

// The value of the last option read with one of the long names (or short letters, for
// options with no long name).
std::optional<std::string> valueOf(const std::vector<ReadArgument> &read,
                                   std::initializer_list<std::string_view> names) {
    // There is no early exit, so a later option overwrites an earlier one: "-t a -t b" gives b. If
    // the last match carries no value, the result is empty even though an earlier one had a value.
    std::optional<std::string> found;
    for (const auto &a : read) {
        if (isValueOption(a, names)) {
            found = a.value;
        }
    }
    return found;
}

// Goes through isOption, so the option counts by its long name or its letter, at whatever place it
// stands.
bool has(const std::vector<ReadArgument> &read, std::initializer_list<std::string_view> names) {
    return std::any_of(read.begin(), read.end(),
                       [&](const ReadArgument &a) { return isOption(a, names); });
}

// Each argument as readArguments reads it, one at a time, kept nowhere.
template <typename Each>
void eachArgument(Args args, std::span<const OptionSpec> specs, const Each &each) {
    // One ReadArgument is refilled by every call of next, so a callback that wants something later
    // must copy it out rather than keep a reference to its parameter.
    ArgumentReader reader(args, specs);
    for (ReadArgument a; reader.next(a);) {
        each(a);
    }
}

// The walk cannot be stopped from the callback, so the remaining arguments are still read after a
// match; the flag just stays set.
bool has(Args args, std::span<const OptionSpec> specs,
         std::initializer_list<std::string_view> names) {
    bool found = false;
    eachArgument(args, specs, [&](const ReadArgument &a) { found = found || isOption(a, names); });
    return found;
}

// Follows the same rule as the overload on a finished list, that the last match wins, but reads
// the arguments directly and stores only the value.
std::optional<std::string> valueOf(Args args, std::span<const OptionSpec> specs,
                                   std::initializer_list<std::string_view> names) {
    std::optional<std::string> found;
    eachArgument(args, specs, [&](const ReadArgument &a) {
        if (isValueOption(a, names)) {
            found = a.value;
        }
    });
    return found;
}

// Places a name in the folder an option gave: "out" and "a.txt" make "out/a.txt". A name that
// begins with "/" or "~" already says where it lies and is returned unchanged.
std::string within(const std::optional<std::string> &folder, const std::string &name) {
    // No folder, an empty one and "." add nothing, so names do not pick up a needless "./" in
    // front.
    if (!folder || folder->empty() || *folder == "." || name.starts_with("/") ||
        name.starts_with("~")) {
        return name;
    }
    return *folder + "/" + name;
}

// The last "/"-piece of a name, as cp and mv name what they put in a folder.
std::string lastPiece(std::string_view name) {
    // Trailing slashes go first, so "a/b/" gives "b" rather than an empty piece. The size test
    // leaves a bare "/" standing, and the code below then returns the empty text after its slash.
    while (name.size() > 1 && name.ends_with('/')) {
        name.remove_suffix(1);
    }
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// A name with the characters bash reads as a pattern escaped.
std::string literal(std::string_view name) {
    std::string out;
    for (const char c : name) {
        // The name "a[1].gz" becomes "a\[1].gz", so a caller can append its own "*" without the
        // name's characters acting as a pattern. A closing bracket needs no escape once its
        // opening one has it.
        if (c == '*' || c == '?' || c == '[' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// A name built around an unknown one ("/tmp/" + any): the folder it lies in, or nothing when
// the unknown name begins it.
std::optional<std::string> folderOfUnknown(std::string_view name) {
    // Only the text before the marker is known. "/tmp/" and the marker give "/tmp", "src/pre" and
    // the marker give "src", and a marker with no slash before it gives nothing. A name without
    // the marker is taken whole, since find then returns npos.
    std::string_view before = name.substr(0, name.find(anyName));
    const std::size_t slash = before.rfind('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    before = before.substr(0, slash);
    // An empty remainder means the slash was the first character, so the folder is the root.
    return std::string(before.empty() ? "/" : before);
}

// Takes what the program readers report and turns it into WrittenName entries, dropping stream
// names and filling in reach and the found mark. With a sink no names are stored, so take has
// something to return only for a collector built without one. The sink is kept by pointer and must
// outlive the collector.
class Collector {
public:
    // With a sink, each name goes to it as it is found, in the form the list would hold it,
    // instead of into the list.
    explicit Collector(const WrittenNameSink *sink = nullptr) : sink_(sink) {}

    // Filled only when there is no sink. The names stay as the command spelled them until take
    // converts them.
    WrittenFiles out;
    // Copied into each entry at the moment it is put, so it has to be set before the adds it
    // concerns and cleared again after them, as the find branch does.
    bool found = false; // the names come from what a program finds

    // Reports a single name. An empty name, "-" and the listed devices stand for no file or for a
    // stream and are dropped; the comparison is with the name as written, before plainName.
    void file(std::string name) {
        if (!name.empty() && name != "-" &&
            !isOneOf(name, {"/dev/null", "/dev/stdout", "/dev/stderr", "/dev/tty"})) {
            put({std::move(name), Reach::name, found});
        }
    }
    void tree(std::string folder) { add(std::move(folder), Reach::wholeFolder); }
    void anyBelow(std::string folder) { add(std::move(folder), Reach::anyBelow); }
    // Reports a folder, or with Reach::name a single name, as the find branch does for -delete. An
    // empty folder is read as the current one, and the stream names that file drops are not
    // filtered here.
    void add(std::string folder, Reach reach) {
        if (folder.empty()) {
            folder = ".";
        }
        put({std::move(folder), reach, found});
    }
    void files(const Words &names) {
        for (const auto &n : names) {
            file(n);
        }
    }
    // Each operand of the arguments, read against `specs`, after the first `skipped`: a file
    // written, or with `folders` a whole folder.
    void operands(Args args, std::span<const OptionSpec> specs, bool folders = false,
                  std::size_t skipped = 0) {
        // Makes room for one name per argument, options included. With a sink the list stays
        // empty, so there is nothing to reserve.
        if (!sink_) {
            out.names.reserve(out.names.size() + args.size());
        }
        eachArgument(args, specs, [&](const ReadArgument &a) {
            if (a.isOption) {
                return;
            }
            // The count goes down on operands only, so options that stand before the first operand
            // do not use it up. For "sed -i s/a/b/ f" with one skipped, the script is passed over
            // and f is reported.
            if (skipped > 0) {
                --skipped;
            } else if (folders) {
                tree(std::string(a.written));
            } else {
                file(std::string(a.written));
            }
        });
    }

    // The names found, in their plain form (plainName).
    WrittenFiles take() {
        // In list mode the conversion waits until here; in sink mode put has already done it name
        // by name.
        for (auto &n : out.names) {
            n.name = plainName(n.name);
        }
        // The list is moved out, which leaves the collector spent: call this once, after the last
        // name has been reported.
        return std::move(out);
    }

private:
    // The one exit for every name, whichever method reported it, so the choice between sink and
    // list is made here and nowhere else.
    void put(WrittenName name) {
        if (sink_) {
            // A sink gets the name at once and there is no later pass over it, so the plain form
            // has to be made before the call.
            name.name = plainName(name.name);
            (*sink_)(name);
        } else {
            out.names.push_back(std::move(name));
        }
    }
    // Null selects list mode. The collector does not own the sink.
    const WrittenNameSink *sink_;
};

// ----- Option tables, from each program's manual

constexpr std::array copyOptions{
    OptionSpec{'t', "target-directory", required},
    OptionSpec{'T', "no-target-directory", none},
    OptionSpec{'S', "suffix", required},
    OptionSpec{'m', "mode", required},
    OptionSpec{'o', "owner", required},
    OptionSpec{'g', "group", required},
    OptionSpec{'r', "recursive", none},
    OptionSpec{'R', "recursive", none},
    OptionSpec{'a', "archive", none},
    OptionSpec{'d', "directory", none},
    OptionSpec{'D', "", none},
    OptionSpec{0, "backup", optional},
    OptionSpec{0, "sparse", required},
    OptionSpec{0, "reflink", optional},
    OptionSpec{0, "preserve", optional},
    OptionSpec{0, "no-preserve", required},
    OptionSpec{0, "strip-program", required},
    OptionSpec{0, "context", optional},
};
// The value of -i is optional because it counts only when attached, as in "-i.bak"; in "sed -i
// s/a/b/ f" the next word has to remain an operand. The values of -e, -f and -l are listed as
// required so that those words are not taken for the script or for a file.
constexpr std::array sedOptions{
    OptionSpec{'i', "in-place", optional},    OptionSpec{'e', "expression", required},
    OptionSpec{'f', "file", required},        OptionSpec{'l', "line-length", required},
    OptionSpec{'n', "quiet", none},           OptionSpec{'E', "regexp-extended", none},
    OptionSpec{'r', "regexp-extended", none}, OptionSpec{'s', "separate", none},
    OptionSpec{'z', "null-data", none},       OptionSpec{'u', "unbuffered", none},
};
// No entry has a long name, so perlLike compares letters directly. -e and -E take a value, which
// keeps the program text from being counted as a file operand. Ruby's arguments are read with the
// same table.
constexpr std::array perlOptions{
    OptionSpec{'i', "", optional}, OptionSpec{'e', "", required}, OptionSpec{'E', "", required},
    OptionSpec{'I', "", required}, OptionSpec{'M', "", required}, OptionSpec{'m', "", required},
    OptionSpec{'x', "", optional}, OptionSpec{'0', "", optional}, OptionSpec{'l', "", optional},
    OptionSpec{'r', "", required}, OptionSpec{'C', "", optional}, OptionSpec{'F', "", optional},
};
// One table serves several programs, among them truncate, touch, shred, mkdir and rmdir. It is
// used only to tell operands from option values, so it matters that a letter takes a value, not
// which long name it carries.
constexpr std::array valueOptions{
    OptionSpec{'s', "size", required},        OptionSpec{'r', "reference", required},
    OptionSpec{'d', "date", required},        OptionSpec{'t', "", required},
    OptionSpec{'n', "iterations", required},  OptionSpec{'m', "mode", required},
    OptionSpec{0, "random-source", required}, OptionSpec{0, "context", optional},
};
// Only "output" is asked for. The other entries mark options whose next word is a value, so that
// word is not misread.
constexpr std::array sortOptions{
    OptionSpec{'o', "output", required},
    OptionSpec{'k', "key", required},
    OptionSpec{'t', "field-separator", required},
    OptionSpec{'T', "temporary-directory", required},
    OptionSpec{'S', "buffer-size", required},
    OptionSpec{0, "compress-program", required},
    OptionSpec{0, "files0-from", required},
    OptionSpec{0, "random-source", required},
    OptionSpec{0, "batch-size", required},
    OptionSpec{0, "parallel", required},
    OptionSpec{0, "sort", required},
};
// Used to count operands, of which the second is the output. In "uniq -f 1 in out" the 1 must
// belong to -f, or "in" would move into second place.
constexpr std::array uniqOptions{
    OptionSpec{'f', "skip-fields", required}, OptionSpec{'s', "skip-chars", required},
    OptionSpec{'w', "check-chars", required}, OptionSpec{0, "all-repeated", optional},
    OptionSpec{0, "group", optional},
};
// The second operand is the prefix of the pieces, so options with a separate value have to be
// listed: in "split -l 100 in part" the operands must come out as in and part.
constexpr std::array splitOptions{
    OptionSpec{'a', "suffix-length", required},   OptionSpec{'b', "bytes", required},
    OptionSpec{'C', "line-bytes", required},      OptionSpec{'l', "lines", required},
    OptionSpec{'n', "number", required},          OptionSpec{'t', "separator", required},
    OptionSpec{0, "additional-suffix", required}, OptionSpec{0, "filter", required},
    OptionSpec{0, "numeric-suffixes", optional},  OptionSpec{0, "hex-suffixes", optional},
};
// Unlike split, csplit names its prefix by an option, which is looked up through the long name
// "prefix".
constexpr std::array csplitOptions{
    OptionSpec{'b', "suffix-format", required},
    OptionSpec{'f', "prefix", required},
    OptionSpec{'n', "digits", required},
};
// Serves two purposes: readArguments reads dashed options with it, and tarWrites looks up the
// letters of an undashed bundle in it to learn which of them take a following word. A letter
// missing here is treated in a bundle as one without a value.
constexpr std::array tarOptions{
    OptionSpec{'x', "extract", none},
    OptionSpec{0, "get", none},
    OptionSpec{'c', "create", none},
    OptionSpec{'r', "append", none},
    OptionSpec{'u', "update", none},
    OptionSpec{'A', "catenate", none},
    OptionSpec{0, "concatenate", none},
    OptionSpec{'t', "list", none},
    OptionSpec{'d', "diff", none},
    OptionSpec{0, "delete", none},
    OptionSpec{'f', "file", required},
    OptionSpec{'C', "directory", required},
    OptionSpec{'T', "files-from", required},
    OptionSpec{'X', "exclude-from", required},
    OptionSpec{'b', "blocking-factor", required},
    OptionSpec{'g', "listed-incremental", required},
    OptionSpec{'N', "newer", required},
    OptionSpec{'V', "label", required},
    OptionSpec{'K', "starting-file", required},
    OptionSpec{'L', "tape-length", required},
    OptionSpec{'F', "info-script", required},
    OptionSpec{'I', "use-compress-program", required},
    OptionSpec{'H', "format", required},
    OptionSpec{'O', "to-stdout", none},
    OptionSpec{0, "to-command", required},
    OptionSpec{0, "transform", required},
    OptionSpec{0, "xform", required},
    OptionSpec{0, "index-file", required},
    OptionSpec{0, "volno-file", required},
    OptionSpec{0, "remove-files", none},
    OptionSpec{0, "exclude", required},
    OptionSpec{0, "strip-components", required},
    OptionSpec{0, "owner", required},
    OptionSpec{0, "group", required},
    OptionSpec{0, "mode", required},
    OptionSpec{0, "mtime", required},
    OptionSpec{0, "suffix", required},
    OptionSpec{0, "record-size", required},
    OptionSpec{0, "rsh-command", required},
    OptionSpec{0, "checkpoint-action", required},
    OptionSpec{0, "occurrence", optional},
    OptionSpec{0, "backup", optional},
};
// -O takes no value since its file name comes from the address, while -o takes one. Options that
// write nothing are listed too, because their values would otherwise count as operands, and with
// -O operands are read as addresses.
constexpr std::array curlOptions{
    OptionSpec{'o', "output", required},      OptionSpec{'O', "remote-name", none},
    OptionSpec{0, "remote-name-all", none},   OptionSpec{'J', "remote-header-name", none},
    OptionSpec{0, "output-dir", required},    OptionSpec{'D', "dump-header", required},
    OptionSpec{'c', "cookie-jar", required},  OptionSpec{0, "trace", required},
    OptionSpec{0, "trace-ascii", required},   OptionSpec{0, "stderr", required},
    OptionSpec{0, "libcurl", required},       OptionSpec{0, "etag-save", required},
    OptionSpec{0, "hsts", required},          OptionSpec{0, "alt-svc", required},
    OptionSpec{'d', "data", required},        OptionSpec{'H', "header", required},
    OptionSpec{'u', "user", required},        OptionSpec{'X', "request", required},
    OptionSpec{'A', "user-agent", required},  OptionSpec{'e', "referer", required},
    OptionSpec{'b', "cookie", required},      OptionSpec{'F', "form", required},
    OptionSpec{'T', "upload-file", required}, OptionSpec{'w', "write-out", required},
    OptionSpec{'x', "proxy", required},       OptionSpec{'K', "config", required},
    OptionSpec{'m', "max-time", required},    OptionSpec{'r', "range", required},
    OptionSpec{'Y', "speed-limit", required}, OptionSpec{'y', "speed-time", required},
    OptionSpec{'z', "time-cond", required},   OptionSpec{'C', "continue-at", required},
    OptionSpec{'E', "cert", required},        OptionSpec{'P', "ftp-port", required},
    OptionSpec{'Q', "quote", required},       OptionSpec{'t', "telnet-option", required},
    OptionSpec{'U', "proxy-user", required},
};
// Options with values that name no file, such as -U or -t, are here so that the value is not taken
// for an address, from which wgetWrites would derive a file name.
constexpr std::array wgetOptions{
    OptionSpec{'O', "output-document", required},
    OptionSpec{'o', "output-file", required},
    OptionSpec{'a', "append-output", required},
    OptionSpec{'P', "directory-prefix", required},
    OptionSpec{0, "save-cookies", required},
    OptionSpec{'r', "recursive", none},
    OptionSpec{'m', "mirror", none},
    OptionSpec{'p', "page-requisites", none},
    OptionSpec{'x', "force-directories", none},
    OptionSpec{0, "content-disposition", none},
    OptionSpec{'i', "input-file", required},
    OptionSpec{'l', "level", required},
    OptionSpec{'t', "tries", required},
    OptionSpec{'T', "timeout", required},
    OptionSpec{'w', "wait", required},
    OptionSpec{'U', "user-agent", required},
    OptionSpec{'e', "execute", required},
    OptionSpec{'A', "accept", required},
    OptionSpec{'R', "reject", required},
    OptionSpec{'D', "domains", required},
    OptionSpec{'I', "include-directories", required},
    OptionSpec{'X', "exclude-directories", required},
    OptionSpec{'Q', "quota", required},
    OptionSpec{'B', "base", required},
    OptionSpec{0, "header", required},
    OptionSpec{0, "user", required},
    OptionSpec{0, "password", required},
    OptionSpec{0, "post-data", required},
};
// Separate from the general git table because letters differ: -b and -B take a branch name that
// must not be read as a path, and -s is the source here. "staged" stands twice, once with a letter
// and once without, and a question by long name finds either.
constexpr std::array gitCheckoutOptions{
    OptionSpec{'b', "", required},
    OptionSpec{'B', "", required},
    OptionSpec{0, "orphan", required},
    OptionSpec{0, "conflict", required},
    OptionSpec{0, "pathspec-from-file", required},
    OptionSpec{'t', "track", optional},
    OptionSpec{'s', "source", required},
    OptionSpec{0, "staged", none},
    OptionSpec{'S', "staged", none},
    OptionSpec{'W', "worktree", none},
    OptionSpec{0, "recurse-submodules", optional},
    OptionSpec{'U', "unified", required},
    OptionSpec{0, "inter-hunk-context", required},
};
// Shared by many sub-commands, so each letter has one reading for all of them. -o is
// "output-directory", -f is "force" and -p takes a value, which does not fit archive's -o,
// config's -f or merge-file's -p; gitWrites looks for those three in the raw words instead. A new
// entry affects the operands of every sub-command read with this table.
constexpr std::array gitOutputOptions{
    OptionSpec{0, "output", required},
    OptionSpec{'o', "output-directory", required},
    OptionSpec{0, "stdout", none},
    OptionSpec{'n', "dry-run", none},
    OptionSpec{0, "cached", none},
    OptionSpec{'r', "", none},
    OptionSpec{'f', "force", none},
    OptionSpec{0, "check", none},
    OptionSpec{0, "stat", none},
    OptionSpec{0, "numstat", none},
    OptionSpec{0, "summary", none},
    OptionSpec{0, "directory", required},
    OptionSpec{'p', "", required},
    OptionSpec{'m', "message", required},
    OptionSpec{'b', "", required},
    OptionSpec{'e', "exclude", required},
    OptionSpec{0, "file", required},
    OptionSpec{0, "pathspec-from-file", required},
    OptionSpec{'u', "include-untracked", none},
    OptionSpec{'a', "all", none},
    OptionSpec{0, "format", required},
    OptionSpec{0, "prefix", required},
    OptionSpec{0, "depth", required},
    OptionSpec{0, "branch", required},
    OptionSpec{0, "template", required},
    OptionSpec{0, "reference", required},
    OptionSpec{0, "origin", required},
    OptionSpec{0, "separate-git-dir", required},
};

// ----- The programs

void copyLike(const std::string &name, Args args, Collector &c) {
    // Read once for the options and the operands' count and last, once more for the sources.
    std::optional<std::string> folder;
    // mv takes a folder along with all it holds without any flag, so it starts out recursive; the
    // others become so through -r, -R or -a.
    bool recursive = name == "mv";
    bool directories = false;
    std::size_t operands = 0;
    // The last operand is the destination unless -t has named a folder, so it is remembered while
    // the operands are counted.
    std::string_view last;
    eachArgument(args, copyOptions, [&](const ReadArgument &a) {
        if (!a.isOption) {
            ++operands;
            last = a.written;
            return;
        }
        if (isValueOption(a, {"target-directory"})) {
            folder = a.value;
        }
        recursive = recursive || isOption(a, {"recursive", "archive"});
        directories = directories || isOption(a, {"directory"});
    });
    // cp's -d shares the table entry of install's -d, hence the test of the program's name. In
    // this mode the operands are folders to make, with no source or destination among them.
    if (name == "install" && directories) {
        c.operands(args, copyOptions); // folders made
        return;
    }
    // Whether the destination is an existing folder cannot be seen from the words, so both
    // readings are reported: "cp a.txt out" gives out here and out/a.txt in the loop below.
    if (!folder && operands >= 2) {
        folder = last;
        if (recursive) {
            c.anyBelow(std::string(last)); // a folder copied to a new name
        } else {
            c.file(std::string(last));
        }
    }
    if (!folder) {
        return;
    }
    // "cp -t folder" may name no file at all.
    const std::size_t sources = operands - (operands > 0 && last == *folder ? 1 : 0);
    // Counts operands only: the `||` below stops at an option before the increment is reached. For
    // "cp a b out" there are three operands and two sources, so a and b give out/a and out/b, and
    // the third operand is passed over.
    std::size_t index = 0;
    eachArgument(args, copyOptions, [&](const ReadArgument &a) {
        if (a.isOption || index++ >= sources) {
            return;
        }
        // Only the last piece of a source is kept in the destination: "src/lib/" copied to out
        // becomes out/lib.
        const std::string placed = *folder + "/" + lastPiece(a.written);
        if (recursive) {
            c.anyBelow(placed);
        } else {
            c.file(placed);
        }
        if (name == "mv") {
            c.tree(std::string(a.written)); // moved away, with all it holds
        }
    });
}

// The file names of sed's "w" and "W" commands and of the "w" flag of "s", up to the line
// end, in a script as GNU sed reads it.
void sedScriptWrites(std::string_view script, Collector &c) {
    // The single cursor, moved by both helpers and by the loop. Each path through the loop must
    // advance it, or the scan would not end.
    std::size_t i = 0;
    // Skips blanks, returns the text up to the line end and leaves the cursor on the newline,
    // which the main loop then skips. The cursor must not be past the end of the script here,
    // since substr would throw; the callers step at most one beyond a character they have just
    // read.
    const auto restOfLine = [&]() {
        while (i < script.size() && (script[i] == ' ' || script[i] == '\t')) {
            ++i;
        }
        // A last line without a newline gives npos, which min turns into the end of the script.
        const std::size_t end = std::min(script.find('\n', i), script.size());
        const std::string_view name = script.substr(i, end - i);
        i = end;
        return std::string(name);
    };
    // A regular expression or replacement up to its unescaped delimiter.
    const auto skipDelimited = [&](char delimiter) {
        // A backslash takes the next character with it, so "\/" does not close the expression. A
        // newline ends the scan as well, which keeps an unclosed expression from swallowing the
        // lines after it.
        while (i < script.size() && script[i] != delimiter && script[i] != '\n') {
            i += script[i] == '\\' ? 2 : 1;
        }
        // Steps over the delimiter. At the end of the script this leaves the cursor beyond it, so
        // callers have to compare it with the size before they read again.
        ++i;
    };
    while (i < script.size()) {
        const char c0 = script[i];
        // Separators, braces, the negation sign and the comma between two addresses carry no file
        // name.
        if (c0 == ' ' || c0 == '\t' || c0 == '\n' || c0 == ';' || c0 == '{' || c0 == '}' ||
            c0 == '!' || c0 == ',') {
            ++i;
            continue;
        }
        // Addresses.
        if ((c0 >= '0' && c0 <= '9') || c0 == '$' || c0 == '~' || c0 == '+') {
            ++i;
            continue;
        }
        if (c0 == '/' || c0 == '\\') {
            // An address is "/re/", or a backslash followed by a delimiter of its own. For "\,x,w
            // out" the cursor steps onto the comma, which becomes the delimiter, and the next line
            // passes it. A lone backslash at the end falls back to "/".
            const char delimiter = c0 == '\\' && i + 1 < script.size() ? script[++i] : '/';
            ++i;
            skipDelimited(delimiter);
            while (i < script.size() && (script[i] == 'I' || script[i] == 'M')) {
                ++i;
            }
            continue;
        }
        // From here c0 is a command letter and the cursor stands just behind it.
        ++i;
        switch (c0) {
        case 'w':
        case 'W': {
            // The name runs to the line end, so a ";" or "}" belongs to it: "w out;p" names the
            // file "out;p".
            std::string name = restOfLine();
            c.file(name);
            break;
        }
        case 's':
        case 'y': {
            // The script ends right after the letter, so there is no delimiter to read.
            if (i >= script.size()) {
                return;
            }
            // Whatever follows the letter is the delimiter. In "s|a|b|w log" the first skip passes
            // "a|", the second "b|", and the flags begin at "w".
            const char delimiter = script[i++];
            skipDelimited(delimiter);
            skipDelimited(delimiter);
            // Only s has flags that can name a file; y ends with its second list of characters.
            if (c0 == 's') {
                while (i < script.size() && script[i] != ';' && script[i] != '\n' &&
                       script[i] != '}') {
                    // A w ends the flags, because the rest of the line is its file name. Other
                    // flags, such as g or a number, are stepped over one at a time.
                    if (script[i++] == 'w') {
                        c.file(restOfLine());
                        break;
                    }
                }
            }
            break;
        }
        case '#':
        case 'a':
        case 'i':
        case 'c':
        case 'r':
        case 'R':
        case 'e':
        case ':':
        case 'b':
        case 't':
        case 'T':
        case 'v':
            // Text, a file read, a command or a label: to the line end (labels also end at ";",
            // which only makes this read less).
            restOfLine();
            break;
        // Commands without an argument, such as p or d. The cursor has already passed the letter.
        default:
            break;
        }
    }
}

// Names come from two places: the w commands of the script, and with -i the files edited. The
// arguments are read once to find the script and again to report the operands.
void sedWrites(Args args, Collector &c) {
    bool inPlace = false;
    std::string script;
    bool scriptGiven = false;
    std::optional<std::string_view> firstOperand;
    eachArgument(args, sedOptions, [&](const ReadArgument &a) {
        inPlace = inPlace || isOption(a, {"in-place"});
        if (a.isOption && a.spec && a.spec->shortName == 'e' && a.value) {
            // Every -e piece becomes a line of its own. With "-e 'w out' -e p" the script is "w
            // out", a newline and "p", so the file name ends at out.
            script += std::string(*a.value) + "\n";
            scriptGiven = true;
        } else if (a.isOption && a.spec && a.spec->shortName == 'f') {
            scriptGiven = true; // a script in a file the line does not show
        } else if (!a.isOption && !firstOperand) {
            firstOperand = a.written;
        }
    });
    // Without -e or -f the first operand is the script and not a file.
    const bool scriptOperand = !scriptGiven && firstOperand;
    if (scriptOperand) {
        script = *firstOperand;
    }
    // Done whether or not -i was given, since a w command writes its file in either case.
    sedScriptWrites(script, c);
    if (inPlace) {
        // The operand that served as the script is skipped here; after -e or -f every operand is a
        // file to edit.
        c.operands(args, sedOptions, false, scriptOperand ? 1 : 0);
    }
}

// Reports the operands of an in-place run of perl or ruby; without -i nothing is reported. The
// options are told apart by letter, because the table gives them no long names.
void perlLike(Args args, Collector &c) {
    const auto read = readArguments(args, perlOptions);
    const bool inPlace = std::any_of(read.begin(), read.end(), [](const ReadArgument &a) {
        return a.isOption && a.spec && a.spec->shortName == 'i';
    });
    const bool scriptGiven = std::any_of(read.begin(), read.end(), [](const ReadArgument &a) {
        return a.isOption && a.spec && (a.spec->shortName == 'e' || a.spec->shortName == 'E');
    });
    auto operands = operandsOf(read);
    if (!inPlace) {
        return;
    }
    // Without -e or -E the first operand is the script that is run, so the files begin at the
    // second. With no operands at all the loop does not start.
    for (std::size_t i = scriptGiven ? 0 : 1; i < operands.size(); ++i) {
        c.file(operands[i]);
    }
}

// awk: gawk's in-place edits, its profile and variable dumps, and the files its program
// prints to ('print > "f"').
void awkWrites(Args args, Collector &c) {
    bool inPlace = false;
    bool programGiven = false;
    Words operands;
    std::string program;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Null at the last word, so an option that expects a value there is treated as having
        // none.
        const std::string *next = i + 1 < args.size() ? &args[i + 1] : nullptr;
        // Behind "--" every word is an operand, including those that begin with a dash.
        if (a == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i + 1),
                            args.end());
            break;
        }
        // A lone "-" counts as an operand too; Collector::file drops it later.
        if (a.size() < 2 || a[0] != '-') {
            operands.push_back(a);
            continue;
        }
        // Reads an option's value in three spellings: "--file=x", "-fx" for two-character flags,
        // and a separate next word. Only the last one moves i, so that the outer loop does not see
        // the value again. The reference `a` still names the option's own word after that.
        const auto value = [&](std::string_view flag) -> std::optional<std::string> {
            if (a.starts_with(std::string(flag) + "=")) {
                return a.substr(flag.size() + 1);
            }
            if (a.size() > flag.size() && flag.size() == 2 && a.starts_with(flag)) {
                return a.substr(2);
            }
            if (a == flag && next) {
                ++i;
                return *next;
            }
            return std::nullopt;
        };
        // gawk's -o, -p and -d take a file only when it is attached ("-ofile", "--profile=f").
        const auto fileOfOptionalValue = [&](char letter, std::string_view fallback) {
            // Text after "=" wins, then text attached to the letter, then the fallback. Comparing
            // a[1] with the letter keeps a long spelling such as "--pretty-print" from being cut
            // up as an attached value.
            const std::size_t equals = a.find('=');
            return equals != std::string::npos      ? a.substr(equals + 1)
                   : a.size() > 2 && a[1] == letter ? a.substr(2)
                                                    : std::string(fallback);
        };
        std::optional<std::string> v;
        // Each test tries the short spelling before the long one and stops at the first that
        // matches, so at most one value word is consumed per argument.
        if ((v = value("-i")) || (v = value("--include"))) {
            inPlace = inPlace || v->starts_with("inplace");
        } else if ((v = value("-f")) || (v = value("--file"))) {
            // The program is in a file, so its text is not available to scan, but the first
            // operand must no longer be taken for it.
            programGiven = true;
        } else if ((v = value("-e")) || (v = value("--source"))) {
            // The pieces are joined by newlines and scanned for redirections after the loop.
            program += *v + "\n";
            programGiven = true;
        } else if ((v = value("-v")) || (v = value("-F")) || (v = value("--assign")) ||
                   (v = value("--field-separator")) || (v = value("-l")) || (v = value("--load"))) {
        } else if (a.starts_with("-o") || a.starts_with("--pretty-print")) {
            // "-o" alone gives awkprof.out, "-omy.awk" gives my.awk and "--pretty-print=f" gives
            // f.
            c.file(fileOfOptionalValue('o', "awkprof.out"));
        } else if (a.starts_with("-p") || a.starts_with("--profile")) {
            c.file(fileOfOptionalValue('p', "awkprof.out"));
        } else if (a.starts_with("-d") || a.starts_with("--dump-variables")) {
            c.file(fileOfOptionalValue('d', "awkvars.out"));
        }
    }
    // With no -f or -e the first operand is the program text. It leaves the list so that it is not
    // reported as a file edited in place.
    if (!programGiven && !operands.empty()) {
        program = operands.front();
        operands.erase(operands.begin());
    }
    // 'print > "f"', 'printf ... >> "f"': a redirection to a string.
    for (std::size_t at = program.find('>'); at != std::string::npos;
         at = program.find('>', at + 1)) {
        std::size_t k = at + 1;
        // ">>" appends and names its file in the same way, so the second sign is passed over
        // together with the first.
        if (k < program.size() && program[k] == '>') {
            ++k;
        }
        while (k < program.size() && (program[k] == ' ' || program[k] == '\t')) {
            ++k;
        }
        if (k < program.size() && program[k] == '"') {
            // A string without a closing quote gives no name. In 'print > "f"' the sign is at 6,
            // the opening quote at 8 and the closing one at 10, so one character from position 9
            // is taken.
            const std::size_t close = program.find('"', k + 1);
            if (close != std::string::npos) {
                c.file(program.substr(k + 1, close - k - 1));
            }
        }
    }
    if (inPlace) {
        for (const auto &operand : operands) {
            if (operand.find('=') == std::string::npos) { // "name=value" assigns
                c.file(operand);
            }
        }
    }
}

void tarWrites(Args args, Collector &c) {
    // A view, which may later be turned to the rewritten words. Those are declared outside the
    // block below because the view, and what is read through it, must not outlive them.
    Args spelled = args;
    // "tar xzf a.tar": the first word is a bundle of letters, their values the words after it.
    Words rewritten;
    if (!spelled.empty() && !spelled[0].empty() && spelled[0][0] != '-') {
        const std::string bundle = spelled[0];
        std::size_t next = 1;
        for (const char letter : bundle) {
            // Each letter becomes an option of its own: "xzf a.tar b" turns into -x -z -f a.tar b,
            // which the common reader understands.
            rewritten.push_back(std::string("-") + letter);
            const auto *spec =
                std::find_if(tarOptions.begin(), tarOptions.end(),
                             [&](const OptionSpec &s) { return s.shortName == letter; });
            // Values are handed out in the order of the letters: "cfb a.tar 20" becomes -c -f
            // a.tar -b 20. When the words run out, the option is left without a value.
            if (spec != tarOptions.end() && spec->value == required && next < spelled.size()) {
                rewritten.push_back(spelled[next++]);
            }
        }
        rewritten.insert(rewritten.end(), spelled.begin() + static_cast<std::ptrdiff_t>(next),
                         spelled.end());
        // Has to come after the last insertion, as a growing vector may move its storage and leave
        // the view pointing at the old one.
        spelled = rewritten;
    }
    const auto read = readArguments(spelled, tarOptions);
    const auto archive = valueOf(read, {"file"});
    const auto folder = valueOf(read, {"directory"});
    // The snapshot file is reported whatever the mode is.
    if (const auto snapshot = valueOf(read, {"listed-incremental"})) {
        c.file(*snapshot);
    }
    for (const char *file : {"index-file", "volno-file"}) {
        if (const auto written = valueOf(read, {file})) {
            c.file(*written);
        }
    }
    // The members named: the operands, read where they stand.
    const auto eachMember = [&](const auto &each) {
        for (const auto &a : read) {
            if (!a.isOption) {
                each(std::string(a.written));
            }
        }
    };
    // The modes that make or change the archive itself. Listing and comparing are absent, so they
    // report neither archive nor members.
    if (has(read, {"create", "append", "update", "catenate", "delete"})) {
        if (archive) {
            c.file(*archive);
        }
        // Members put in the archive are then deleted. Each may be a folder, so it is reported as
        // a whole.
        if (has(read, {"remove-files"})) {
            eachMember([&](const std::string &m) { c.tree(within(folder, m)); });
        }
    }
    // With --to-stdout or --to-command the contents go to a stream or a program instead of to
    // files.
    if (has(read, {"extract", "get"}) && !has(read, {"to-stdout", "to-command"})) {
        // Named members land where they are named; otherwise, or when names change on the
        // way, every member may be anything.
        const bool named = std::any_of(read.begin(), read.end(),
                                       [](const ReadArgument &a) { return !a.isOption; });
        if (!named || has(read, {"transform", "xform", "strip-components"}) ||
            has(read, {"files-from"})) {
            // The extraction folder, or the current one when -C is not given. This can stand
            // beside the named members below when their names are changed on the way.
            c.anyBelow(folder.value_or("."));
        }
        // A member may be a folder, so anything below it counts. With "-C /srv" the member etc/x
        // is reported as /srv/etc/x.
        eachMember([&](const std::string &m) { c.anyBelow(within(folder, m)); });
    }
}

void unzipWrites(Args args, Collector &c) {
    std::optional<std::string> folder;
    Words operands;
    bool writes = true;
    bool excluding = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a.size() > 1 && a[0] == '-') {
            // Any further option ends the list of excluded members that -x began.
            excluding = false;
            for (std::size_t k = 1; k < a.size(); ++k) {
                const char letter = a[k];
                // The folder is the rest of this word or else the next word, so "-dout" and "-d
                // out" give the same. With neither, the folder is empty, which within and
                // Collector::add both read as the current one. Either way no letters are left in
                // this word.
                if (letter == 'd') {
                    folder = k + 1 < a.size() ? a.substr(k + 1)
                                              : (i + 1 < args.size() ? args[++i] : std::string());
                    break;
                }
                if (letter == 'x') {
                    // The words that follow name members to leave out, so they are not gathered as
                    // operands until another option appears.
                    excluding = true;
                } else if (letter == 'P') {
                    ++i; // the password
                    break;
                } else if (isOneOf(std::string_view(&a[k], 1),
                                   {"l", "v", "t", "z", "Z", "p", "c"})) {
                    writes = false; // listing, testing or printing
                }
            }
            continue;
        }
        if (!excluding) {
            operands.push_back(a);
        }
    }
    if (!writes || operands.empty()) {
        return;
    }
    operands.erase(operands.begin()); // the archive
    // No member is named, so the whole archive may be unpacked below the folder. The loop that
    // follows then has nothing to do.
    if (operands.empty()) {
        c.anyBelow(folder.value_or("."));
    }
    for (const auto &member : operands) {
        // unzip matches its own wildcards across "/" too.
        c.anyBelow(within(folder, member.find_first_of("*?[") != std::string::npos ? "." : member));
    }
}

// gzip and its kin replace a file by its compressed or uncompressed form.
void compressorWrites(const std::string &name, Args args, Collector &c) {
    // These programs print what they unpack, so they start as if -c had been given.
    bool toStdout = isOneOf(name, {"zcat", "bzcat", "xzcat", "zstdcat", "lz4cat"});
    bool recursive = false;
    std::optional<std::string> output;
    Words operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "-o" && i + 1 < args.size()) {
            output = args[++i]; // zstd, lz4
        } else if (a.starts_with("--output=")) {
            // "--output=" is nine characters long.
            output = a.substr(9);
        } else if (isOneOf(a, {"-c", "--stdout", "--to-stdout", "-t", "--test", "-l", "--list"})) {
            toStdout = true;
        } else if (a == "-r" || a == "--recursive") {
            recursive = true;
        } else if (a.size() > 1 && a[0] == '-' && a[1] != '-' &&
                   a.find_first_of("ctl") != std::string::npos) {
            toStdout = true; // a bundle such as "-dc"
        } else if (a.empty() || a[0] != '-') {
            operands.push_back(a);
        }
    }
    // A named output is written even when the flags also ask for standard output; in both cases
    // the names derived from the operands are left out.
    if (output) {
        c.file(*output);
    }
    if (toStdout || output) {
        return;
    }
    for (const auto &operand : operands) {
        // With -r an operand can be a folder whose files are replaced one by one, so the folder is
        // reported whole and no suffixes are worked out.
        if (recursive) {
            c.tree(operand);
            continue;
        }
        // The original name is reported because the program normally removes the file once its
        // other form is written.
        c.file(operand);
        // Covers unpacking: "a.tar.gz" loses its three-character suffix and gives "a.tar". The
        // direction is not worked out from the program's name, so this and the pattern below are
        // both tried.
        for (const char *suffix : {".gz", ".bz2", ".xz", ".zst", ".lz4", ".lzma", ".Z", ".tgz"}) {
            const std::string_view s(suffix);
            if (std::string_view(operand).ends_with(s)) {
                c.file(operand.substr(0, operand.size() - s.size()));
            }
        }
        // Covers packing: "a.txt" may become "a.txt.gz" or another form, so any suffix is allowed.
        // Characters of the name that would act as wildcards are escaped first.
        c.file(literal(operand) + ".*");
    }
}

void gitWrites(Args args, Collector &c) {
    // git's own options, "-C DIR" moving where names are read from.
    std::optional<std::string> folder;
    std::size_t i = 0;
    while (i < args.size() && args[i].starts_with("-")) {
        const std::string &a = args[i];
        if ((a == "-C" || a == "-c" || a == "--git-dir" || a == "--work-tree" ||
             a == "--namespace" || a == "--config-env") &&
            i + 1 < args.size()) {
            if (a == "-C") {
                // Repeated -C options build on each other: "-C a -C b" gives a/b, while an
                // absolute folder replaces what came before.
                folder = within(folder, args[i + 1]);
            }
            // These options take the next word as their value, so both words are passed; otherwise
            // that value would be taken for the sub-command.
            i += 2;
        } else {
            i += 1;
        }
    }
    if (i >= args.size()) {
        return;
    }
    const std::string sub = args[i];
    const Args rest = args.subspan(i + 1);
    // The options are read afresh for each question rather than kept. Only these
    // sub-commands name what they write by their operands, and no more than their first two
    // by place.
    const auto given = [&](std::initializer_list<std::string_view> names) {
        return ActionClassifier::has(rest, gitOutputOptions, names);
    };
    const auto valueGiven = [&](std::initializer_list<std::string_view> names) {
        return ActionClassifier::valueOf(rest, gitOutputOptions, names);
    };
    Words operands; // the first two
    if (isOneOf(sub, {"clean", "stash", "worktree", "clone", "bundle", "merge-file"})) {
        eachArgument(rest, gitOutputOptions, [&](const ReadArgument &a) {
            if (!a.isOption && operands.size() < 2) {
                operands.emplace_back(a.written);
            }
        });
    }
    // Visits every operand without keeping them, for clean, rm and mv, which may be given any
    // number.
    const auto eachOperand = [&](const auto &each) {
        eachArgument(rest, gitOutputOptions, [&](const ReadArgument &a) {
            if (!a.isOption) {
                each(std::string(a.written));
            }
        });
    };
    // git reads names relative to the folder of its -C option, so this and the next two helpers
    // put it in front of every name they report.
    const auto add = [&](const std::string &name) { c.file(within(folder, name)); };
    const auto addTree = [&](const std::string &name) { c.tree(within(folder, name)); };
    const auto addAnyBelow = [&](const std::string &name) { c.anyBelow(within(folder, name)); };
    // "--output" of the commands that print diffs, logs and archives.
    if (const auto output = valueGiven({"output"})) {
        add(*output);
    }
    if (sub == "archive") {
        // The shared table reads -o as an output directory, while for archive it names the file.
        // The raw words are searched instead, for both "-o f" and "-of".
        for (std::size_t k = 0; k < rest.size(); ++k) {
            if (rest[k] == "-o" && k + 1 < rest.size()) {
                add(rest[k + 1]);
            } else if (rest[k].starts_with("-o") && rest[k].size() > 2) {
                add(rest[k].substr(2));
            }
        }
    } else if (sub == "format-patch" && !given({"stdout"})) {
        const auto into = valueGiven({"output-directory"});
        add(within(into, "*.patch"));
    } else if (sub == "checkout" || sub == "restore" || sub == "checkout-index") {
        const auto paths = readArguments(rest, gitCheckoutOptions);
        // restore with --staged changes the working files only when --worktree is given too.
        if (sub == "restore" && has(paths, {"staged"}) && !has(paths, {"worktree"})) {
            return; // the index only
        }
        // The paths are listed in a file whose contents the words do not show, so anything below
        // the folder may change.
        if (has(paths, {"pathspec-from-file"})) {
            addAnyBelow(".");
        }
        // After "--" every word is a path; before it, all but the first of checkout's words
        // may be (the first may be a branch, or a path too).
        const auto dashes = std::find(rest.begin(), rest.end(), "--");
        Words pathspecs;
        if (dashes != rest.end()) {
            pathspecs.assign(dashes + 1, rest.end());
        } else {
            // All operands are kept, the first included, so "git checkout main" reports main even
            // where that is a branch.
            pathspecs = operandsOf(paths);
        }
        for (const auto &pathspec : pathspecs) {
            // A pathspec with magic or a wildcard matches across folders: anything below.
            if (pathspec.starts_with(":") || pathspec.find_first_of("*?[") != std::string::npos) {
                addAnyBelow(".");
            } else if (pathspec == "." || pathspec.ends_with("/")) {
                addTree(pathspec);
            } else {
                addTree(pathspec); // a folder's files, or the file itself
            }
        }
    } else if (sub == "clean" && !given({"dry-run"})) {
        // Without paths everything below the folder may be removed; with paths, what lies below
        // each of them.
        if (operands.empty()) {
            addAnyBelow(".");
        }
        eachOperand(addAnyBelow);
    } else if ((sub == "rm" || sub == "mv") && !given({"cached", "dry-run"})) {
        // For mv the destination is among the operands, so both the old and the new place are
        // reported, each as a whole since it may be a folder.
        eachOperand(addTree);
    } else if (sub == "stash" && !operands.empty() && isOneOf(operands[0], {"pop", "apply"})) {
        // Which files come back is recorded in the stash and not in the words.
        addAnyBelow(".");
    } else if (sub == "stash" && given({"include-untracked", "all"})) {
        addAnyBelow(".");
    } else if ((sub == "apply" || sub == "am") &&
               !given({"check", "stat", "numstat", "summary", "cached"})) {
        // The patch names the files; --directory, when given, narrows them to what lies below it.
        addAnyBelow(valueGiven({"directory"}).value_or("."));
    } else if (sub == "worktree" && operands.size() >= 2 && operands[0] == "add") {
        // The first operand is "add" and the second the new folder. The value of -b is listed in
        // the table, so in "worktree add -b topic ../w" the folder is still the second operand.
        addAnyBelow(operands[1]);
    } else if (sub == "clone" && !operands.empty()) {
        // Without a folder of its own the clone is named after the repository: "team/app.git"
        // gives app.git here and app once the four-character suffix is cut. A folder given as
        // second operand is used as it stands.
        std::string into = operands.size() >= 2 ? operands[1] : lastPiece(operands[0]);
        if (operands.size() < 2 && into.ends_with(".git")) {
            into.resize(into.size() - 4);
        }
        addAnyBelow(into);
    } else if (sub == "bundle" && operands.size() >= 2 && operands[0] == "create") {
        add(operands[1]);
    } else if (sub == "config") {
        if (const auto file = valueGiven({"file"})) {
            add(*file);
        }
        // The shared table reads -f as a flag without a value, so config's "-f FILE" is looked for
        // in the raw words. The loop stops one short of the end so that the next word exists.
        for (std::size_t k = 0; k + 1 < rest.size(); ++k) {
            if (rest[k] == "-f") {
                add(rest[k + 1]);
            }
        }
    } else if (sub == "merge-file" && !operands.empty() &&
               std::find(rest.begin(), rest.end(), "-p") == rest.end()) {
        // The merged result replaces the first of the files, unless -p sends it to standard
        // output.
        add(operands[0]);
    }
}

// curl's downloads and the files its options name.
void curlWrites(Args args, Collector &c) {
    const auto read = readArguments(args, curlOptions);
    const auto folder = valueOf(read, {"output-dir"});
    const bool serverNames = has(read, {"remote-header-name"});
    for (const auto &a : read) {
        // Options without a value, such as -O, are dealt with after the loop. This test also
        // allows a.spec and a.value to be dereferenced below.
        if (!a.isOption || !a.spec || !a.value) {
            continue;
        }
        if (a.spec->longName == "output") {
            // "#1" is the text a "[...]" or "{...}" of the address matched.
            std::string name;
            for (std::size_t k = 0; k < a.value->size(); ++k) {
                // The cast is needed because isdigit is undefined for negative char values.
                // "page_#1.html" becomes "page_*.html", while a "#" with no digit behind it stays
                // as it is.
                if ((*a.value)[k] == '#' && k + 1 < a.value->size() &&
                    std::isdigit(static_cast<unsigned char>((*a.value)[k + 1]))) {
                    name += '*';
                    // Passes all digits of the number, so "#12" gives one star and not a star
                    // followed by "2".
                    while (k + 1 < a.value->size() &&
                           std::isdigit(static_cast<unsigned char>((*a.value)[k + 1]))) {
                        ++k;
                    }
                } else {
                    name += (*a.value)[k];
                }
            }
            // --output-dir moves downloads named by -o; the files of the options in the next
            // branch are reported without it.
            c.file(within(folder, name));
        } else if (isOneOf(a.spec->longName,
                           {"dump-header", "cookie-jar", "trace", "trace-ascii", "stderr",
                            "libcurl", "etag-save", "hsts", "alt-svc"})) {
            c.file(std::string(*a.value));
        }
    }
    const bool remoteNames = has(read, {"remote-name", "remote-name-all"});
    if (serverNames && remoteNames) {
        c.anyBelow(folder.value_or(".")); // a name the server chooses
    } else if (remoteNames) {
        // One name is derived from each address, the way -O does it.
        for (const auto &url : operandsOf(read)) {
            std::string_view path = url;
            // The query or fragment goes first, so that a slash inside it is not taken for a part
            // of the path: "host/a/b.zip?p=x/y" gives b.zip.
            path = path.substr(0, path.find_first_of("?#"));
            // Removes the scheme with its two slashes; otherwise an address with only a host would
            // yield the host as a file name.
            if (const std::size_t scheme = path.find("://"); scheme != std::string_view::npos) {
                path.remove_prefix(scheme + 3);
            }
            const std::size_t slash = path.rfind('/');
            const std::string name(slash == std::string_view::npos ? std::string_view()
                                                                   : path.substr(slash + 1));
            // Brackets or braces make curl fetch a series, so one address stands for several names
            // and the whole folder is reported. An empty name, as after a trailing slash, reports
            // nothing.
            if (name.find_first_of("[{") != std::string::npos) {
                c.anyBelow(folder.value_or("."));
            } else if (!name.empty()) {
                c.file(within(folder, name));
            }
        }
    }
}

void wgetWrites(Args args, Collector &c) {
    const auto read = readArguments(args, wgetOptions);
    // The logs and the cookie file are reported as named, without the folder of -P, which applies
    // only to downloads.
    for (const char *option : {"output-file", "append-output", "save-cookies"}) {
        if (const auto file = valueOf(read, {option})) {
            c.file(*file);
        }
    }
    const auto folder = valueOf(read, {"directory-prefix"});
    // With -O everything fetched goes into this one file, so neither the addresses nor the options
    // that shape names matter any more.
    if (const auto document = valueOf(read, {"output-document"})) {
        c.file(*document);
        return;
    }
    // With these, folders or names come from the pages, the server or a list file, so the
    // addresses on the line no longer tell what is written.
    if (has(read, {"recursive", "mirror", "page-requisites", "force-directories",
                   "content-disposition", "input-file"})) {
        c.anyBelow(folder.value_or("."));
        return;
    }
    for (const auto &url : operandsOf(read)) {
        std::string_view path = url;
        path = path.substr(0, path.find_first_of("?#"));
        if (const std::size_t scheme = path.find("://"); scheme != std::string_view::npos) {
            path.remove_prefix(scheme + 3);
        }
        const std::size_t slash = path.find('/');
        // An address with no path, or one that ends in a slash, is saved as index.html;
        // "host/a/b.txt" gives b.txt. The search for the first slash runs after the scheme is
        // gone, so it finds the start of the path.
        const std::string name = slash == std::string_view::npos || path.ends_with('/')
                                     ? std::string("index.html")
                                     : lastPiece(path.substr(slash));
        c.file(within(folder, name));
    }
}

// The words after the options that name files in place: `-i`-style editors and formatters,
// editors, and programs whose operands are what they write.
struct InPlaceProgram {
    // Compared as a whole with the name of the program run.
    std::string_view name;
    std::string_view inPlaceFlags; // blank-separated; empty when every run writes
    std::string_view checkFlags;   // blank-separated flags that only check or print
};
// An empty second column means the program writes its operands on each run, unless a flag from the
// third column is present: black writes by default but not with --check. The lookup does not stop
// at its first match, so a program listed twice would be handled twice.
constexpr std::array inPlacePrograms{
    InPlaceProgram{"clang-format", "-i", ""},
    InPlaceProgram{"gofmt", "-w", ""},
    InPlaceProgram{"goimports", "-w", ""},
    InPlaceProgram{"shfmt", "-w --write", ""},
    InPlaceProgram{"prettier", "-w --write", ""},
    InPlaceProgram{"eslint", "--fix", ""},
    InPlaceProgram{"autopep8", "-i --in-place", ""},
    InPlaceProgram{"yapf", "-i --in-place", ""},
    InPlaceProgram{"yq", "-i --inplace", ""},
    InPlaceProgram{"black", "", "--check --diff"},
    InPlaceProgram{"isort", "", "--check-only --check -c --diff"},
    InPlaceProgram{"rustfmt", "", "--check"},
    InPlaceProgram{"dos2unix", "", ""},
    InPlaceProgram{"unix2dos", "", ""},
    InPlaceProgram{"mac2unix", "", ""},
    InPlaceProgram{"sponge", "", ""},
    InPlaceProgram{"vi", "", ""},
    InPlaceProgram{"vim", "", ""},
    InPlaceProgram{"nvim", "", ""},
    InPlaceProgram{"ex", "", ""},
    InPlaceProgram{"ed", "", ""},
    InPlaceProgram{"nano", "", ""},
    InPlaceProgram{"pico", "", ""},
    InPlaceProgram{"emacs", "", ""},
    InPlaceProgram{"micro", "", ""},
};

// Compares whole words, so "-w" is not found inside "--write". An empty list contains nothing.
bool listsWord(std::string_view list, std::string_view word) {
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = std::min(list.find(' ', start), list.size());
        if (list.substr(start, end - start) == word) {
            return true;
        }
        // After the last word this lies beyond the end of the list, which finishes the loop.
        start = end + 1;
    }
    return false;
}

void inPlaceWrites(const InPlaceProgram &program, Args args, Collector &c) {
    // A program with no in-place flag of its own counts as writing from the start.
    bool inPlace = program.inPlaceFlags.empty();
    Words operands;
    for (const auto &a : args) {
        // Compares only the part before "=", so "--check=x" is seen as "--check". Without "=" find
        // returns npos and the whole word is used.
        const std::string_view flag = std::string_view(a).substr(0, a.find('='));
        if (listsWord(program.checkFlags, flag)) {
            // One checking flag is enough, wherever it stands, and even after an in-place flag:
            // nothing gathered so far has been reported yet.
            return;
        }
        if (listsWord(program.inPlaceFlags, flag)) {
            inPlace = true;
        } else if (!a.starts_with("-") && !a.starts_with("+")) {
            // Words that begin with "+" are left out as well, since editors such as vi read "+10"
            // as a line to go to.
            operands.push_back(a);
        }
    }
    if (inPlace) {
        if (program.name == "ruff") {
            // The first operand is the sub-command "format". The caller checks that it is the
            // first argument before it comes here, so the list is not empty; erasing from an empty
            // one would be undefined.
            operands.erase(operands.begin());
        }
        c.files(operands);
    }
}

} // namespace

// Rewrites the known spellings of the current folder to "." and of the home folder to "~", so that
// equal places compare equal: "$PWD/a" gives "./a" and "$HOME/x" gives "~/x". Only the beginning
// of the name is looked at, and any other name is returned unchanged.
std::string plainName(std::string_view name) {
    for (std::string_view here : {"$PWD", "${PWD}", "~+", "$(pwd)", "`pwd`"}) {
        if (name == here) {
            return ".";
        }
        // A slash must follow, so a longer word that merely begins the same way, such as "~+x", is
        // left alone.
        if (name.starts_with(here) && name.substr(here.size()).starts_with("/")) {
            return "." + std::string(name.substr(here.size()));
        }
    }
    for (std::string_view home : {"$HOME", "${HOME}"}) {
        if (name == home) {
            return "~";
        }
        // The same rule as above: "$HOMEDIR/x" names another variable and stays as it is.
        if (name.starts_with(home) && name.substr(home.size()).starts_with("/")) {
            return "~" + std::string(name.substr(home.size()));
        }
    }
    return std::string(name);
}

namespace {

// Chooses the reader for the program and lets it report to the collector. Programs with short
// rules are handled in place, the others by the functions above; a name found in no branch or
// table reports nothing.
void collectWrites(std::span<const std::string> words, Collector &c) {
    // words[0] and subspan(1) below need at least one word.
    if (words.empty()) {
        return;
    }
    const std::string name = basename(words[0]);
    const Args args = words.subspan(1);
    if (isOneOf(name, {"cp", "mv", "install", "ln", "link"})) {
        copyLike(name == "link" ? "ln" : name, args, c);
    } else if (name == "tee") {
        // No option table is needed: each operand is a file tee writes.
        c.operands(args, {});
    } else if (name == "dd") {
        for (const auto &a : args) {
            // dd names its output by an operand, so "of=disk.img" gives disk.img after its first
            // three characters.
            if (a.starts_with("of=")) {
                c.file(a.substr(3));
            }
        }
    } else if (name == "sed") {
        sedWrites(args, c);
    } else if (name == "perl" || name == "ruby") {
        perlLike(args, c);
    } else if (isOneOf(name, {"awk", "gawk", "mawk", "nawk", "busybox-awk"})) {
        awkWrites(args, c);
    } else if (isOneOf(name,
                       {"truncate", "touch", "unlink", "shred", "mknod", "mkdir", "mkfifo"})) {
        // Removing a name counts as much as making one, so unlink and shred stand beside touch and
        // mkdir.
        c.operands(args, valueOptions);
    } else if (name == "rm" || name == "rmdir") {
        const auto specs = name == "rm" ? rmOptions() : std::span<const OptionSpec>(valueOptions);
        // With the recursive option each operand of rm may be a folder and is reported whole;
        // otherwise it is a single name.
        c.operands(args, specs, name == "rm" && has(args, specs, {"recursive"}));
    } else if (name == "sort") {
        // The value found is a string of its own, so it outlives the temporary list of arguments
        // it was read from.
        if (const auto output = valueOf(readArguments(args, sortOptions), {"output"})) {
            c.file(*output);
        }
    } else if (name == "uniq") {
        const auto operands = operandsOf(readArguments(args, uniqOptions));
        // The first operand is the input and the second the output; with fewer the result goes to
        // standard output.
        if (operands.size() >= 2) {
            c.file(operands[1]);
        }
    } else if (name == "split" || name == "csplit") {
        const auto read =
            readArguments(args, name == "split" ? std::span<const OptionSpec>(splitOptions)
                                                : std::span<const OptionSpec>(csplitOptions));
        const auto operands = operandsOf(read);
        // The prefixes the two programs use when none is given.
        std::string prefix = name == "split" ? "x" : "xx";
        // split takes its prefix as second operand, csplit as the value of -f. The table for split
        // has no "prefix" entry, so the second branch only ever applies to csplit.
        if (name == "split" && operands.size() >= 2) {
            prefix = operands[1];
        } else if (const auto given = valueOf(read, {"prefix"})) {
            prefix = *given;
        }
        // Each piece is the prefix plus a running suffix, so "split in part" is reported as
        // "part*". Wildcards in the prefix itself are escaped so that only the added star acts as
        // one.
        c.file(literal(prefix) + "*");
    } else if (name == "tar" || name == "bsdtar" || name == "gtar") {
        tarWrites(args, c);
    } else if (name == "unzip") {
        unzipWrites(args, c);
    } else if (name == "zip") {
        const auto operands = operandsOf(readArguments(args, {}));
        if (!operands.empty()) {
            // zip may add the extension itself, so the archive is reported both as written and
            // with ".zip" behind it.
            c.file(operands[0]);
            c.file(operands[0] + ".zip");
        }
        if (std::any_of(args.begin(), args.end(), [](const std::string &a) {
                return a.size() > 1 && a[0] == '-' && a[1] != '-' && a.find('m') != a.npos;
            })) {
            // Starts behind the archive: with -m the files are deleted once they are in it.
            for (std::size_t k = 1; k < operands.size(); ++k) {
                c.tree(operands[k]); // moved into the archive
            }
        }
    } else if (isOneOf(name, {"7z", "7za", "7zr"})) {
        const auto operands = operandsOf(readArguments(args, {}));
        std::optional<std::string> folder;
        for (const auto &a : args) {
            if (a.starts_with("-o") && a.size() > 2) {
                // 7z takes this folder only when it is attached, as in "-oout".
                folder = a.substr(2);
            }
        }
        if (!operands.empty() && isOneOf(operands[0], {"x", "e"})) {
            c.anyBelow(folder.value_or("."));
        } else if (operands.size() >= 2) {
            c.file(operands[1]); // the archive made or changed
        }
    } else if (name == "cpio") {
        for (std::size_t k = 0; k < args.size(); ++k) {
            const std::string &a = args[k];
            if (isOneOf(a, {"-i", "--extract"}) || (a.starts_with("-i") && !a.starts_with("--"))) {
                // Extraction, also in a bundle such as "-idm": the names come from the archive on
                // standard input.
                c.anyBelow(".");
            } else if ((a == "-O" || a == "-F") && k + 1 < args.size()) {
                c.file(args[k + 1]);
            } else if ((a == "-p" || a == "--pass-through") && k + 1 < args.size()) {
                // In pass-through mode files are copied below a folder that stands last on the
                // line.
                c.anyBelow(args.back());
            }
        }
    } else if (name == "ar") {
        const auto operands = operandsOf(readArguments(args, {}));
        if (operands.size() >= 2) {
            std::string keys = args.empty() ? std::string() : args[0];
            if (keys.starts_with("-")) {
                keys.erase(0, 1);
            }
            if (keys.find('x') != std::string::npos) {
                if (operands.size() == 2) {
                    c.anyBelow(".");
                }
                for (std::size_t k = 2; k < operands.size(); ++k) {
                    c.file(operands[k]);
                }
            } else if (keys.find_first_of("rqdmsu") != std::string::npos) {
                c.file(operands[1]);
            }
        }
    } else if (isOneOf(name, {"gzip", "gunzip", "zcat", "bzip2", "bunzip2", "bzcat", "xz", "unxz",
                              "xzcat", "lzma", "unlzma", "zstd", "unzstd", "zstdcat", "lz4",
                              "unlz4", "lz4cat", "compress", "uncompress"})) {
        compressorWrites(name, args, c);
    } else if (name == "patch") {
        std::optional<std::string> folder;
        bool dryRun = false;
        Words operands;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const std::string &a = args[k];
            if ((a == "-o" || a == "--output") && k + 1 < args.size()) {
                c.file(args[++k]);
            } else if (a.starts_with("--output=")) {
                c.file(a.substr(9));
            } else if ((a == "-d" || a == "--directory") && k + 1 < args.size()) {
                folder = args[++k];
            } else if (a.starts_with("--directory=")) {
                // "--directory=" is twelve characters long.
                folder = a.substr(12);
            } else if (a == "--dry-run" || a == "-C") {
                dryRun = true;
            } else if (isOneOf(a, {"-i", "--input", "-p", "-B", "-Y", "-z", "-D", "-F", "-r", "-V",
                                   "-g"}) &&
                       k + 1 < args.size()) {
                // The value of such an option is passed over so that it is not taken for the file
                // to patch, as with fix.diff in "-i fix.diff". Attached forms such as "-p1" are a
                // single word and need no step.
                ++k;
            } else if (!a.starts_with("-")) {
                operands.push_back(a);
            }
        }
        if (!dryRun) {
            if (operands.empty()) {
                c.anyBelow(folder.value_or(".")); // the files the patch names
            } else {
                // The first operand is the file to change; a second would be the patch itself and
                // is only read.
                c.file(within(folder, operands[0]));
            }
        }
    } else if (name == "git") {
        gitWrites(args, c);
    } else if (name == "curl") {
        curlWrites(args, c);
    } else if (name == "wget") {
        wgetWrites(args, c);
    } else if (name == "openssl") {
        // Looks at the flags in any position, whichever sub-command is used. The bound keeps one
        // word in reserve so that args[k + 1] exists.
        for (std::size_t k = 0; k + 1 < args.size(); ++k) {
            if (isOneOf(args[k], {"-out", "-keyout", "-certout", "-writerand", "-signature"})) {
                c.file(args[k + 1]);
            } else if (isOneOf(args[k], {"-outdir"})) {
                c.anyBelow(args[k + 1]);
            }
        }
    } else if (name == "ssh-keygen") {
        // With one of these flags ssh-keygen works from existing key material, so the -f file is
        // not reported as written.
        const bool reads = std::any_of(args.begin(), args.end(), [](const std::string &a) {
            return isOneOf(a, {"-l", "-y", "-F", "-B", "-e", "-i", "-lf", "-yf"});
        });
        for (std::size_t k = 0; k + 1 < args.size(); ++k) {
            if (args[k] == "-f" && !reads) {
                // Making a key writes a pair, the private file under the given name and the public
                // one with ".pub" behind it.
                c.file(args[k + 1]);
                c.file(args[k + 1] + ".pub");
            }
        }
    } else if (name == "xxd") {
        Words operands;
        for (std::size_t k = 0; k < args.size(); ++k) {
            if (isOneOf(args[k], {"-c", "-g", "-l", "-s", "-o", "-n", "-cols", "-len", "-seek"}) &&
                k + 1 < args.size()) {
                // Steps over the option's value, so that in "xxd -l 16 in out" the operands are in
                // and out.
                ++k;
            } else if (!args[k].starts_with("-")) {
                operands.push_back(args[k]);
            }
        }
        // The second operand is the output; with one operand the dump goes to standard output.
        if (operands.size() >= 2) {
            c.file(operands[1]);
        }
    } else if (name == "iconv") {
        for (std::size_t k = 0; k < args.size(); ++k) {
            if ((args[k] == "-o" || args[k] == "--output") && k + 1 < args.size()) {
                c.file(args[k + 1]);
            } else if (args[k].starts_with("--output=")) {
                c.file(args[k].substr(9));
            }
        }
    } else if (name == "script") {
        Words operands;
        bool logs = false;
        for (std::size_t k = 0; k < args.size(); ++k) {
            const std::string &a = args[k];
            if (isOneOf(a, {"-O", "--log-out", "-I", "--log-in", "-B", "--log-io", "-T",
                            "--log-timing", "-t", "--timing"}) &&
                k + 1 < args.size()) {
                // Each of these options names a file that the session is recorded to, and having
                // one turns off the default name below.
                c.file(args[++k]);
                logs = true;
            } else if (isOneOf(a, {"-c", "--command", "-E", "--echo", "-m", "--logging-format"}) &&
                       k + 1 < args.size()) {
                ++k;
            } else if (!a.starts_with("-")) {
                operands.push_back(a);
            }
        }
        // An operand names the recording. Without an operand and without a log option, script
        // falls back to "typescript".
        if (!operands.empty()) {
            c.file(operands[0]);
        } else if (!logs) {
            c.file("typescript");
        }
    } else if (name == "rsync" || name == "scp") {
        const auto operands = operandsOf(readArguments(args, {}));
        if (operands.size() >= 2) {
            const std::string &dest = operands.back();
            const std::size_t colon = dest.find(':');
            // A colon before the first slash separates a host from its path, so "host:dir" is
            // remote, while "./a:b" is a local name that happens to contain one.
            const bool remote = colon != std::string::npos &&
                                (dest.find('/') == std::string::npos || colon < dest.find('/'));
            if (!remote) {
                // The destination may be a file or a folder that receives many, so anything from
                // that name down counts.
                c.anyBelow(dest);
            }
        }
    } else if (isOneOf(name, {"rename", "prename", "perl-rename", "file-rename"})) {
        const auto operands = operandsOf(readArguments(args, {}));
        // Operand 0 is the expression that changes the names; the files start behind it.
        for (std::size_t k = 1; k < operands.size(); ++k) {
            c.file(operands[k]);
            const std::size_t slash = operands[k].rfind('/');
            c.anyBelow(slash == std::string::npos ? "."
                                                  : operands[k].substr(0, slash)); // new names
        }
    } else if (name == "tree") {
        for (std::size_t k = 0; k < args.size(); ++k) {
            const std::string &a = args[k];
            if (a.starts_with("-") && !a.starts_with("--") && a.find('o') != std::string::npos &&
                k + 1 < args.size()) {
                // The listing goes to the word after -o, also when the letter is part of a bundle.
                c.file(args[k + 1]);
            }
            // "-R" with "-H": a listing written into every folder below.
            if (a.starts_with("-") && !a.starts_with("--") && a.find('R') != std::string::npos) {
                Words folders;
                // A word directly behind one of these options is its value and not a folder to
                // list.
                for (std::size_t m = 0; m < args.size(); ++m) {
                    if (!args[m].starts_with("-") &&
                        (m == 0 || !isOneOf(args[m - 1], {"-H", "-o", "-L", "-P", "-I", "-T"}))) {
                        folders.push_back(args[m]);
                    }
                }
                if (folders.empty()) {
                    folders.emplace_back(".");
                }
                for (const auto &f : folders) {
                    c.tree(f);
                }
            }
        }
    } else if (name == "file") {
        if (std::any_of(args.begin(), args.end(), [](const std::string &a) {
                return a == "-C" || a == "--compile" ||
                       (a.starts_with("-") && !a.starts_with("--") && a.find('C') != a.npos);
            })) {
            c.file("magic.mgc");
        }
    } else if (name == "find") {
        Words starts;
        std::size_t k = 0;
        // The starting points are the words before the first option or operator of the expression;
        // k is left on that word for the loops below.
        while (k < args.size() && !args[k].starts_with("-") && args[k] != "(" && args[k] != "!") {
            starts.push_back(args[k++]);
        }
        // With no starting point find begins in the current folder.
        if (starts.empty()) {
            starts.emplace_back(".");
        }
        // One "-name" test with nothing that widens or negates it: the files found are those
        // it matches, at any depth and hidden ones too.
        std::optional<std::string> named;
        bool widened = false;
        for (std::size_t m = k; m < args.size(); ++m) {
            // Alternatives and negations let files through that the name test alone would not, so
            // the name can no longer stand for all that is found.
            if (isOneOf(args[m], {"-o", "-or", "!", "-not", ","})) {
                widened = true;
            } else if (isOneOf(args[m], {"-name", "-iname"}) && m + 1 < args.size()) {
                // A second name test counts as widening too, since `named` holds only the latest
                // one.
                widened = widened || named.has_value();
                named = args[++m];
            } else if (isOneOf(args[m], {"-exec", "-execdir", "-ok", "-okdir"})) {
                // The words of an inner command are passed over, so that a "-name" or "!" among
                // them is not read as part of find's own expression.
                while (m < args.size() && args[m] != ";" && args[m] != "+") {
                    ++m;
                }
            }
        }
        // What it finds: with its one "-name", the names that match it below the starting
        // points, in folders whose names the line does not show (names only a glob's wildcards
        // take in, one or two deep), hidden ones too; otherwise the starting points whole.
        Words matches;
        for (const auto &s : starts) {
            for (const char *folders : {"/", "/\x02/", "/\x02/\x02/"}) {
                matches.push_back(literal(s) + folders + named.value_or(""));
            }
        }
        const bool filtered = named && !widened;
        // Reports the files find selects, with the reach the action has on each. Without a single
        // plain name test the starting points are reported whole, whatever reach was asked for.
        const auto found = [&](Reach reach) {
            if (!filtered) {
                for (const auto &s : starts) {
                    c.tree(s);
                }
                return;
            }
            // Marks the entries of this loop as coming from a search, and is cleared straight
            // after so that names given on the line itself do not carry the mark.
            c.found = true;
            for (const auto &m : matches) {
                c.add(m, reach);
            }
            c.found = false;
        };
        for (; k < args.size(); ++k) {
            if (args[k] == "-delete") {
                // The files selected are removed, each under its own name.
                found(Reach::name);
            } else if (isOneOf(args[k], {"-fprint", "-fprint0", "-fls", "-fprintf"}) &&
                       k + 1 < args.size()) {
                // These actions write a list to a file named on the line, which does not depend on
                // what is found.
                c.file(args[++k]);
            } else if (isOneOf(args[k], {"-exec", "-execdir", "-ok", "-okdir"})) {
                // The command it runs on each file found writes what it names of them.
                Words run;
                // Starts behind the -exec word and stops on the ";" or "+", which the outer loop
                // then passes. A "{}" standing as a word of its own becomes the marker for an
                // unknown name.
                for (++k; k < args.size() && args[k] != ";" && args[k] != "+"; ++k) {
                    run.push_back(args[k] == "{}" ? std::string(anyName) : args[k]);
                }
                // Runs the same analysis on the inner command with a collector of its own, so its
                // names can be sorted here. The inner command is a shorter part of this one, so
                // nested finds come to an end.
                const WrittenFiles inner = filesWrittenBy(run);
                for (const auto &n : inner.names) {
                    // Three cases: a name without the marker is fixed by the line and passed on;
                    // an unknown name inside a known folder makes that folder whole; an unknown
                    // name alone is the found file itself. In "cp {} /tmp/out", /tmp/out is the
                    // first case and the copy placed inside it the second; "rm {}" is the third.
                    if (n.name.find(anyName) == std::string::npos) {
                        c.add(n.name, n.reach);
                    } else if (const auto folder = folderOfUnknown(n.name)) {
                        c.tree(*folder);
                    } else {
                        found(n.reach);
                    }
                }
            }
        }
    } else {
        for (const auto &program : inPlacePrograms) {
            if (program.name == name) {
                inPlaceWrites(program, args, c);
            }
        }
        // Only the sub-command "format" is treated as writing, so ruff has no row in the table.
        // The arguments are passed with that word still in front, and inPlaceWrites removes it.
        if (name == "ruff" && !args.empty() && args[0] == "format") {
            inPlaceWrites({"ruff", "", "--check --diff"}, args, c);
        }
    }
}

} // namespace

// The list form: names are gathered in the order they are reported, with repeats kept, and
// converted when taken.
WrittenFiles filesWrittenBy(std::span<const std::string> words) {
    Collector c;
    collectWrites(words, c);
    return c.take();
}

// The streaming form of filesWrittenBy: the same walk in the same order, but each name reaches the
// sink during the call and no list is built.
void eachFileWrittenBy(std::span<const std::string> words, const WrittenNameSink &sink) {
    Collector c(&sink);
    collectWrites(words, c);
}

WrittenFiles filesWrittenWithUnknownOperands(std::span<const std::string> words) {
    Words withAny;
    // Leaves room for the marker that the called function appends, so that moving the words in and
    // adding one need no second allocation.
    withAny.reserve(words.size() + 1);
    withAny.assign(words.begin(), words.end());
    WrittenFiles written;
    eachFileWrittenWithUnknownOperands(std::move(withAny),
                                       [&](const WrittenName &n) { written.names.push_back(n); });
    return written;
}

// Treats the command as if one more operand of unknown name stood at its end. The words are taken
// by value because the marker is added to them.
void eachFileWrittenWithUnknownOperands(std::vector<std::string> words,
                                        const WrittenNameSink &sink) {
    words.emplace_back(anyName);
    eachFileWrittenBy(words, [&](const WrittenName &n) {
        // A file it names among those unknown is some file of the folder it lies in.
        if (n.name.find(anyName) != std::string::npos) {
            // Since the real name is not known, the folder around it is reported whole. For "rm"
            // with the marker alone there is no folder to read off, so the current one is used.
            sink({folderOfUnknown(n.name).value_or("."), Reach::wholeFolder, false});
        } else {
            sink(n);
        }
    });
}

} // namespace tarnwick::ActionClassifier
