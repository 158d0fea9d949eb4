#pragma once

#include "Overbrow/Work/Sample/WorkSamplePieces.h"
#include "Overbrow/Work/WorkBoard.h"
#include "Overbrow/Work/WorkWindowView.h"

#include <functional>

namespace overbrow {

class WorkUI;

// The details column of a sample thread. For "restore" it follows the thread from its
// research phase to its handoff phase; every other item gets its status and a short context.
class WorkSampleDetails : public WorkSampleView {
    Q_OBJECT
public:
    WorkSampleDetails(WorkItem item, WorkUI &ui, std::function<void(WorkReading)> read,
                      std::function<void(WorkSheet)> open, QWidget *parent = nullptr);

    // A detail card that is a button: the whole card takes clicks.
    static QAbstractButton *button(const QString &title, const QString &subtitle,
                                   std::function<void()> run);
    // The context lines, one text each.
    static QWidget *lines(const QStringList &lines);

protected:
    QWidget *buildContent() override;

private:
    void addGeneric(class QVBoxLayout *column);
    void addHandoff(class QVBoxLayout *column);
    void addResearch(class QVBoxLayout *column);

    WorkItem item_;
    WorkUI &ui_;
    std::function<void(WorkReading)> read_;
    std::function<void(WorkSheet)> open_;
};

} // namespace overbrow
