/*
 * Picks the item a sample sheet talks about: the requested id if the board has it, otherwise a
 * fixed id chosen by the kind of sheet, otherwise the board's first item.
 */
#include "Overbrow/Work/Sample/WorkSheetSample.h"

namespace overbrow {

WorkItem WorkSheetSample::item(WorkSheet sheet, const std::optional<QString> &subject) {
    const QList<WorkItem> &items = WorkBoard::sample().items;
    const auto find = [&items](const QString &id) -> std::optional<WorkItem> {
        for (const auto &item : items) {
            if (item.id == id)
                return item;
        }
        return std::nullopt;
    };
    if (subject) {
        if (auto found = find(*subject))
            return *found;
    }
    const QString fallback =
        sheet == WorkSheet::addContext ? QStringLiteral("login") : QStringLiteral("restore");
    if (auto found = find(fallback))
        return *found;
    // value() returns a default-built item for an empty list, where plain indexing would be out of
    // range.
    return items.value(0);
}

} // namespace overbrow
