/*
 * Resolves the configuration folder; an unset variable arrives as an empty string and so falls
 * back like a relative value.
 */
#include "Overbrow/Foundation/XDGFolders.h"

#include <QDir>

namespace overbrow::XDGFolders {

QString configHome(const QString &value, const QString &home) {
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return home + QStringLiteral("/.config");
}

QString configHome() {
    return configHome(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
}

} // namespace overbrow::XDGFolders
