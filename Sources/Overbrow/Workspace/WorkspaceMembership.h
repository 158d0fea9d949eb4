#pragma once

#include <QString>

#include <optional>

namespace overbrow::WorkspaceMembership {

// The one form in which folders are stored and compared: absolute, no "." or ".." parts, no
// repeated or trailing slash; nothing for anything else (a tilde, a relative path, the root
// alone). Touches no file: links are not resolved and letter case stays.
std::optional<QString> normalizeRepositoryPath(const QString &path);

} // namespace overbrow::WorkspaceMembership
