#pragma once

// File names as bash expands the patterns in them ("*", "?", "[...]") when a command names
// files, read on the text alone: nothing is looked up, so a pattern stands for every name it
// could match. The test asks whether one of those names is also matched by a glob of the
// policy's kind, which is how a pattern a command writes through meets a protected path.

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::path {

struct PatternReading {
    // "*", "?" and "[...]" also match a "." that begins a name (bash's dotglob, which
    // GLOBIGNORE turns on as well); otherwise only a "." written out does.
    bool hiddenToo = false;
    // The names below it count too: a folder that a command writes or removes all through.
    bool wholeTree = false;
    // ASCII letters compare without regard to case, as the file systems of the Mac do.
    bool foldCase = false;
    bool operator==(const PatternReading &) const = default;
};

// Whether bash would read an unquoted word holding this text as a pattern.
bool holdsPattern(std::string_view name);

// Whether some name that the bash pattern stands for (with `how`) is matched by `glob`, read
// as the policy reads globs: "*" matches any run of characters, "/" included, "?" any one
// character, and every other character only itself.
bool patternMeetsGlob(std::string_view pattern, std::string_view glob,
                      const PatternReading &how = {});
// The same for several globs: whether it meets any of them.
bool patternMeetsAnyGlob(std::string_view pattern, std::span<const std::string_view> globs,
                         const PatternReading &how = {});

// Globs read once, for testing many patterns against them.
class GlobSet {
public:
    explicit GlobSet(std::span<const std::string_view> globs);
    explicit GlobSet(std::span<const std::string> globs);

private:
    friend class PatternMatcher;
    struct Compiled;
    std::shared_ptr<const Compiled> compiled_;
};

// A pattern read once, for testing it against many globs.
class PatternMatcher {
public:
    PatternMatcher(std::string_view pattern, const PatternReading &how = {});
    // Whether some name the pattern stands for is matched by one of the globs.
    bool meets(const GlobSet &globs) const;

private:
    struct Compiled;
    PatternReading how_;
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace tarnwick::path
