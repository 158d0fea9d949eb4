#pragma once

// The real bash as the judge of what a command line runs: tests run it on scripts of harmless
// `touch` commands, and the fuzz targets ask it which commands a line holds without running
// any of them.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The installed bash, or nullptr.
const char *bashPath();

// Runs bash (without start-up files) with `args` in `folder`, which is also its HOME, with
// standard output to `output` when given; returns the exit status, or -1 when bash could not
// run.
int runBash(std::vector<std::string> args, const std::filesystem::path &folder,
            const std::filesystem::path *output = nullptr);

// The commands bash reaches in a script, each as bash prints it (BASH_COMMAND: the words
// before expansion, line continuations dropped, here-document bodies included), in the order
// it reaches them. Nothing is run: a DEBUG trap stops every command before its words are
// expanded, so a substitution in it runs nothing either, and bash runs restricted (no output
// redirection, no command names with a slash, no PATH), with no network, under limits of
// time, memory and file size.
struct BashReading {
    bool available = false; // bash could be run
    bool finished = false;  // it read to the end of the script within its time
    std::vector<std::string> commands;
};
BashReading readWithBash(std::string_view script);

// Whether readWithBash may be given the script: short enough, and with no loop or so many
// pipes and background jobs that bash would start more processes than a test should.
bool bashMayRead(std::string_view script);

} // namespace testsupport
