#pragma once

// What the workspace notch says in one line: whether the workspace service is reachable, how
// many items need the user, which agents work, or why there is nothing to show; its spoken
// form; and the closed notch's mark. Pure computation over the stores' current values.

#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Workspace/TarnwickHarnessID.h"
#include "Overbrow/Workspace/TarnwickRecords.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <vector>

namespace overbrow {

class TarnwickAgentService;
class TarnwickViewerStore;
class WorkUI;

// One agent as the notch counts it.
struct TarnwickNotchAgent {
    QString name;
    QString state; // a display word such as "Active" or "Idle"
    bool operator==(const TarnwickNotchAgent &) const = default;
};

// What the closed notch shows beside the notch: a count of items that need the user, or a
// dot while an agent works (nothing when `working` is false).
struct TarnwickNotchMark {
    enum class Kind { count, working };
    Kind kind = Kind::working;
    int count = 0;
    bool working = false;

    static TarnwickNotchMark needsYou(int n) { return {Kind::count, n, false}; }
    static TarnwickNotchMark workingDot(bool on) { return {Kind::working, 0, on}; }
    bool operator==(const TarnwickNotchMark &) const = default;
};

struct TarnwickNotchLines {
    TarnwickNotchMark mark;
    QString text;
    QString accessibilityLabel;
    bool operator==(const TarnwickNotchLines &) const = default;
};

namespace TarnwickNotchSummary {
// The decision; only the emptiness of the connected harnesses is read.
TarnwickNotchLines lines(const WorkBoard &board, const QList<TarnwickNotchAgent> &agents,
                         bool agentsChecked, bool agentsTruncated,
                         const QStringList &connectedHarnesses);
} // namespace TarnwickNotchSummary

// The lines over the live stores (the sample board in sample mode).
TarnwickNotchLines tarnwickNotchLines(const TarnwickViewerStore &store,
                                      const TarnwickAgentService &agents, const WorkUI &ui);
QList<TarnwickNotchAgent> tarnwickNotchAgents(const TarnwickViewerStore &store,
                                              const TarnwickAgentService &agents,
                                              bool includeViewer, const QDateTime &now);
// The workspace sessions the notch keeps: all but those of a harness connected here whose
// displayed state is not live (ended, failed, unknown).
QList<TarnwickAgentSession> tarnwickVisibleSessions(const TarnwickViewerStore &store,
                                                    const TarnwickAgentService &agents,
                                                    const QDateTime &now);
QList<TarnwickAgentSession> tarnwickVisibleSessions(const QList<TarnwickAgentSession> &sessions,
                                                    const std::vector<TarnwickHarnessID> &connected,
                                                    const QDateTime &now);
// The display names of the connected harnesses, in harness order.
QStringList tarnwickConnectedLabels(const TarnwickAgentService &agents);
// Whether the agent picture is complete enough to say that there is no agent.
bool tarnwickAgentsChecked(const TarnwickViewerStore &store, const TarnwickAgentService &agents);

} // namespace overbrow
