#pragma once

// A held tool request as the awareness surfaces show it. Only what the notch's awareness
// helpers need so far; the awareness model owns it.

#include <QDateTime>
#include <QString>

#include <optional>

namespace overbrow {

// The second-approval state of a held request.
enum class AwarenessArmedState { secondApproval, waitingDistinctReviewer };

struct AwarenessHeldRequest {
    QString id;
    QString toolName;
    QString command;
    std::optional<QDateTime> expiresAt;
    std::optional<AwarenessArmedState> armed;
    bool operator==(const AwarenessHeldRequest &) const = default;
};

} // namespace overbrow
