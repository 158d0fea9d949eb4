#pragma once

// How long a workspace write may take, and how whatever goes wrong with it becomes one of the
// two outcomes a user can tell apart: it did not happen, or it may have happened.

#include "Overbrow/Work/Sheets/WorkSheetState.h"
#include "Overbrow/Workspace/TarnwickActions.h"

#include <QCoroTask>
#include <QString>

#include <expected>
#include <functional>
#include <variant>

namespace overbrow {

namespace WorkFailure {

// The write did not report back within its deadline.
struct TimedOut {
    bool operator==(const TimedOut &) const = default;
};

// An identifier taken from the workspace that is not shaped like one (it is empty, holds
// white space or control characters, or begins with something other than a letter or a
// digit, such as the "-" of an option). Such a value is never handed to the tool.
struct UnsafeIdentifier {
    QString value;
    bool operator==(const UnsafeIdentifier &) const = default;
};

} // namespace WorkFailure

// Everything a write can fail with.
using WorkWriteError = std::variant<TarnwickActions::ActionError, TarnwickActions::LaunchError,
                                    WorkFailure::TimedOut, WorkFailure::UnsafeIdentifier>;
using WorkWriteResult = std::expected<void, WorkWriteError>;
using WorkWriteOperation = std::function<QCoro::Task<WorkWriteResult>()>;

namespace WorkFailure {

// The words of every outcome that may already have happened.
QString unconfirmedText();
// The words when the tool is not installed.
QString missingToolText();
// The words when a record's identifier could not be passed on.
QString unsafeIdentifierText();

// Runs the operation against a timer: the first to finish decides. When the timer wins, the
// result is `TimedOut` while the operation goes on running; whatever it ends with later is
// dropped. `seconds` outside 0 to about 24 days is held to that range.
QCoro::Task<WorkWriteResult> withDeadline(double seconds, WorkWriteOperation operation);

// The phase a failed write ends in.
WorkActionPhase phase(const WorkWriteError &error);

} // namespace WorkFailure

} // namespace overbrow
