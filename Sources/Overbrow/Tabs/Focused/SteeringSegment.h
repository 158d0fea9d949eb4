#pragma once

// The steering segment of a session's focused page: an editor for a follow-up the user types,
// queued for this one session's next Stop hook (the one text the shell lets reach an agent as
// an instruction), and the follow-ups already pinned to the session, newest first, a pending
// one with its Cancel button. When the queue refuses the text, the editor keeps it and the
// queue's error line says why.

#include "Overbrow/Intake/SessionKey.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QVBoxLayout;

namespace overbrow {

class PillButton;
class PromptQueue;
class SelectableLabel;

class SteeringSegment : public QWidget {
    Q_OBJECT
public:
    SteeringSegment(RegistrySession session, PromptQueue &queue, QWidget *parent = nullptr);

    // The session's full identity: agent word, session id, pid and terminal.
    static SessionKey pin(const RegistrySession &session);
    void setSession(const RegistrySession &session);

    QString draft() const;
    void setDraft(const QString &draft);
    // Queues the trimmed draft pinned to the session; the draft empties once the queue took it.
    void queueSteering();
    // Gives the editor the keyboard focus.
    void focusEditor();

    QPlainTextEdit *editor() const { return editor_; }
    PillButton *queueButton() const { return queueButton_; }
    // The pinned follow-ups' rows, newest first.
    QList<QWidget *> rows() const;
    SelectableLabel *errorLine() const { return lastError_; }

private:
    void refreshButton();
    void refreshRows();
    void refreshErrors();

    RegistrySession session_;
    PromptQueue &queue_;
    QPlainTextEdit *editor_;
    PillButton *queueButton_;
    QWidget *rows_;
    QVBoxLayout *rowsColumn_;
    SelectableLabel *lastError_;
    SelectableLabel *lastReceiptError_;
};

} // namespace overbrow
