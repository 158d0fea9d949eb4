#pragma once

#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickRecords.h"

#include <QHash>

#include <functional>
#include <optional>

namespace overbrow {

// What a record card remembers while it stays in the window: whether its detail is shown
// whole, and the last problem the opener reported. Kept by the window per record id, so a
// redraw of the same card keeps it.
struct WorkRecordCardMemory {
    bool expanded = false;
    std::optional<QString> openProblem;
    bool wasHighlighted = false;
    bool touched = false;
};

// The card of one workspace record: kind line, title, detail (first sentence or whole),
// open-file row and a footer with "Show more" and the optional review button.
class WorkRecordCard : public WorkFrame {
    Q_OBJECT
public:
    WorkRecordCard(const QString &kind, const TarnwickRecord &record, bool highlighted,
                   std::function<void()> review, WorkRecordCardMemory *memory = nullptr,
                   QWidget *parent = nullptr);

    // Whether the detail offers "Show more": it differs from its own first-sentence preview.
    static bool isExpandable(const QString &detail);
    bool isExpanded() const { return memory_->expanded; }

private:
    void build();

    QString kind_;
    TarnwickRecord record_;
    std::function<void()> review_;
    WorkRecordCardMemory ownMemory_;
    WorkRecordCardMemory *memory_;
};

} // namespace overbrow
