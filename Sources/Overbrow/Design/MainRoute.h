#pragma once

// Deep links into the desktop main window: a route to one decision, lesson, investigation or
// held request, or to the Inbox; the one-slot channel that carries a route to the window; and
// the aim that names the decision the notch returns to. The notch store, the awareness
// surfaces and the desktop pages all pass them, so they live below all three.

#include <QString>

#include <optional>

namespace overbrow {

struct MainRoute {
    enum class Kind { decision, lesson, investigation, heldRequest, inbox };
    Kind kind = Kind::inbox;
    QString id; // empty for the Inbox

    static MainRoute decision(QString id) { return {Kind::decision, std::move(id)}; }
    static MainRoute lesson(QString id) { return {Kind::lesson, std::move(id)}; }
    static MainRoute investigation(QString id) { return {Kind::investigation, std::move(id)}; }
    static MainRoute heldRequest(QString id) { return {Kind::heldRequest, std::move(id)}; }
    static MainRoute inbox() { return {}; }

    bool isDecision() const { return kind == Kind::decision; }
    // The destination that shows the route: "Investigations" for an investigation, "Inbox"
    // for every other route.
    QString destinationID() const;

    bool operator==(const MainRoute &) const = default;
};

// Holds the route waiting for the main window; a second request before the take replaces
// the first.
struct MainRouteChannel {
    std::optional<MainRoute> pending;

    void request(MainRoute route) { pending = std::move(route); }
    std::optional<MainRoute> take() {
        std::optional<MainRoute> taken = std::move(pending);
        pending.reset();
        return taken;
    }
    bool operator==(const MainRouteChannel &) const = default;
};

// The decision the notch returns to after the user looked at it on the desktop.
struct NotchReturnAim {
    std::optional<MainRoute> route;

    // The route when it is a decision, the Inbox otherwise.
    MainRoute openRoute() const;
    std::optional<QString> decisionId() const;
    // An empty id changes nothing.
    void noteDecisionExpanded(const QString &id);

    bool operator==(const NotchReturnAim &) const = default;
};

} // namespace overbrow
