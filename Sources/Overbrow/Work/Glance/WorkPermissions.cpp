/*
 * Passes each request about the system settings on to SystemSettings and hands its answer back
 * unchanged; no state is kept here.
 */
#include "Overbrow/Work/Glance/WorkPermissions.h"

#include "Overbrow/Platform/SystemSettings.h"

namespace overbrow {

bool WorkPermissions::canOpenSystemSettings() {
    return SystemSettings::canOpenPanes();
}

bool WorkPermissions::openSystemSettings(const QString &anchor) {
    return SystemSettings::openPrivacyPane(anchor);
}

bool WorkPermissions::openNotificationSettings() {
    return SystemSettings::openNotificationSettings();
}

} // namespace overbrow
