#pragma once

// The digest rule of the While-I-was-gone page: at most five lines on what the agents did over
// the history the page read (sessions that ran, finished and still running, allowed and denied
// calls), how many approvals wait and how many follow-ups are queued.

#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace overbrow::BriefingDigestModel {

struct Line {
    QString id; // "ran", "finished", "running", "decisions", "waiting" or "queued"
    QString headline;
    QString detail; // empty when the line has none
    bool operator==(const Line &) const = default;
};

// "allowed" and "allowedAlways(session)".
const std::set<std::string> &allowedCodes();
// "denied".
const std::set<std::string> &deniedCodes();
const QString &emptyTitle();
const QString &emptyDescription();

std::vector<Line> summarize(const std::vector<RegistrySession> &sessions,
                            const std::vector<std::string> &outcomes, std::int64_t pendingApprovals,
                            std::int64_t queuedPrompts);

// "1 follow-up", "2 follow-ups": the count and the noun, with a plain "s" unless it is 1.
QString counted(std::int64_t count, const QString &noun);

} // namespace overbrow::BriefingDigestModel
