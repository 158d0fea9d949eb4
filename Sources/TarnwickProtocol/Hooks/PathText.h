#pragma once

// Paths read on the text alone: nothing is resolved, followed or looked up.

#include <string>
#include <string_view>

namespace tarnwick::path {

struct CollapsedPath {
    std::string text;
    bool climbsAbove = false; // a relative path whose ".." segments leave its starting folder
};

// Removes "." and ".." segments and doubled slashes. A relative path keeps no leading ".."
// segments; `climbsAbove` says it had some.
CollapsedPath collapse(std::string_view path);

// Whether some segment of the collapsed path is ".git" (in any letter case, since the
// file systems of the Mac ignore it): a repository's own folder or its gitfile.
bool isInsideGitFolder(std::string_view path);

// Whether the path names a git configuration file that git reads in every repository: a
// ".gitconfig" file, "git/config" in a ".config" folder, or "/etc/gitconfig".
bool isGitConfigurationFile(std::string_view path);

} // namespace tarnwick::path
