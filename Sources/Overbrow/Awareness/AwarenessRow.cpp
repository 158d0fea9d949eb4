/*
 * Maps a destination's kind and ledger id to a main window route, with the inbox for a kind
 * outside the enumeration.
 */
#include "Overbrow/Awareness/AwarenessRow.h"

namespace overbrow {

MainRoute AwarenessDestination::route() const {
    switch (kind) {
    case Kind::decision:
        return MainRoute::decision(id.toStdString());
    case Kind::lesson:
        return MainRoute::lesson(id.toStdString());
    case Kind::investigation:
        return MainRoute::investigation(id.toStdString());
    }
    return MainRoute::inbox();
}

} // namespace overbrow
