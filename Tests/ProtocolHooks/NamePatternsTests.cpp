// Which names a pattern of bash can stand for, tested against the policy's globs. Where a row
// says the two meet, it names a file that both match, and bash, expanding the pattern in a
// folder that holds that file, names it.

#include "Support/Bash.h"
#include "Support/TempDir.h"
#include "TarnwickProtocol/Core/UnicodeText.h"
#include "TarnwickProtocol/Hooks/NamePatterns.h"
#include "TarnwickProtocol/Policy/PolicyEvaluation.h"

#include <gtest/gtest.h>

#include <random>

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

// A name without wildcards meets a glob when the glob matches it or, for a folder written all
// through, when some start of the glob matches the name and a "/" (what follows can be
// written below it). Globs of every length, many stars, letters of both cases and characters
// beyond ASCII, against the policy's own matcher.
TEST(NamePatterns, NamesMeetTheGlobsThatMatchThem) {
    const auto lowered = [](std::string text) {
        for (char &c : text) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    };
    const auto expected = [&](const std::string &name, const std::string &glob,
                              const path::PatternReading &how) {
        const std::string n = how.foldCase ? lowered(name) : name;
        const std::string g = how.foldCase ? lowered(glob) : glob;
        if (globMatch(g, n)) {
            return true;
        }
        if (!how.wholeTree) {
            return false;
        }
        for (std::size_t end = 0; end <= g.size(); ++end) {
            if (globMatch(g.substr(0, end), n + "/")) {
                return true;
            }
        }
        return false;
    };
    const std::string nameParts[] = {"a", "b", "A", "/", ".", "\xc3\xa9", "\xe4\xb8\xad"};
    const std::string globParts[] = {"a", "b", "B", "/", ".", "*", "**", "?", "\xc3\xa9"};
    std::mt19937 random(44);
    for (int round = 0; round < 3000; ++round) {
        std::string name;
        for (auto n = random() % 8; n > 0; --n) {
            name += nameParts[random() % std::size(nameParts)];
        }
        // Lengths on both sides of 63 characters, the most a glob is read by masks.
        std::string glob;
        const auto length = random() % 4 == 0 ? 58 + random() % 12 : random() % 8;
        while (text::scalarCount(glob) < length) {
            glob += globParts[random() % std::size(globParts)];
        }
        if (round % 5 == 0) {
            glob = std::string(60 + random() % 8, '*') + "a";
        }
        const path::PatternReading how{false, random() % 2 == 0, random() % 2 == 0};
        EXPECT_EQ(path::patternMeetsGlob(name, glob, how), expected(name, glob, how))
            << name << " / " << glob << " whole tree " << how.wholeTree << " fold " << how.foldCase;
    }
}

// Globs of up to 63 characters are read by masks, longer ones by automata. The same pattern
// and glob behind a long literal folder both must read ("zzz…/" names no more and no less on
// either side) are read the long way, so the two ways must agree on every pair.
TEST(NamePatterns, ShortGlobsAgreeWithTheLongWayOfReading) {
    const std::string patternParts[] = {
        "a",   "b",           "A",   ".",   "/",  "*",        "**",     "?", "[a-c]", "[!a]", "[.]",
        "[/]", "[[:alpha:]]", "[A]", "\\*", "\\", "\xc3\xa9", "@(a|b)", "[", "**/",   "/**/"};
    const std::string globParts[] = {"a", "b", "B", ".", "/", "?", "\xc3\xa9", "*", "**"};
    const std::string far = std::string(63, 'z') + "/";
    std::mt19937 random(4401);
    int met = 0;
    int missed = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string pattern;
        for (auto n = 1 + random() % 6; n > 0; --n) {
            pattern += patternParts[random() % std::size(patternParts)];
        }
        std::string glob;
        // Every fourth glob without stars, which a pattern meets only name by name.
        const std::size_t globPartCount = round % 4 == 0 ? 7 : std::size(globParts);
        for (auto n = random() % 7; n > 0; --n) {
            glob += globParts[random() % globPartCount];
        }
        const path::PatternReading how{random() % 3 == 0, random() % 4 == 0, random() % 2 == 0};
        const bool shortWay = path::patternMeetsGlob(pattern, glob, how);
        EXPECT_EQ(shortWay, path::patternMeetsGlob(far + pattern, far + glob, how))
            << pattern << " / " << glob << " hidden " << how.hiddenToo << " whole tree "
            << how.wholeTree << " fold " << how.foldCase;
        ++(shortWay ? met : missed);
    }
    // Both answers come up often enough for the comparison to mean something.
    EXPECT_GT(met, 400);
    EXPECT_GT(missed, 400);
}
