#pragma once

// Moving a file to a name that must not exist yet, in one step, so that nothing already there
// (a file set aside earlier, another run's key) is ever replaced.

#include <filesystem>

namespace overbrow::FileMoves {

// Moves `from` to `to` unless `to` exists: 0, or the error number (EEXIST when `to` exists,
// ENOENT when `from` does not). A file system without the no-replace rename (some network and
// FUSE homes answer EINVAL or ENOSYS) gets the file linked under the new name, which never
// replaces either, and its old name removed; when the old name cannot be removed the new one
// goes again, so the file is either moved or left where it was.
int moveWithoutReplacing(const std::filesystem::path &from, const std::filesystem::path &to);

// The system's no-replace rename: 0, or -1 with errno set. Tests put a stand-in here for a file
// system that lacks it.
using NoReplaceRename = int (*)(const char *from, const char *to);
NoReplaceRename &noReplaceRename();

} // namespace overbrow::FileMoves
