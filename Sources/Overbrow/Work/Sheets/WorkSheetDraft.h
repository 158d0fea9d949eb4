#pragma once

// What one Work dialog holds between openings: the text typed, the choices made, and the
// phase of its single write. A dialog closed before its write succeeded shows the same text
// and outcome when it opens again. Lives on the GUI thread; every field has a getter and a
// change signal emitted after the change and only when the value changed, and `changed`
// follows every such signal.

#include "Overbrow/Work/Sheets/WorkFailure.h"
#include "Overbrow/Work/Sheets/WorkSheetState.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace overbrow {

class WorkSheetDraft : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<>()>;

    WorkSheetDraft(bool isSample, std::optional<QString> subject, QObject *parent = nullptr);

    bool isSample() const { return isSample_; }
    const std::optional<QString> &subject() const { return subject_; }

    const QString &goal() const { return goal_; }
    void setGoal(const QString &value);
    int suggestion() const { return suggestion_; }
    void setSuggestion(int value);
    const QString &repository() const { return repository_; }
    void setRepository(const QString &value);
    const QString &agent() const { return agent_; }
    void setAgent(const QString &value);
    int choice() const { return choice_; }
    void setChoice(int value);
    int sessionPreview() const { return sessionPreview_; }
    void setSessionPreview(int value);
    const QString &note() const { return note_; }
    void setNote(const QString &value);
    const std::optional<WorkAttachment> &attachment() const { return attachment_; }
    void setAttachment(const std::optional<WorkAttachment> &value);
    const QString &sourceTitle() const { return sourceTitle_; }
    void setSourceTitle(const QString &value);
    const std::optional<QString> &selectedID() const { return selectedID_; }
    void setSelectedID(const std::optional<QString> &value);
    const std::optional<QString> &status() const { return status_; }
    void setStatus(const std::optional<QString> &value);
    const QString &reason() const { return reason_; }
    void setReason(const QString &value);
    const std::optional<QString> &confirmingID() const { return confirmingID_; }
    void setConfirmingID(const std::optional<QString> &value);
    const WorkActionPhase &phase() const { return phase_; }
    void setPhase(const WorkActionPhase &value);
    const QString &submitted() const { return submitted_; }
    void setSubmitted(const QString &value);
    const std::optional<QString> &aside() const { return aside_; }
    void setAside(const std::optional<QString> &value);
    WorkSampleOutcome sampleOutcome() const { return sampleOutcome_; }
    void setSampleOutcome(WorkSampleOutcome value);
    WorkAppUseState appUse() const { return appUse_; }
    void setAppUse(WorkAppUseState value);
    bool showsRan() const { return showsRan_; }
    void setShowsRan(bool value);

    // How long a simulated action takes (0.9 s) and how long a write may take (60 s); tests
    // shorten them.
    double sampleDelay() const { return sampleDelay_; }
    void setSampleDelay(double seconds) { sampleDelay_ = seconds; }
    double deadline() const { return deadline_; }
    void setDeadline(double seconds) { deadline_ = seconds; }

    // Back to the starting values; the repository, the agent and the sample outcome stay.
    void reset();

    // The one way a live dialog runs its write. Refuses (and changes nothing) in sample mode,
    // while a write is pending or done, and, for a write that creates something, while the
    // last outcome is unknown. Otherwise records `submitted`, turns pending before it returns
    // and starts the write under the deadline: success runs `refresh` to its end and then
    // turns done; a failure becomes its phase and refreshes nothing. Nothing cancels it.
    std::optional<QCoro::Task<>> perform(const QString &submitted, bool creating,
                                         WorkWriteOperation write, Refresh refresh);
    // The sample dialogs' stand-in: after the sample delay, done or failed with `failure`, as
    // the sample outcome said when it started.
    std::optional<QCoro::Task<>> simulate(const QString &submitted, const QString &failure);
    // A simulated outcome still waiting will not land: the phase stays as it is then.
    void cancelSimulation() { ++simulation_; }

signals:
    void changed();
    void goalChanged();
    void suggestionChanged();
    void repositoryChanged();
    void agentChanged();
    void choiceChanged();
    void sessionPreviewChanged();
    void noteChanged();
    void attachmentChanged();
    void sourceTitleChanged();
    void selectedIDChanged();
    void statusChanged();
    void reasonChanged();
    void confirmingIDChanged();
    void phaseChanged();
    void submittedChanged();
    void asideChanged();
    void sampleOutcomeChanged();
    void appUseChanged();
    void showsRanChanged();

private:
    // Whether this sample draft opens on the screenshot of the login sample.
    bool showsLoginSample() const;

    const bool isSample_;
    const std::optional<QString> subject_;
    QString goal_;
    int suggestion_ = 0;
    QString repository_ = QStringLiteral("tarnwick-desktop");
    QString agent_ = QStringLiteral("Codex  \u00B7  Local");
    int choice_ = 0;
    int sessionPreview_ = 2;
    QString note_;
    std::optional<WorkAttachment> attachment_;
    QString sourceTitle_;
    std::optional<QString> selectedID_;
    std::optional<QString> status_;
    QString reason_;
    std::optional<QString> confirmingID_;
    WorkActionPhase phase_ = WorkActionPhase::idle();
    QString submitted_;
    std::optional<QString> aside_;
    WorkSampleOutcome sampleOutcome_ = WorkSampleOutcome::succeeds;
    WorkAppUseState appUse_ = WorkAppUseState::running;
    bool showsRan_ = false;
    // Raised by every cancellation; a simulated outcome lands only while it is unchanged.
    quint64 simulation_ = 0;
    double sampleDelay_ = 0.9;
    double deadline_ = 60.0;
};

} // namespace overbrow
