#include "Overbrow/Shell/ApplicationNames.h"

#include <QGuiApplication>

namespace overbrow::ApplicationNames {

void apply() {
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarnwick"));
    QGuiApplication::setOrganizationName(QStringLiteral("TarnwickVantrel"));
}

} // namespace overbrow::ApplicationNames
