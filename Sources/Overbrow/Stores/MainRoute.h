#pragma once

// Routes into the desktop main window, and the small holders through which the notch store
// passes one route at a time: the route waiting for the main window, and the decision the
// notch returns to after it was expanded there. The main window and the awareness surfaces
// sit above the stores, so these words live here.

#include <optional>
#include <string>
#include <utility>

namespace overbrow {

struct MainRoute {
    enum class Kind { decision, lesson, investigation, heldRequest, inbox };
    Kind kind = Kind::inbox;
    std::string id; // all but `inbox`

    static MainRoute decision(std::string id) { return {Kind::decision, std::move(id)}; }
    static MainRoute lesson(std::string id) { return {Kind::lesson, std::move(id)}; }
    static MainRoute investigation(std::string id) { return {Kind::investigation, std::move(id)}; }
    static MainRoute heldRequest(std::string id) { return {Kind::heldRequest, std::move(id)}; }
    static MainRoute inbox() { return {Kind::inbox, {}}; }
    // The destination that shows the route: "Investigations" for an investigation, "Inbox"
    // for every other route.
    std::string destinationID() const;
    bool operator==(const MainRoute &) const = default;
};

// At most one route waiting for the main window.
struct MainRouteChannel {
    std::optional<MainRoute> pending;

    void request(MainRoute route) { pending = std::move(route); }
    std::optional<MainRoute> take() { return std::exchange(pending, std::nullopt); }
    bool operator==(const MainRouteChannel &) const = default;
};

struct NotchReturnAim {
    std::optional<MainRoute> route;

    // The id of a decision route; none for any other route.
    std::optional<std::string> decisionId() const;
    // The decision route when the aim holds one, else the inbox.
    MainRoute openRoute() const;
    // An expanded decision becomes the aim; an empty id changes nothing.
    void noteDecisionExpanded(const std::string &id);
    bool operator==(const NotchReturnAim &) const = default;
};

} // namespace overbrow
