#pragma once

#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkRoute.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace overbrow {

class TarnwickViewerStore;
class WorkConversationLoader;
class WorkMessagesModel;
class WorkUI;
struct TarnwickWorkspace;
struct WorkWindowServices;
enum class WorkReading;

// What the columns of the Work window share: the models they show, what other parts of the
// application provide, and the window's own actions. The window owns all of it and outlives
// its columns.
struct WorkWindowParts {
    TarnwickViewerStore &store;
    WorkUI &ui;
    const WorkWindowServices &services;
    WorkMessagesModel &messages;
    WorkConversationLoader &loader;
    // The composer drafts of the sample threads, by thread and step.
    QHash<QString, QString> &drafts;

    std::function<QList<WorkAgentRow>()> agentRows = {};
    // Whether the user has not moved yet since the window opened (live mode).
    std::function<bool()> untouched = {};
    std::function<void()> refresh = {};
    std::function<void()> openSettings = {};
    std::function<void()> openAgentSettings = {};
    std::function<void(const QString &tab)> openSettingsOn = {};
    std::function<void()> quit = {};
    // Opens a reading of the sample thread.
    std::function<void(WorkReading)> read = {};
    std::function<void(const TarnwickWorkspace &)> invite = {};

    WorkBoard board() const;
    // The piece of work the route shows, if the board has it.
    std::optional<WorkItem> selectedItem() const;
};

} // namespace overbrow
