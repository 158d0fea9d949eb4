#pragma once

// The one rule for the XDG base folders: only an absolute value counts. A relative one would
// be read from whatever folder the app was started in, so files meant for the user's
// configuration could land beside a checkout; the XDG rules say to ignore it.

#include <QString>

namespace overbrow::XDGFolders {

// The configuration folder for a value of XDG_CONFIG_HOME as the caller read it (trimmed or
// not, as its rule says): that value when it is an absolute path, else `home` + "/.config".
QString configHome(const QString &value, const QString &home);

// The same from this process's environment and home folder.
QString configHome();

} // namespace overbrow::XDGFolders
