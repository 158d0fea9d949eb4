#pragma once

#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkRoute.h"

#include <optional>

namespace overbrow {

// The demonstration form of the Work dialogs in sample mode.
class WorkSheetSample {
public:
    // The sample piece of work a dialog is about: the item whose id is the subject, else the
    // dialog's default ("login" for adding context, "restore" otherwise). Reads only the fixed
    // sample board.
    static WorkItem item(WorkSheet sheet, const std::optional<QString> &subject);
};

} // namespace overbrow
