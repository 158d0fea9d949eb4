#pragma once

#include "Overbrow/Work/Sample/WorkSamplePieces.h"
#include "Overbrow/Work/WorkWindowView.h"

#include <functional>

namespace overbrow {

class WorkUI;

// The demonstration thread of the sample item "restore": its research phase and, once the
// shared state's handoff step is on, its handoff phase. Every other item gets an empty state.
// It opens readings, moves the thread on, or shows a sample notice; nothing else.
class WorkSampleConversation : public WorkSampleView {
    Q_OBJECT
public:
    WorkSampleConversation(QString itemID, WorkUI &ui, std::function<void(WorkReading)> read,
                           QWidget *parent = nullptr);

protected:
    QWidget *buildContent() override;

private:
    void addResearch(class QVBoxLayout *column);
    void addHandoff(class QVBoxLayout *column);
    QWidget *taskCard();
    // A titled card with a text and a row of links below it.
    static QWidget *card(const QString &title, const QString &text, QWidget *links);
    void read(WorkReading reading) const;

    QString itemID_;
    WorkUI &ui_;
    std::function<void(WorkReading)> read_;
};

} // namespace overbrow
