#pragma once

// The files that one command writes or removes, read from its words as the program's own
// option parser reads them: cp, mv, tee, dd, sed -i and sed's "w" commands, sort -o, uniq's
// output, split and csplit, the archivers and compressors (tar, unzip, zip, 7z, cpio, ar,
// gzip ...), patch, git's --output and the files git checkout, restore, clean, mv, rm and the
// like write, curl and wget's downloads, openssl's -out, awk's in-place edits and output
// redirections, editors and formatters given files, and more. The classifier and the policy
// both read this one list, so a program that writes a protected file gets the verdict of
// editing it.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::ActionClassifier {

// How far a written name reaches.
enum class Reach : unsigned char {
    name,        // the file it names; it may hold a pattern ("*.env", see NamePatterns.h)
    wholeFolder, // a folder written or removed whole ("rm -r build"), whatever lies in it
    anyBelow,    // a folder in which the command writes names the line does not show: an
                 // archive extracted there, a patch applied, a copy of another folder
};

struct WrittenName {
    std::string name; // as written, relative to where the command runs
    Reach reach = Reach::name;
    // A pattern the program matches itself (find's "-name"), whose wildcards also match
    // names that begin with ".".
    bool hiddenToo = false;
    bool operator==(const WrittenName &) const = default;
};

struct WrittenFiles {
    std::vector<WrittenName> names;
    bool empty() const { return names.empty(); }
};

// `words` are the command's words after quote removal, the command word (a name or a path)
// first, without the wrappers that run it and the assignments before it.
WrittenFiles filesWrittenBy(std::span<const std::string> words);
// The same names, each handed to `sink` as it is read instead of kept in a list: a command of
// a million operands names a million files, most of them again and again.
using WrittenNameSink = std::function<void(const WrittenName &)>;
void eachFileWrittenBy(std::span<const std::string> words, const WrittenNameSink &sink);

// An operand that stands for names the line does not show, such as those xargs reads from its
// input: wherever a program would write a file that it names, it may write any name in the
// folder that name would lie in.
inline constexpr std::string_view anyName = "\x01"
                                            "any-name\x01";
WrittenFiles filesWrittenWithUnknownOperands(std::span<const std::string> words);
void eachFileWrittenWithUnknownOperands(std::vector<std::string> words,
                                        const WrittenNameSink &sink);

// The name as the policy compares it: "$PWD/x", "${PWD}/x", "~+/x" and "$(pwd)/x" name "./x",
// and "$HOME/x" and "${HOME}/x" name "~/x".
std::string plainName(std::string_view name);

} // namespace tarnwick::ActionClassifier
