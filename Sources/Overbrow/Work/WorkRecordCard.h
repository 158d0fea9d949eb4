#pragma once

#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickRecords.h"

#include <functional>
#include <optional>

namespace overbrow {

class WorkKeyedRun;

// The card of one workspace record: kind line, title, detail (first sentence or whole),
// open-file row and a footer with "Show more" and the optional review button. It keeps
// whether its detail is shown whole, and the last problem the opener reported, for as long as
// it shows the record.
class WorkRecordCard : public WorkFrame {
    Q_OBJECT
public:
    WorkRecordCard(const QString &kind, const TarnwickRecord &record, bool highlighted,
                   std::function<void()> review, QWidget *parent = nullptr);

    // Shows another state of the same record.
    void setRecord(const QString &kind, const TarnwickRecord &record);
    void setReview(std::function<void()> review);
    // The highlight opens the detail when it comes on; it never closes it.
    void setHighlighted(bool on) override;

    // Whether the detail offers "Show more": it differs from its own first-sentence preview.
    static bool isExpandable(const QString &detail);
    bool isExpanded() const { return expanded_; }

private:
    void refresh();

    QString kind_;
    TarnwickRecord record_;
    std::function<void()> review_;
    bool expanded_ = false;
    std::optional<QString> openProblem_;

    WorkLabel *kindLabel_;
    WorkLabel *title_;
    WorkLabel *detail_;
    WorkTextButton *open_;
    WorkLabel *problem_;
    QWidget *footer_;
    WorkTextButton *toggle_;
    WorkButton *reviewButton_;
};

// What one card of a run of record cards shows.
struct WorkRecordCardContent {
    QString kind;
    TarnwickRecord record;
    std::function<void()> review;
};

// Brings a run to these cards, one per record id, so that a card keeps its state while its
// record stays; the card of the subject is highlighted.
void workSyncRecordCards(WorkKeyedRun &run, const QList<WorkRecordCardContent> &cards,
                         const std::optional<QString> &subject);

} // namespace overbrow
