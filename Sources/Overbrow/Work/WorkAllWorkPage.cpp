/*
 * Fills a list page in one of two ways, chosen once in the constructor from the sample flag.
 * Sample mode sets rows_ and leaves the other two pointers null; live mode does the reverse, so
 * sync and showsConversation can tell the modes apart by testing a pointer. sync then brings
 * whichever content exists in line with the board and passes the item count to the footer.
 */
#include "Overbrow/Work/WorkAllWorkPage.h"

#include "Overbrow/Work/WorkOverview.h"
#include "Overbrow/Work/WorkRow.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QVBoxLayout>

namespace overbrow {

WorkAllWorkPage::WorkAllWorkPage(WorkWindowParts &parts, QWidget *parent)
    : WorkListPage(parts, QStringLiteral("All work"), 2, parent) {
    if (parts_.ui.isSample()) {
        rows_ = std::make_unique<WorkKeyedRun>(column());
    } else {
        noWorkspace_ = workNoWorkspaceBlank();
        column()->addWidget(noWorkspace_);
        overview_ = new WorkOverview(parts_);
        column()->addWidget(overview_);
    }
    finish();
}

bool WorkAllWorkPage::showsConversation() const {
    return overview_ != nullptr && overview_->showsConversation();
}

void WorkAllWorkPage::sync(const WorkBoard &b) {
    if (rows_) {
        WorkUI *ui = &parts_.ui;
        const auto &subject = ui->subjectID();
        QStringList keys;
        for (const auto &item : b.items)
            keys << item.id;
        // Rows are matched by item id: the first callback builds a row for a key, the second
        // updates an existing one.
        rows_->sync<WorkRow>(
            keys,
            [&](int i) {
                const QString id = b.items[i].id;
                // The click handler outlives this call, so it copies ui and id; b and subject are
                // references that may not be valid by then.
                auto *row = new WorkRow(b.items[i], [ui, id] {
                    ui->setSubjectID(std::nullopt);
                    ui->setRoute(WorkRoute::thread(id));
                });
                row->setHighlighted(subject && *subject == id);
                return row;
            },
            [&](WorkRow *row, int i) {
                row->setItem(b.items[i]);
                row->setHighlighted(subject && *subject == b.items[i].id);
            });
    } else {
        // The blank and the overview are shown in turn, but the overview is synced even while
        // hidden.
        const bool known = parts_.store.context().has_value();
        noWorkspace_->setVisible(!known);
        overview_->setVisible(known);
        overview_->sync(b);
    }
    syncFooter(static_cast<int>(b.items.size()));
}

} // namespace overbrow
