/*
 * Answers each question about system settings and permissions with a fixed "unavailable": false
 * for opening panes, none for permissions, which callers must not read as denied.
 */
#include "Overbrow/Platform/SystemSettings.h"

namespace overbrow {

bool SystemSettings::canOpenPanes() {
    return false;
}

bool SystemSettings::openPrivacyPane(const QString &) {
    return false;
}

bool SystemSettings::openNotificationSettings() {
    return false;
}

std::optional<bool> SystemSettings::screenCaptureAllowed() {
    return std::nullopt;
}

std::optional<bool> SystemSettings::accessibilityTrusted() {
    return std::nullopt;
}

} // namespace overbrow
