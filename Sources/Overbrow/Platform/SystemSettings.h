#pragma once

#include <QString>

#include <optional>

namespace overbrow {

// The system's own settings app and the privacy permissions it manages. This desktop has no
// settings app that another app can open at a given pane, and no per-app screen-recording or
// accessibility permission to read, so each facility reports itself unavailable.
namespace SystemSettings {

// Whether the settings panes below can be opened at all.
bool canOpenPanes();
// Opens the privacy pane named by its anchor ("Privacy_Microphone"); false when it did not.
bool openPrivacyPane(const QString &anchor);
// Opens the notification settings; false when they did not open.
bool openNotificationSettings();

// Whether this app may record the screen, read without asking; none when the desktop has no
// such permission to read.
std::optional<bool> screenCaptureAllowed();
// Whether this app may control other apps, read without asking; none when unavailable.
std::optional<bool> accessibilityTrusted();

} // namespace SystemSettings

} // namespace overbrow
