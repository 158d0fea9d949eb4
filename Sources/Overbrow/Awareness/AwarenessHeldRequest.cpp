/*
 * Maps a confirmation prompt to the second-approval state it stands for by comparing its whole
 * text as UTF-8, so a change to either prompt constant changes which records match.
 */
#include "Overbrow/Awareness/AwarenessHeldRequest.h"

#include "Overbrow/Intake/ApprovalCenter.h"

namespace overbrow::AwarenessArmedStates {

std::optional<AwarenessArmedState> matching(const std::optional<QString> &confirmationPrompt) {
    if (!confirmationPrompt)
        return std::nullopt;
    const std::string prompt = confirmationPrompt->toStdString();
    if (prompt == ApprovalCenter::secondApproverPrompt)
        return AwarenessArmedState::secondApproval;
    if (prompt == ApprovalCenter::distinctReviewerPrompt)
        return AwarenessArmedState::waitingDistinctReviewer;
    return std::nullopt;
}

} // namespace overbrow::AwarenessArmedStates
