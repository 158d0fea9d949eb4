#pragma once

// Fixed facts about the application as a packaged install names it. No component reads them.

#include <QString>

namespace overbrow::InstalledTarnwick {

inline const QString bundlePath = QStringLiteral("/Applications/Tarnwick.app");
inline const QString executablePath =
    QStringLiteral("/Applications/Tarnwick.app/Contents/MacOS/Tarnwick");
inline const QString version = QStringLiteral("0.2.4");
inline const QString build = QStringLiteral("2026113201");
inline const QString bundleID = QStringLiteral("app.tarnwick.notch");
inline const QString workspacesPage = QStringLiteral("WorkspacesBoardPage");
inline const QString replayPage = QStringLiteral("ReplayPage");
inline const QString notchTab = QStringLiteral("NotchTab");

} // namespace overbrow::InstalledTarnwick
