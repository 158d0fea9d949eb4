#include "Overbrow/Shell/ApplicationNames.h"

#include "Overbrow/Design/ApplicationIcon.h"
#include "Overbrow/Platform/ApplicationPackage.h"

#include <QGuiApplication>

namespace overbrow::ApplicationNames {

void applyNames() {
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QGuiApplication::setOrganizationName(QStringLiteral("TarnwickVantrel"));
}

void apply() {
    applyNames();
    QGuiApplication::setDesktopFileName(QLatin1String(ApplicationPackage::desktopId));
    QGuiApplication::setWindowIcon(ApplicationIcon::icon());
}

} // namespace overbrow::ApplicationNames
