#pragma once

// The rows of the Sessions page: each session of the local history with whether the hook
// feed's ring still holds it and the status words it shows.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/HistoryStore.h"

#include <QString>

#include <vector>

namespace overbrow::SessionsPageModel {

struct Row {
    RegistrySession session;
    bool isLive = false;
    QString statusLine;

    // The session key's picker key.
    QString id() const;
    bool operator==(const Row &) const = default;
};

const QString &emptyTitle();
const QString &emptyDescription();

// One row per session, in order: a live one with the words of its state now, a past one with
// how long ago it was last seen.
std::vector<Row> rows(const std::vector<HistoryStore::HistorySession> &history, IntakeTime now);

} // namespace overbrow::SessionsPageModel
