/*
 * Every change follows one path: copy the model, alter the copy, hand it to `publish`, which swaps
 * it in and emits the signal only if it differs. A read first publishes its loading phase under a
 * number the model gives out, then runs as a coroutine kept in `tasks_`. When the answer arrives,
 * the model itself decides by that number whether it still counts.
 */
#include "Overbrow/LedgerViewer/InvestigationsController.h"

#include "Overbrow/LedgerViewer/LedgerReadOutcome.h"

namespace overbrow {

std::shared_ptr<InvestigationsController>
InvestigationsController::make(LedgerViewerClient client) {
    return std::make_shared<InvestigationsController>(Made{}, std::move(client));
}

// `base_` is declared before `client_`, so it is copied from the parameter before the parameter is
// moved from.
InvestigationsController::InvestigationsController(Made, LedgerViewerClient client)
    : base_(client.base()), client_(std::move(client)) {}

void InvestigationsController::publish(const InvestigationsModel &next) {
    if (next == model_)
        return;
    model_ = next;
    emit modelChanged();
}

void InvestigationsController::loadList() {
    InvestigationsModel next = model_;
    const int read = next.beginList();
    publish(next);
    // The read starts only after the loading phase is in `model_`; an answer that came at once
    // would otherwise find no matching phase and be dropped.
    tasks_.add(readList(shared_from_this(), read));
}

void InvestigationsController::open(const QString &id) {
    InvestigationsModel next = model_;
    const int read = next.openDetail(id);
    publish(next);
    tasks_.add(readDetail(shared_from_this(), read, id));
}

void InvestigationsController::refresh() {
    // A detail that is loading or failed counts as open too, so refreshing after a failure retries
    // that investigation.
    if (const std::optional<QString> id = model_.openId())
        open(*id);
    else
        loadList();
}

void InvestigationsController::closeDetail() {
    InvestigationsModel next = model_;
    next.closeDetail();
    publish(next);
}

void InvestigationsController::toggleFinding(const QString &findingId) {
    InvestigationsModel next = model_;
    next.toggleFinding(findingId);
    publish(next);
}

// Each read holds the controller while it runs and lets go of it before it ends: the list of
// tasks that the controller keeps would otherwise keep it alive for good.
QCoro::Task<> InvestigationsController::readList(std::shared_ptr<InvestigationsController> self,
                                                 int read) {
    auto reading =
        ledgerReadOutcome(self->client_.listInvestigations(LedgerViewerClient::listPageLimit));
    const LedgerResult<QList<LedgerInvestigation>> result = co_await reading;
    // Copied after the wait, not before, so that whatever changed meanwhile, such as a detail
    // opened or closed, is kept.
    InvestigationsModel next = self->model_;
    if (next.finishList(read, result))
        self->publish(next);
    self.reset();
}

QCoro::Task<> InvestigationsController::readDetail(std::shared_ptr<InvestigationsController> self,
                                                   int read, QString id) {
    auto reading = ledgerReadOutcome(self->client_.getInvestigation(id));
    const LedgerResult<InvestigationDetail> result = co_await reading;
    InvestigationsModel next = self->model_;
    if (next.finishDetail(read, id, result))
        self->publish(next);
    self.reset();
}

} // namespace overbrow
