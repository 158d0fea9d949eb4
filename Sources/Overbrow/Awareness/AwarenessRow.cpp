#include "Overbrow/Awareness/AwarenessRow.h"

namespace overbrow {

MainRoute AwarenessDestination::route() const {
    switch (kind) {
    case Kind::decision:
        return MainRoute::decision(id);
    case Kind::lesson:
        return MainRoute::lesson(id);
    case Kind::investigation:
        return MainRoute::investigation(id);
    }
    return MainRoute::inbox();
}

} // namespace overbrow
