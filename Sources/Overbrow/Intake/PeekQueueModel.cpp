/*
 * Builds the caption purely from the values passed in, keeping no state; with a peek on show, an
 * empty queue drops the count, so "+0" is not shown.
 */
#include "Overbrow/Intake/PeekQueueModel.h"

namespace overbrow::PeekQueueModel {

std::string label(PeekKind kind) {
    return PeekKinds::rawValue(kind).toStdString();
}

std::string choose(const std::optional<QueuedPeek> &active, const std::vector<QueuedPeek> &queued) {
    const std::string count = " +" + std::to_string(queued.size());
    if (active)
        return label(active->kind) + (queued.empty() ? std::string() : count);
    if (queued.empty())
        return {};
    return label(queued.front().kind) + count;
}

} // namespace overbrow::PeekQueueModel
