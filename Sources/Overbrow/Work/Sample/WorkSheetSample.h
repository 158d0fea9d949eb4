#pragma once

#include "Overbrow/Work/Sample/WorkSamplePieces.h"
#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkRoute.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace overbrow {

class WorkSheetButton;
class WorkSheetDraft;
class WorkSheetEditor;
class WorkUI;

// The demonstration form of the Work dialogs in sample mode: new work, decide, review, session
// state and add context. Each shows built-in content, keeps all its state in its draft and ends
// its main action in a simulated outcome chosen beforehand in the sample controls; nothing is
// written, run or opened outside the application.
class WorkSheetSample : public WorkSampleView {
    Q_OBJECT
public:
    // `chooseAgentsTab` turns the settings dialog to its Agents tab before it opens (the new
    // work dialog's way to set up an agent); by default the shared settings route does.
    WorkSheetSample(WorkSheet sheet, std::optional<QString> subject, WorkUI &ui,
                    WorkSheetDraft &draft, std::function<void()> chooseAgentsTab = {},
                    QWidget *parent = nullptr);
    ~WorkSheetSample() override;

    // The sample piece of work a dialog is about: the item whose id is the subject, else the
    // dialog's default ("login" for adding context, "restore" otherwise). Reads only the fixed
    // sample board.
    static WorkItem item(WorkSheet sheet, const std::optional<QString> &subject);

    struct Suggestion {
        QString title;
        QString prompt;
    };
    static const QList<Suggestion> &suggestions();
    static const QStringList &repositories();
    static const QStringList &agents();
    // The agent's name: its option text up to the first "  ·".
    static QString agentName(const QString &agent);

    struct Choice {
        QString title;
        QString text;
    };
    static const QList<Choice> &choices();

    struct SessionState {
        QString name;
        QString glyph;
        QString title;
        QString copy;
        QString action;
    };
    static const QList<SessionState> &sessionStates();

    // Whether the add-context dialog has something to send: an attachment, or a note with
    // more than white space.
    static bool canSend(const WorkSheetDraft &draft);
    // What a drop on the add-context dialog does; false for an empty drop.
    static bool drop(WorkSheetDraft &draft, const QList<QUrl> &urls);

    WorkSheet sheet() const { return sheet_; }
    WorkSheetDraft &draft() const { return *draft_; }

protected:
    QWidget *buildContent() override;

private:
    QWidget *frame(int width, const QString &title, const QString &subtitle, bool brand,
                   QList<QWidget *> content, QList<QWidget *> actions);
    QWidget *sampleMenu();
    QWidget *picker(const QString &title, const QString &selection, const QStringList &options,
                    std::function<void(const QString &)> choose, QWidget *label);
    QWidget *aside() const;
    static QWidget *box(const QString &glyph, WorkDynamicColor color, const QString &title,
                        const QString &text);
    QWidget *mic();
    QWidget *flexible() const;

    QWidget *newWork();
    QWidget *decide();
    QWidget *review();
    QWidget *sessionState();
    QWidget *addContext();
    QWidget *composer(bool drop);

    void close();
    void openThread();
    void note(const QString &text);
    void start();
    // The goal or the note changed: the editor shows it and the main button follows it,
    // without a rebuild that would take the focus from the editor.
    void textsChanged();

    WorkSheet sheet_;
    std::optional<QString> subject_;
    WorkUI &ui_;
    // Not owned: the dialog host keeps the draft for longer than the dialog.
    WorkSheetDraft *draft_;
    std::function<void()> chooseAgentsTab_;
    QPointer<WorkSheetEditor> editor_;
    QPointer<WorkSheetButton> primary_;
    bool editorDim_ = false;
};

} // namespace overbrow
