#pragma once

#include "Overbrow/Work/WorkMessagesClient.h"

#include <QObject>

#include <cstdint>
#include <optional>
#include <stop_token>

namespace overbrow {

// The loader behind the Work conversation: the state of the latest request for one
// workspace's messages. A reply that a newer request has overtaken is dropped.
class WorkMessagesModel : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { loading, empty, loaded, failed };
        Kind kind = Kind::loading;
        WorkMessagePage page; // loaded only
        QString reason;       // failed only: the text the user sees

        static State loading() { return {}; }
        static State empty() { return {Kind::empty, {}, {}}; }
        static State loaded(WorkMessagePage page) { return {Kind::loaded, std::move(page), {}}; }
        static State failed(QString reason) { return {Kind::failed, {}, std::move(reason)}; }
        bool operator==(const State &) const = default;
    };

    explicit WorkMessagesModel(WorkMessagesClient client, QObject *parent = nullptr);

    const State &state() const { return state_; }
    const std::optional<QString> &workspaceID() const { return workspaceID_; }

    // Loads the workspace's latest messages. A failure after the caller's stop was requested
    // changes nothing.
    QCoro::Task<void> load(QString workspaceID, std::stop_token cancel = {});

signals:
    void stateChanged();
    void workspaceIDChanged();

private:
    void setState(State state);

    WorkMessagesClient client_;
    State state_;
    std::optional<QString> workspaceID_;
    std::uint64_t generation_ = 0;
};

} // namespace overbrow
