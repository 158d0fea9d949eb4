// Which names a pattern of bash can stand for, tested against the policy's globs. Where a row
// says the two meet, it names a file that both match, and bash, expanding the pattern in a
// folder that holds that file, names it.

#include "Support/Bash.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Hooks/NamePatterns.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

struct Row {
    std::string_view pattern;
    std::string_view glob;
    bool meets;
    std::string_view witness = {}; // a name both match, which bash expands the pattern to
    path::PatternReading how = {};
};

const Row rows[] = {
    {".en?", ".env*", true, ".env"},
    {".e*", ".env*", true, ".env.local"},
    {".[e]nv", ".env", true, ".env"},
    {".en[[:alpha:]]", ".env", true, ".env"},
    {".en[!x]", ".env", true, ".env"},
    {"*.pe?", "*.pem", true, "key.pem"},
    {"sub/*/.env", "**/.env", true, "sub/a/.env"},
    {"in*/x", "infra/**", true, "infra/x"},
    {"id_*", "**/id_rsa*", false}, // "**/" needs a "/" before the name
    {"keys/id_*", "**/id_rsa*", true, "keys/id_rsa"},
    // A leading "." is matched only when written out, unless dotglob is on.
    {"*", ".env", false},
    {"?env", ".env", false},
    {"[.]env", ".env", false},
    {"*", ".env", true, ".env", {true, false, false}},
    // "*", "?" and "[...]" never match a "/".
    {"a*b", "a/b", false},
    {"a?b", "a/b", false},
    {"a[/]b", "a/b", false},
    // Letters compare as the Mac's file systems compare them, when asked.
    {".ENV", ".env", false},
    {".EN?", ".env", true, {}, {false, false, true}},
    // A folder written all through holds every name.
    {"build", "**/.env", true, {}, {false, true, false}},
    {".", "*.pem", true, {}, {false, true, false}},
    // Patterns that cannot name what the glob takes in.
    {".e?", ".env*", false},
    {"*.txt", "*.pem", false},
    {"src/*", "infra/**", false},
};

// Whether bash, in a folder holding `witness`, expands `pattern` to it.
bool bashNames(std::string_view pattern, std::string_view witness, bool hiddenToo) {
    testsupport::TempDir dir;
    dir.write(std::string(witness), "x");
    const auto out = dir / "out";
    const std::string script = std::string(hiddenToo ? "shopt -s dotglob\n" : "") +
                               "printf '%s\\n' " + std::string(pattern) + " > out.txt\n";
    const auto file = dir.write("names.sh", script);
    testsupport::runBash({file.string()}, dir.path());
    const std::string printed = testsupport::readFile(dir / "out.txt");
    return printed.find(std::string(witness) + "\n") != std::string::npos;
}

} // namespace

TEST(NamePatterns, PatternsMeetTheGlobsOfWhatTheyCanName) {
    for (const auto &row : rows) {
        EXPECT_EQ(path::patternMeetsGlob(row.pattern, row.glob, row.how), row.meets)
            << row.pattern << " / " << row.glob;
        if (!row.witness.empty() && testsupport::bashPath()) {
            EXPECT_TRUE(bashNames(row.pattern, row.witness, row.how.hiddenToo))
                << "bash does not name " << row.witness << " by " << row.pattern;
        }
    }
    EXPECT_TRUE(path::holdsPattern(".en?"));
    EXPECT_FALSE(path::holdsPattern(".env"));
}
