#include "Overbrow/Desktop/RecallController.h"

#include "Overbrow/LedgerViewer/LedgerReadOutcome.h"

namespace overbrow {

std::shared_ptr<RecallController> RecallController::make(LedgerViewerClient client) {
    return std::make_shared<RecallController>(Made{}, std::move(client));
}

RecallController::RecallController(Made, LedgerViewerClient client)
    : base_(client.base()), client_(std::move(client)) {}

void RecallController::search(const QString &text) {
    const std::optional<std::pair<int, QString>> begun = model_.begin(text);
    if (!begun)
        return;
    emit modelChanged();
    tasks_.add(read(shared_from_this(), begun->first, begun->second));
}

// The read holds the controller while it runs and lets go of it before it ends: the list of
// tasks that the controller keeps would otherwise keep it alive for good.
QCoro::Task<> RecallController::read(std::shared_ptr<RecallController> self, int number,
                                     QString query) {
    auto reading = ledgerReadOutcome(self->client_.recall(query, LedgerViewerClient::recallLimit));
    const LedgerResult<QList<RecallHit>> result = co_await reading;
    if (self->model_.finish(number, query, result))
        emit self->modelChanged();
    self.reset();
}

} // namespace overbrow
