#include "TarnwickProtocol/Hooks/PathText.h"

#include <vector>

namespace tarnwick::path {

CollapsedPath collapse(std::string_view path) {
    const bool absolute = path.starts_with("/");
    std::vector<std::string_view> kept;
    std::size_t climbs = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view piece = path.substr(start, end - start);
        if (piece.empty() || piece == ".") {
            // nothing
        } else if (piece == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            } else if (!absolute) {
                ++climbs;
            }
        } else {
            kept.push_back(piece);
        }
        start = end + 1;
    }
    CollapsedPath result;
    result.climbsAbove = climbs > 0;
    if (absolute) {
        result.text.push_back('/');
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i) {
            result.text += '/';
        }
        result.text += kept[i];
    }
    return result;
}

namespace {

char lowerASCII(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
}

// The end of a bracket expression that opens at `open`, or npos when the "[" stands for
// itself; a "]" right after "[" or "[!" belongs to the set.
std::size_t bracketEnd(std::string_view pattern, std::size_t open) {
    std::size_t i = open + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) {
        ++i;
    }
    if (i < pattern.size() && pattern[i] == ']') {
        ++i;
    }
    return pattern.find(']', i);
}

bool bracketHolds(std::string_view set, char c) {
    bool negated = false;
    if (!set.empty() && (set[0] == '!' || set[0] == '^')) {
        negated = true;
        set.remove_prefix(1);
    }
    bool holds = false;
    for (std::size_t i = 0; i < set.size(); ++i) {
        const char first = lowerASCII(set[i]);
        if (i + 2 < set.size() && set[i + 1] == '-') {
            holds = holds || (c >= first && c <= lowerASCII(set[i + 2]));
            i += 2;
        } else {
            holds = holds || c == first;
        }
    }
    return holds != negated;
}

// Whether the glob `pattern` may name ".git" (in any letter case). As in bash, "*" and "?"
// never match the leading dot; a bracket expression that holds one is taken to match it.
// The walk keeps the set of positions reached in ".git", so its cost is linear in the
// pattern.
bool globMayNameGitFolder(std::string_view pattern) {
    constexpr std::string_view name = ".git";
    unsigned reached = 1; // bit p: the first p characters of the name are matched
    for (std::size_t i = 0; i < pattern.size() && reached != 0; ++i) {
        const char c = pattern[i];
        unsigned next = 0;
        if (c == '*') {
            next = reached;
            for (std::size_t p = 1; p < name.size(); ++p) {
                if (next & (1u << p)) {
                    next |= 1u << (p + 1);
                }
            }
            reached = next;
            continue;
        }
        std::string_view set;
        char literal = c;
        if (c == '[') {
            const std::size_t close = bracketEnd(pattern, i);
            if (close != std::string_view::npos) {
                set = pattern.substr(i + 1, close - i - 1);
                i = close;
            }
        } else if (c == '\\' && i + 1 < pattern.size()) {
            literal = pattern[++i];
        }
        const bool bracket = !set.empty();
        for (std::size_t p = 0; p < name.size(); ++p) {
            if (!(reached & (1u << p))) {
                continue;
            }
            const bool matches = bracket    ? bracketHolds(set, name[p])
                                 : c == '?' ? p > 0
                                            : lowerASCII(literal) == name[p];
            if (matches) {
                next |= 1u << (p + 1);
            }
        }
        reached = next;
    }
    return (reached & (1u << name.size())) != 0;
}

} // namespace

bool isInsideGitFolder(std::string_view path) {
    const std::string collapsed = collapse(path).text;
    std::size_t start = 0;
    while (start <= collapsed.size()) {
        std::size_t end = collapsed.find('/', start);
        if (end == std::string::npos) {
            end = collapsed.size();
        }
        const std::string_view piece = std::string_view(collapsed).substr(start, end - start);
        if (piece.size() == 4 && piece[0] == '.' && (piece[1] | 0x20) == 'g' &&
            (piece[2] | 0x20) == 'i' && (piece[3] | 0x20) == 't') {
            return true;
        }
        // The shell expands an unquoted pattern (".gi?", ".g*") to the names it matches.
        if (piece.find_first_of("*?[") != std::string_view::npos && globMayNameGitFolder(piece)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool isGitConfigurationFile(std::string_view path) {
    std::string lower = collapse(path).text;
    for (char &c : lower) {
        c = lowerASCII(c);
    }
    const std::string_view text = lower;
    return text == ".gitconfig" || text.ends_with("/.gitconfig") || text == ".config/git/config" ||
           text.ends_with("/.config/git/config") || text == "/etc/gitconfig";
}

} // namespace tarnwick::path
