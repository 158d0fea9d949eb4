#pragma once

// One row of the awareness stack under the headline, and where a tap on it leads.

#include "Overbrow/Stores/MainRoute.h"

#include <QString>

#include <optional>
#include <variant>

namespace overbrow {

struct AwarenessDestination {
    enum class Kind { decision, lesson, investigation };
    Kind kind = Kind::decision;
    QString id; // the ledger id

    static AwarenessDestination decision(QString id) { return {Kind::decision, std::move(id)}; }
    static AwarenessDestination lesson(QString id) { return {Kind::lesson, std::move(id)}; }
    static AwarenessDestination investigation(QString id) {
        return {Kind::investigation, std::move(id)};
    }
    // The desktop main window's route to the same record.
    MainRoute route() const;

    bool operator==(const AwarenessDestination &) const = default;
};

struct AwarenessRow {
    enum class Kind { pendingRequest, decision, lesson, blocked, active, outcome, cleanScans };

    QString id; // a prefix and the identity of its source, stable across reads
    Kind kind = Kind::pendingRequest;
    QString title;
    QString context; // may be empty
    std::optional<QString> age;
    std::optional<QString> severity;
    std::optional<AwarenessDestination> destination;
    bool operator==(const AwarenessRow &) const = default;
};

} // namespace overbrow
