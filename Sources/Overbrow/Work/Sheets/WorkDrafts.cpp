/*
 * Hands out one shared draft per key, so a dialog reopened with the same values finds its earlier
 * input, until closed drops a finished one.
 */
#include "Overbrow/Work/Sheets/WorkDrafts.h"

#include "Overbrow/Work/Sheets/WorkSheetDraft.h"

namespace overbrow {

WorkDrafts &WorkDrafts::shared() {
    // Never deleted, so no destructor runs at exit while something may still use it.
    static WorkDrafts *instance = new WorkDrafts;
    return *instance;
}

QString WorkDrafts::key(WorkSheet sheet, const std::optional<QString> &subject, bool isSample) {
    const bool ignoresSubject = sheet == WorkSheet::newWork || sheet == WorkSheet::settings;
    // No subject and an empty subject share one key.
    const QString part = ignoresSubject || !subject ? QString() : *subject;
    return (isSample ? QStringLiteral("true") : QStringLiteral("false")) + u'|' +
           workSheetName(sheet) + u'|' + part;
}

std::shared_ptr<WorkSheetDraft>
WorkDrafts::draft(WorkSheet sheet, const std::optional<QString> &subject, bool isSample) {
    const QString k = key(sheet, subject, isSample);
    auto it = drafts_.find(k);
    if (it != drafts_.end())
        return it.value();
    auto made = std::make_shared<WorkSheetDraft>(isSample, subject);
    drafts_.insert(k, made);
    return made;
}

void WorkDrafts::closed(WorkSheet sheet, const std::optional<QString> &subject, bool isSample) {
    const QString k = key(sheet, subject, isSample);
    auto it = drafts_.find(k);
    // Erasing drops only the store's reference; a dialog still holding the draft keeps it alive.
    if (it != drafts_.end() && it.value()->phase().isDone())
        drafts_.erase(it);
}

} // namespace overbrow
