/*
 * Lists the sample outcomes and app-use states and gives the text of each. The lookup from text to
 * state walks the list and compares forward texts, so a new state must be added to both to be
 * found.
 */
#include "Overbrow/Work/Sheets/WorkSheetState.h"

namespace overbrow {

QList<WorkSampleOutcome> allWorkSampleOutcomes() {
    return {WorkSampleOutcome::succeeds, WorkSampleOutcome::fails};
}

QString workSampleOutcomeTitle(WorkSampleOutcome outcome) {
    switch (outcome) {
    case WorkSampleOutcome::succeeds:
        return QStringLiteral("Next action works");
    case WorkSampleOutcome::fails:
        return QStringLiteral("Next action fails");
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // about an unhandled one.
    return {};
}

QList<WorkAppUseState> allWorkAppUseStates() {
    return {WorkAppUseState::running, WorkAppUseState::stopped, WorkAppUseState::failed,
            WorkAppUseState::permission};
}

QString workAppUseStateRawValue(WorkAppUseState state) {
    switch (state) {
    case WorkAppUseState::running:
        return QStringLiteral("Checking");
    case WorkAppUseState::stopped:
        return QStringLiteral("Stopped by you");
    case WorkAppUseState::failed:
        return QStringLiteral("A step failed");
    case WorkAppUseState::permission:
        return QStringLiteral("Permission needed");
    }
    return {};
}

// The match is exact: "Checking" gives running, while "checking" gives nullopt.
std::optional<WorkAppUseState> workAppUseStateFromRawValue(const QString &raw) {
    for (WorkAppUseState state : allWorkAppUseStates()) {
        if (workAppUseStateRawValue(state) == raw)
            return state;
    }
    return std::nullopt;
}

} // namespace overbrow
