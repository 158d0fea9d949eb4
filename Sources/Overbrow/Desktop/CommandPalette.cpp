/*
 * Narrows a list of destinations to those whose title holds the typed text; white space inside the
 * query still counts, so "a b" does not match "ab".
 */
#include "Overbrow/Desktop/CommandPalette.h"

#include "Overbrow/Foundation/Text.h"

namespace overbrow {

std::vector<MainDestination>
CommandPalette::filter(const QString &query, const std::vector<MainDestination> &destinations) {
    const QString needle = Text::trimmed(query);
    if (needle.isEmpty())
        return destinations;
    std::vector<MainDestination> kept;
    for (const MainDestination &d : destinations)
        if (d.title.contains(needle, Qt::CaseInsensitive))
            kept.push_back(d);
    return kept;
}

} // namespace overbrow
