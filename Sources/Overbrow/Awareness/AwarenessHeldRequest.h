#pragma once

// A held permission request as the awareness surfaces see it, with its second-approval
// state.

#include <QDateTime>
#include <QString>

#include <optional>

namespace overbrow {

// The second-approval state of a held request.
enum class AwarenessArmedState {
    secondApproval,          // the same operator has to confirm a second time
    waitingDistinctReviewer, // a second, distinct reviewer has to approve
};

namespace AwarenessArmedStates {
// The state that an approval record's confirmation prompt stands for: exact, case-sensitive
// comparison with the approval centre's two prompts; none for any other text or none.
std::optional<AwarenessArmedState> matching(const std::optional<QString> &confirmationPrompt);
} // namespace AwarenessArmedStates

struct AwarenessHeldRequest {
    QString id; // the request's UUID in upper-case text form
    QString toolName;
    std::optional<QString> command;
    std::optional<QDateTime> expiresAt;
    std::optional<AwarenessArmedState> armed;
    bool operator==(const AwarenessHeldRequest &) const = default;
};

} // namespace overbrow
