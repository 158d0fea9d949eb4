#pragma once

#include "Overbrow/Design/DesktopWords.h"

#include <QString>

namespace overbrow {

// The privacy panes of the system settings, named by their anchors.
namespace WorkPermissions {

inline const QString filesAndFolders = QStringLiteral("Privacy_FilesAndFolders");
inline const QString screenCapture = QStringLiteral("Privacy_ScreenCapture");
inline const QString accessibility = QStringLiteral("Privacy_Accessibility");
inline const QString microphone = QStringLiteral("Privacy_Microphone");

// Whether the panes can be opened on this desktop; the buttons that open them are disabled
// where they cannot, rather than failing when pressed.
bool canOpenSystemSettings();
// Opens the privacy pane; false when it did not open.
bool openSystemSettings(const QString &anchor);
bool openNotificationSettings();

inline const QString openFailure = DesktopWords::reword(u"System Settings could not be opened.");

} // namespace WorkPermissions

} // namespace overbrow
