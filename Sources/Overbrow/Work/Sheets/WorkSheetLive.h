#pragma once

// The live form of the five Work dialogs that act on the workspace: New work, Decide, Review,
// Session state and Add context. It builds the dialog for its kind from the draft and the
// workspace store and builds it again whenever either changes what it shows; the texts being
// typed are bound to the draft both ways and keep their focus across a rebuild.

#include "Overbrow/Work/Sheets/WorkWrites.h"
#include "Overbrow/Work/WorkRoute.h"
#include "Overbrow/Workspace/TarnwickRecords.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace overbrow {

class TarnwickViewerStore;
class UserDefaults;
class WorkSheetButton;
class WorkSheetDraft;
class WorkSheetEditor;
class WorkMicButton;
class WorkSheetFrame;
class WorkSheetTextField;
class WorkUI;

class WorkSheetLive : public QWidget {
    Q_OBJECT
public:
    WorkSheetLive(WorkSheet sheet, std::optional<QString> subject, WorkUI &ui,
                  TarnwickViewerStore &store, std::shared_ptr<WorkSheetDraft> draft,
                  WorkWrites writes, UserDefaults &defaults, QWidget *parent = nullptr);
    ~WorkSheetLive() override;

    WorkSheet sheet() const { return sheet_; }
    const std::optional<QString> &subject() const { return subject_; }
    WorkSheetDraft &draft() const { return *draft_; }
    // The frame shown now.
    WorkSheetFrame *frame() const { return frame_; }
    // Builds the dialog now instead of on the next turn of the event loop.
    void rebuildNow();

    // Where "now" comes from for the session's age; tests fix it.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    // The open panel of Add context: from a starting folder to the chosen file, or none.
    using FileChooser = std::function<std::optional<QUrl>(const std::optional<QUrl> &start)>;
    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

    // ---- New work
    struct TaskFields {
        QString title;
        QString detail;
        bool operator==(const TaskFields &) const = default;
    };
    // The title (the first line, at most 120 characters) and the description of a goal.
    static TaskFields taskFields(const QString &goal);
    // The id of the first participant whose name holds the letters of the agent's name.
    static std::optional<QString> participant(const std::optional<QString> &agent,
                                              const QList<TarnwickParticipant> &participants);
    QList<TarnwickParticipant> agentParticipants() const;
    std::optional<QString> assigneeID() const;
    void chooseAssignee(const QString &value) { chosenAssignee_ = value; }
    void createTask();

    // ---- Decide
    std::optional<TarnwickRecord> chosenDecision() const;
    bool isConfirming() const;
    void accept(const TarnwickRecord &decision);

    // ---- Review
    // The statuses the tool accepts, with the labels shown.
    static const QList<std::pair<QString, QString>> &statuses();
    static QString statusLabel(const QString &status);
    std::optional<TarnwickRecord> chosenTask() const;
    void recordStatus();

    // ---- Session state
    struct SessionCopy {
        QString glyph;
        QString title;
        QString sentence;
        bool operator==(const SessionCopy &) const = default;
    };
    static SessionCopy sessionCopy(const QString &word);
    static QString sessionFacts(const TarnwickAgentSession &session, const QDateTime &now);
    std::optional<TarnwickAgentSession> chosenSession() const;

    // ---- Add context
    // An existing file (not a folder) named by a file URL.
    static std::optional<WorkAttachment> fileAttachment(const QUrl &url);
    std::optional<TarnwickRecord> contextTask() const;
    bool attach(const QUrl &url);
    // What a drop of these addresses does: only the first counts.
    bool drop(const QList<QUrl> &urls);
    void chooseFile();
    void addSource();

private:
    void scheduleRebuild();
    void rebuild();
    QWidget *build();
    void close();
    void refreshStore();
    // The refresh a write runs after its success.
    std::function<QCoro::Task<>()> refresher() const;
    void bindingsChanged();
    bool primaryEnabled() const;

    // Shared pieces
    QString workspaceName() const;
    WorkSheetFrame *makeFrame(int width, const QString &title, const QString &subtitle, bool brand,
                              QList<QWidget *> content, QList<QWidget *> actions);
    QWidget *problem() const;
    QWidget *doneState(const QString &title, const QString &sentence) const;
    QList<QWidget *> doneActions(const std::optional<QString> &again);
    QList<QWidget *> unknownCreateActions();
    WorkSheetFrame *unavailable(const QString &title, const QString &glyph, const QString &heading,
                                const QString &sentence);
    WorkSheetButton *primary(WorkSheetButton *button);

    // The dictation control bound to the goal.
    QWidget *makeMicButton();
    WorkSheetFrame *buildNewWork();
    WorkSheetFrame *buildDecide();
    WorkSheetFrame *buildReview();
    WorkSheetFrame *buildSession();
    WorkSheetFrame *buildAddContext();

    const WorkSheet sheet_;
    const std::optional<QString> subject_;
    WorkUI &ui_;
    TarnwickViewerStore &store_;
    std::shared_ptr<WorkSheetDraft> draft_;
    WorkWrites writes_;
    UserDefaults &defaults_;
    std::function<QDateTime()> clock_;
    FileChooser chooser_;
    std::optional<QString> chosenAssignee_;

    QVBoxLayout *layout_ = nullptr;
    WorkSheetFrame *frame_ = nullptr;
    bool rebuildPending_ = false;
    QPointer<WorkSheetButton> primary_;
    QPointer<WorkSheetEditor> goalEditor_;
    QPointer<WorkSheetTextField> reasonField_;
    QPointer<WorkSheetTextField> titleField_;
    // The dictation control lives as long as the form shows it, across rebuilds, so that a
    // recording is not abandoned by a change elsewhere in the dialog.
    QPointer<WorkMicButton> mic_;
    bool micPlaced_ = false;
};

} // namespace overbrow
