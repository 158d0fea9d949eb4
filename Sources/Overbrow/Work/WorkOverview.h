#pragma once

#include "Overbrow/Work/WorkKeyedRun.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkWindowParts.h"

#include <memory>
#include <vector>

class QVBoxLayout;

namespace overbrow {

class WorkBanner;
class WorkConversationSection;

// The live workspace at a glance, under the all-work heading: its open work, goal, agent
// sessions, decisions, findings, sources, people and the conversation.
class WorkOverview : public QWidget {
    Q_OBJECT
public:
    explicit WorkOverview(WorkWindowParts &parts, QWidget *parent = nullptr);
    // Needs the store's context.
    void sync(const WorkBoard &board);
    bool showsConversation() const;

private:
    WorkKeyedRun *run(QVBoxLayout *layout);
    QWidget *sectionLabel(QVBoxLayout *layout, const QString &text);
    WorkLabel *note(QVBoxLayout *layout, const QString &text);

    WorkWindowParts &parts_;
    std::vector<std::unique_ptr<WorkKeyedRun>> runs_;
    WorkLabel *name_;
    WorkBanner *truncated_;
    WorkKeyedRun *rows_;
    WorkLabel *noTasks_;
    QWidget *goalLabel_;
    WorkKeyedRun *goal_;
    WorkLabel *sessionsNote_;
    WorkKeyedRun *sessions_;
    WorkLabel *moreSessions_;
    WorkLabel *noDecisions_;
    WorkKeyedRun *decisions_;
    WorkLabel *noFindings_;
    WorkKeyedRun *findings_;
    WorkLabel *noSources_;
    WorkKeyedRun *sources_;
    WorkLabel *noPeople_;
    WorkKeyedRun *people_;
    WorkConversationSection *conversation_;
};

} // namespace overbrow
