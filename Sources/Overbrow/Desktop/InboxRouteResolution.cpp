/*
 * Settles a route into one outcome for the Inbox using nothing but its three arguments. A held
 * request is answered from the held ids alone, so it never waits for the needs-you read; decisions
 * and lessons go on to look at that read.
 */
#include "Overbrow/Desktop/InboxRouteResolution.h"

#include <algorithm>

namespace overbrow {

namespace {

template <typename Record> bool holds(const QList<Record> &records, const QString &id) {
    return std::ranges::any_of(records, [&](const Record &r) { return r.id == id; });
}

} // namespace

InboxRouteResolution InboxRouteResolution::resolve(const MainRoute &route, const Read &read,
                                                   const QStringList &heldRequestIDs) {
    const QString id = QString::fromStdString(route.id);
    switch (route.kind) {
    case MainRoute::Kind::heldRequest:
        return heldRequestIDs.contains(id) ? highlightHeld(id) : of(Kind::noLongerWaiting);
    case MainRoute::Kind::investigation:
    case MainRoute::Kind::inbox:
        return of(Kind::nothing);
    case MainRoute::Kind::decision:
    case MainRoute::Kind::lesson:
        break;
    }
    // For a decision d1: waitForRead while the read runs, then key "decision:d1" if the payload
    // lists it, otherwise noLongerWaiting.
    if (std::holds_alternative<Pending>(read))
        return of(Kind::waitForRead);
    const auto *payload = std::get_if<NeedsPayload>(&read);
    // A failed read cannot tell whether the item still waits.
    if (!payload)
        return of(Kind::nothing);
    const bool decision = route.kind == MainRoute::Kind::decision;
    if (decision ? holds(payload->decisions, id) : holds(payload->lessons, id))
        return expand((decision ? QStringLiteral("decision:") : QStringLiteral("lesson:")) + id);
    return of(Kind::noLongerWaiting);
}

} // namespace overbrow
