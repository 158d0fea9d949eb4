#pragma once

#include "Overbrow/Work/WorkRoute.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace overbrow {

class WorkSheetDraft;

// The drafts of the Work dialogs, kept by mode, dialog kind and subject until their write
// has succeeded. Lives on the GUI thread.
class WorkDrafts {
public:
    // The process-wide store, made on first use and kept until the process ends.
    static WorkDrafts &shared();

    // The draft kept for these values, made with this mode and subject on first use.
    std::shared_ptr<WorkSheetDraft> draft(WorkSheet sheet, const std::optional<QString> &subject,
                                          bool isSample);
    // The dialog has left the screen: its draft is forgotten only when its write is done.
    void closed(WorkSheet sheet, const std::optional<QString> &subject, bool isSample);

    // The key of a draft: mode, kind and subject; New work and Settings ignore the subject.
    static QString key(WorkSheet sheet, const std::optional<QString> &subject, bool isSample);
    qsizetype count() const { return drafts_.size(); }

private:
    QHash<QString, std::shared_ptr<WorkSheetDraft>> drafts_;
};

} // namespace overbrow
