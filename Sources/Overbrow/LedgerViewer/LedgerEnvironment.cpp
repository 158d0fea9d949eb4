/*
 * Builds the two kinds of source: one asks the system at each call, the other returns the values
 * it captured.
 */
#include "Overbrow/LedgerViewer/LedgerEnvironment.h"

#include <QDir>

namespace overbrow {

LedgerEnvironment LedgerEnvironment::process() {
    return LedgerEnvironment{[] { return currentEnvironment(); }, [] { return QDir::homePath(); }};
}

LedgerEnvironment LedgerEnvironment::fixed(Environment variables, QString home) {
    return LedgerEnvironment{[variables] { return variables; }, [home] { return home; }};
}

} // namespace overbrow
