#pragma once

#include <QString>

namespace overbrow::ApplicationPackage {

// The installed desktop entry's name without ".desktop", which is also the application's
// icon name and its desktop file name.
inline constexpr const char *desktopId = "app.vantrel.notch";

// Whether this program runs as an installed application rather than straight from a build
// folder: an AppImage, or an executable with the installed desktop entry in the data folder
// of its prefix (share/applications beside its bin folder), wherever that prefix is. Features
// that reach into other programs' settings, or that start this program later, only act for an
// installed application.
bool runsInstalled();
// The rule, for an executable path and whether the AppImage variable is set.
bool isInstalledLocation(const QString &executable, bool appImage);

// Starts an application hidden, without bringing it to the front, from its bundle path or its
// bundle identifier. This system keeps no registry of application bundles and cannot start
// one hidden, so it reports false (unavailable) and starts nothing.
bool openHidden(const QString &bundlePath, const QString &bundleIdentifier);

} // namespace overbrow::ApplicationPackage
