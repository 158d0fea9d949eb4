#pragma once

// A command line as bash and its programs read it, for rules written in one spelling of a
// command: every simple command the line runs, at every depth (substitutions, here-document
// bodies, the scripts handed to eval, `bash -c`, `xargs`, `find -exec` and the like), with its
// words after quote removal, without the wrappers that only run it (env, command, nohup,
// timeout, ...), its leading assignments and git's own options, and with its options in each
// of the spellings its parser takes as the same.

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::ActionClassifier {

struct CommandReading {
    // The spellings of the commands of the line, each a text of words joined by single
    // blanks: for each command, its words as bash reads them, the command without wrappers
    // and assignments, and, for commands whose options are known, the options by their long
    // names and as one bundle of short letters (in the order written and in sorted order). A
    // forced push by "+ref" or "--mirror" is also spelt with "--force". Sorted, without
    // repeats, and bounded by a fixed multiple of the line's length.
    std::vector<std::string> spellings;
    // The files the line writes or removes: the targets of its output redirections, and the
    // files that cp, mv, install, ln, tee, dd, sed -i, perl -i, truncate, touch, rm, shred,
    // curl -o and wget -O write or remove, as written.
    std::vector<std::string> written;
};

CommandReading readCommandLine(std::string_view line);

} // namespace tarnwick::ActionClassifier
