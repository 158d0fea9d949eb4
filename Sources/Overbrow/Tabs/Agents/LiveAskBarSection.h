#pragma once

// The follow-up bar at the foot of the Agents tab: pick a live session, type a prompt and queue
// it; the prompt queue hands it to that agent as the reply to its next Stop hook. Under it every
// queued follow-up with its state, newest on top; pending ones can be cancelled, and the queue's
// last errors show under the list. The bar's draft and target start empty each time it is put
// on a page and last while it stays there.

#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Intake/SessionRegistry.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace overbrow {

class LookAskBar;
class MenuPicker;
class PillButton;
class SelectableLabel;

class LiveAskBarSection : public QWidget {
    Q_OBJECT
public:
    // `queue` must outlive the bar.
    LiveAskBarSection(std::vector<RegistrySession> sessions, PromptQueue &queue,
                      QWidget *parent = nullptr);

    const std::vector<RegistrySession> &sessions() const { return sessions_; }
    // A change of the sessions keeps the target key, even one that is gone.
    void setSessions(const std::vector<RegistrySession> &sessions);
    QString draft() const;
    void setDraft(const QString &draft);
    const QString &targetKey() const { return targetKey_; }
    // As the picker does.
    void setTargetKey(const QString &key);

    // The session a follow-up goes to: the picked one; with nothing picked, the first unfinished
    // session, else the first; none without sessions, and none while the picked session has left
    // the list (until another is picked).
    std::optional<RegistrySession> target() const;
    // Keeps a target key that a listed session carries; else picks the first unfinished session,
    // else the first, else none.
    void alignTarget();
    // Queues the trimmed draft for the target; the draft empties once the queue took it.
    void queueDraft();

    // "pending — sends on Stop", "sent 14:03:12", "cancelled".
    static QString stateText(const PromptQueue::Entry &entry);

    MenuPicker *picker() const { return picker_; }
    LookAskBar *askBar() const { return askBar_; }
    PillButton *steerButton() const { return steer_; }
    PillButton *queueButton() const { return queueButton_; }
    QWidget *queueRows() const { return rows_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshPicker();
    void refreshButtons();
    void refreshRows();
    void refreshErrors();

    std::vector<RegistrySession> sessions_;
    PromptQueue &queue_;
    QString targetKey_;
    MenuPicker *picker_;
    LookAskBar *askBar_;
    PillButton *steer_;
    PillButton *queueButton_;
    QWidget *rows_;
    QVBoxLayout *rowsColumn_;
    SelectableLabel *lastError_;
    SelectableLabel *lastReceiptError_;
};

} // namespace overbrow
