/*
 * Gives Qt the application's names, desktop entry id and window icon in one go, through static
 * setters whose values hold for the whole process.
 */
#include "Overbrow/Shell/ApplicationNames.h"

#include "Overbrow/Design/ApplicationIcon.h"
#include "Overbrow/Platform/ApplicationPackage.h"

#include <QGuiApplication>

namespace overbrow::ApplicationNames {

void apply() {
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QGuiApplication::setOrganizationName(QStringLiteral("TarnwickVantrel"));
    QGuiApplication::setDesktopFileName(QLatin1String(ApplicationPackage::desktopId));
    QGuiApplication::setWindowIcon(ApplicationIcon::icon());
}

} // namespace overbrow::ApplicationNames
