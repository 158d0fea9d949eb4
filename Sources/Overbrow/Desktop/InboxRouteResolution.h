#pragma once

// What the Inbox does with a route into the main window, given the state of its needs-you
// read and the held requests it shows: expand a decision or lesson, highlight a held request,
// wait for the read, say the item is no longer waiting, or nothing.

#include "Overbrow/LedgerViewer/NeedsPayload.h"
#include "Overbrow/Stores/MainRoute.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace overbrow {

struct InboxRouteResolution {
    enum class Kind { expand, highlightHeld, waitForRead, noLongerWaiting, nothing };
    Kind kind = Kind::nothing;
    QString key; // expand: "decision:<id>" or "lesson:<id>"
    QString id;  // highlightHeld: the held request's id

    struct Pending {
        bool operator==(const Pending &) const = default;
    };
    struct Unavailable {
        bool operator==(const Unavailable &) const = default;
    };
    // The needs-you read: its payload, still running, or failed.
    using Read = std::variant<NeedsPayload, Pending, Unavailable>;

    static InboxRouteResolution expand(QString key) { return {Kind::expand, std::move(key), {}}; }
    static InboxRouteResolution highlightHeld(QString id) {
        return {Kind::highlightHeld, {}, std::move(id)};
    }
    static InboxRouteResolution of(Kind kind) { return {kind, {}, {}}; }

    // Ids compare as exact texts.
    static InboxRouteResolution resolve(const MainRoute &route, const Read &read,
                                        const QStringList &heldRequestIDs);

    bool operator==(const InboxRouteResolution &) const = default;
};

} // namespace overbrow
