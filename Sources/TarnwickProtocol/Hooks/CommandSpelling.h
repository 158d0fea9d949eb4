#pragma once

// A command line as bash and its programs read it, for rules written in one spelling of a
// command: every simple command the line runs, at every depth (substitutions, here-document
// bodies, the scripts handed to eval, `bash -c`, `xargs`, `find -exec` and the like), with its
// words after quote removal, without the wrappers that only run it (env, command, nohup,
// timeout, ...), its leading assignments and git's own options, and with its options in each
// of the spellings its parser takes as the same.

#include "TarnwickProtocol/Hooks/NamePatterns.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::ActionClassifier {

// A name that stands for every file it can name: one that bash or the program expands as a
// pattern, or a folder with names in it that the line does not show (`how.wholeTree`).
struct WrittenPattern {
    std::string pattern;
    path::PatternReading how;
    // A folder written or removed whole ("rm -r build"): it and what a glob takes in whatever
    // lies below it ("infra/**"), since what does lie there the line does not show.
    bool wholeFolder = false;
    bool operator==(const WrittenPattern &) const = default;
};

struct CommandReading {
    // The spellings of the commands of the line, each a text of words joined by single
    // blanks: for each command, its words as bash reads them, the command without wrappers
    // and assignments, and, for commands whose options are known, the options by their long
    // names and as one bundle of short letters (in the order written and in sorted order). A
    // forced push by "+ref" or "--mirror" is also spelt with "--force". Sorted, without
    // repeats, and bounded by a fixed multiple of the line's length.
    std::vector<std::string> spellings;
    // The files the line writes or removes, as written: the targets of its output
    // redirections (brace expansion done), and the files that the programs it runs write or
    // remove (WrittenFiles.h).
    std::vector<std::string> written;
    // Those of them that stand for every file they can name: names holding a pattern ("> .en?",
    // "rm *"), folders written all through ("tar -x", "rm -r dir") and names that only the
    // input shows ("xargs rm").
    std::vector<WrittenPattern> writtenPatterns;
};

CommandReading readCommandLine(std::string_view line);

} // namespace tarnwick::ActionClassifier
