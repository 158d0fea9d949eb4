/*
 * Runs the message requests and turns each outcome into a state, with a signal only when the state
 * differs. Each load takes a new generation number, and a reply whose number is no longer the
 * latest is dropped.
 */
#include "Overbrow/Work/WorkMessagesModel.h"

#include "Overbrow/Workspace/TarnwickViewerCopy.h"

#include <QPointer>

namespace overbrow {

WorkMessagesModel::WorkMessagesModel(WorkMessagesClient client, QObject *parent)
    : QObject(parent), client_(std::move(client)) {}

void WorkMessagesModel::setState(State state) {
    if (state_ == state)
        return;
    state_ = std::move(state);
    emit stateChanged();
}

QCoro::Task<void> WorkMessagesModel::load(QString workspaceID, std::stop_token cancel) {
    const std::uint64_t token = ++generation_;
    if (workspaceID_ && *workspaceID_ == workspaceID) {
        // A reload of the same workspace keeps its messages on show until the reply comes; only a
        // failure goes back to loading.
        if (state_.kind == State::Kind::failed)
            setState(State::loading());
    } else {
        workspaceID_ = workspaceID;
        emit workspaceIDChanged();
        setState(State::loading());
    }
    QPointer<WorkMessagesModel> self(this);
    const WorkMessagesClient client = client_;
    auto result = co_await client.messages(workspaceID);
    // The model may be destroyed during the wait, so `self` is tested before its members.
    if (!self || self->generation_ != token)
        co_return;
    if (result) {
        if (result->items.isEmpty())
            self->setState(State::empty());
        else
            self->setState(State::loaded(std::move(*result)));
        co_return;
    }
    if (cancel.stop_requested())
        co_return;
    self->setState(
        State::failed(TarnwickViewerCopy::display(localizedDescription(result.error()))));
}

} // namespace overbrow
