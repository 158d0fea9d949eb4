#pragma once

#include <QString>

namespace overbrow::ShellTrace {

// One line on standard error about the start-up and the shutdown, only when OVERBROW_DEBUG is
// set; it never carries anything that came from outside.
void note(const char *line);

} // namespace overbrow::ShellTrace
