#pragma once

// One session of the Replay tab: its row (the session as the list shows it, with the count of
// its stored steps), a button that opens and closes it; while it is open, the Step and Show
// all controls with the counter, then each revealed step with its meta line, its time and its
// detail.

#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryRecords.h"
#include "Overbrow/Stores/ReplaySteps.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace overbrow {

class LookLabel;
class SessionChromeRow;

class ReplaySessionBlock : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> toggle;
        std::function<void()> step;
        std::function<void()> showAll;
    };

    ReplaySessionBlock(RegistrySession session, std::vector<HistoryEntry> timeline, Actions actions,
                       QWidget *parent = nullptr);

    const RegistrySession &session() const { return session_; }
    const std::vector<HistoryEntry> &timeline() const { return timeline_; }
    void setContent(const RegistrySession &session, std::vector<HistoryEntry> timeline);
    // Open with the steps before `revealed` shown, or closed.
    void setOpen(bool open, int revealed);
    bool isOpen() const { return open_; }

    QAbstractButton *rowButton() const { return button_; }
    SessionChromeRow *chromeRow() const { return chrome_; }
    // While open: the controls (none without entries), the counter and the step rows.
    QAbstractButton *stepButton() const { return step_; }
    QAbstractButton *showAllButton() const { return showAll_; }
    LookLabel *counter() const { return counter_; }
    // The title labels of the shown steps, in order.
    const QList<LookLabel *> &stepTitles() const { return stepTitles_; }

private:
    void rebuildSteps();

    RegistrySession session_;
    std::vector<HistoryEntry> timeline_;
    Actions actions_;
    bool open_ = false;
    int revealed_ = 0;

    QVBoxLayout *column_;
    QAbstractButton *button_;
    SessionChromeRow *chrome_;
    QWidget *steps_ = nullptr;
    QAbstractButton *step_ = nullptr;
    QAbstractButton *showAll_ = nullptr;
    LookLabel *counter_ = nullptr;
    QWidget *stepRows_ = nullptr;
    QList<LookLabel *> stepTitles_;
};

} // namespace overbrow
