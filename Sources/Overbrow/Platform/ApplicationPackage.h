#pragma once

#include <QString>

#include <string>

namespace overbrow::ApplicationPackage {

// Whether this program runs as an installed application rather than straight from a build
// folder: an AppImage, or an executable under /usr, /opt or the user's ~/.local. Features that
// reach into other programs' settings only act for an installed application.
bool runsInstalled();
// The folder of the running program's executable, found without the application object;
// empty when the system cannot tell.
std::string executableFolder();
// The rule, for an executable path, the home folder and the AppImage variable.
bool isInstalledLocation(const QString &executable, const QString &home, bool appImage);

// Starts an application hidden, without bringing it to the front, from its bundle path or its
// bundle identifier. This system keeps no registry of application bundles and cannot start
// one hidden, so it reports false (unavailable) and starts nothing.
bool openHidden(const QString &bundlePath, const QString &bundleIdentifier);

} // namespace overbrow::ApplicationPackage
