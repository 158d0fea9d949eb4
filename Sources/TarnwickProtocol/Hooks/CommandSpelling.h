#pragma once

// A command line as bash and its programs read it, for rules written in one spelling of a
// command: every simple command the line runs, at every depth (substitutions, here-document
// bodies, the scripts handed to eval, `bash -c`, a shell that reads what an echo prints, the
// code of `python -c`, `perl -e`, `awk` and `sed`, git aliases defined on the line, `xargs`,
// `find -exec` and the like), with its words after quote and brace removal (and once more with
// the values the line gives its variables), without the wrappers that only run it (env,
// command, nohup, timeout, ...), its leading assignments and git's own options, and with its
// options in each of the spellings its parser takes as the same.

#include "TarnwickProtocol/Hooks/NamePatterns.h"

#include <cstddef>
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

// The words of a command whose program may run any run of its words as a command (a program
// this reader does not know, such as `strace -f` or `unshare`, or the strings an
// interpreter's code lists): a rule meets it when it meets the text from one of its words on.
struct WordsSpelling {
    std::string text;                    // the words joined by single blanks
    std::vector<std::size_t> wordStarts; // where each word begins in `text`
    bool operator==(const WordsSpelling &) const = default;
};

struct CommandReading {
    // The spellings of the commands of the line, each a text of words joined by single
    // blanks: for each command, its words as bash reads them, the command without wrappers
    // and assignments, and, for commands whose options are known, the options by their long
    // names and as one bundle of short letters (in the order written and in sorted order). A
    // forced push by "+ref" or "--mirror" is also spelt with "--force"; a command that
    // `xargs` or `parallel` hands its input to is also spelt with "{}" for that input, and
    // `find ... -delete` also as "rm -rf" of the folders it starts from. Sorted, without
    // repeats.
    std::vector<std::string> spellings;
    std::vector<WordsSpelling> wordsSpellings;
    // The files the line writes or removes, as written, each once: the targets of its output
    // redirections (brace expansion done), and the files that the programs it runs write or
    // remove (WrittenFiles.h).
    std::vector<std::string> written;
    // Those of them that stand for every file they can name: names holding a pattern ("> .en?",
    // "rm *"), folders written all through ("tar -x", "rm -r dir") and names that only the
    // input shows ("xargs rm").
    std::vector<WrittenPattern> writtenPatterns;
    // The line could not be read to its end: substitutions, shells or aliases nested deeper
    // than are followed, braces that expand to more words than are made, or more spellings
    // than a fixed multiple of the line's length. A rule that blocks or asks then takes the
    // line as meeting it.
    bool cutShort = false;
    // The line runs a command that only the running shell knows: a command word, or shell code
    // handed to a shell, eval or source, built from a value the line does not show ("$cmd",
    // `eval "$x"`, `curl ... | sh`). It may run any command and write any file.
    bool runsUnknownCommand = false;
};

// In the spellings and the written names, `shell::unknownText` stands for text that only the
// running shell knows (ShellValues.h): a word whose value the line does not show.

CommandReading readCommandLine(std::string_view line);

// The shell reads a run of blanks as one separator and ignores blanks at either end, so a
// command glob sees every run of spaces and tabs as one space, and none at the ends.
std::string blanksAsOneSpace(std::string_view text);

} // namespace tarnwick::ActionClassifier
