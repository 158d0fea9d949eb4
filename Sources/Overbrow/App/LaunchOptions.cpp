/*
 * Turns the argument list and one environment value into launch options; the deciding function
 * takes both as parameters and reads no process state itself.
 */
#include "Overbrow/App/LaunchOptions.h"

#include <QtGlobal>

namespace overbrow {

LaunchOptions LaunchOptions::from(const QStringList& arguments, const QByteArray& sampleVariable) {
    LaunchOptions options;
    options.sample = arguments.contains(QStringLiteral("--sample")) || sampleVariable == "1";
    return options;
}

LaunchOptions LaunchOptions::fromProcess(const QStringList& arguments) {
    return from(arguments, qgetenv("TARNWICK_SAMPLE"));
}

} // namespace overbrow
