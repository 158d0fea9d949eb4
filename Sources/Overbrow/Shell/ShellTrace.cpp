/*
 * Writes flushed trace lines to standard error; the environment variable is read once, at the
 * first call.
 */
#include "Overbrow/Shell/ShellTrace.h"

#include <QtGlobal>

#include <cstdio>

namespace overbrow::ShellTrace {

void note(const char *line) {
    static const bool on = qEnvironmentVariableIsSet("OVERBROW_DEBUG");
    if (!on)
        return;
    std::fprintf(stderr, "overbrow: %s\n", line);
    std::fflush(stderr);
}

} // namespace overbrow::ShellTrace
