#pragma once

// The filter rule of the main window's command palette.

#include "Overbrow/Desktop/MainDestination.h"

#include <QString>

#include <vector>

namespace overbrow::CommandPalette {

// The destinations whose title holds the query (trimmed of white space and line ends at both
// ends), compared without regard to letter case but with accents; an empty query keeps them
// all. The given order is kept; only titles are searched.
std::vector<MainDestination> filter(const QString &query,
                                    const std::vector<MainDestination> &destinations);

} // namespace overbrow::CommandPalette
