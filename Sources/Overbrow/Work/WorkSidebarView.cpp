/*
 * Lays out the sidebar once in the constructor and leaves the changing parts to apply. Store and
 * route signals ask pending_ for an update, while sync has it run at once. apply reads the board,
 * the route and the agents afresh and passes each list to its keyed run, with one callback that
 * builds a row and one that updates it. Presses go the other way: a row sets the subject and the
 * route in the shared WorkUI, whose route signal leads back to apply.
 */
#include "Overbrow/Work/WorkSidebarView.h"

#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkAgentRowView.h"
#include "Overbrow/Work/WorkNavRow.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkSymbol.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Work/WorkWorkspaceMenu.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Takes guarded pointers and its own copy of the id, because the coroutine can outlive both the
// sidebar and the caller's arguments; what it uses after the wait has to live in its own frame.
QCoro::Task<> selectThenShowAllWork(QPointer<TarnwickViewerStore> store, QPointer<WorkUI> ui,
                                    QString id) {
    if (!store)
        co_return;
    // Either object can go away during the wait, so ui is tested only afterwards and store is not
    // touched again.
    co_await store->selectWorkspace(id);
    // The route moves once the selection has loaded, whether or not it succeeded.
    if (ui)
        ui->setRoute(WorkRoute::allWork());
}

} // namespace

WorkSidebarView::WorkSidebarView(WorkWindowParts &parts, QWidget *parent)
    : WorkColumn(WorkColor::sidebar, parent), parts_(parts), pending_(this, [this] { apply(); }) {
    setObjectName(QStringLiteral("workSidebar"));
    auto *column = WorkLayout::column(this, 2, QMargins(12, 0, 12, 12));

    auto *brand = new QHBoxLayout;
    brand->setContentsMargins(9, 44, 9, 18);
    brand->setSpacing(7);
    brand->addWidget(workBrandMarkImage(20));
    brand->addWidget(new WorkLabel(QStringLiteral("tarnwick"), 14, QFont::Bold, WorkColor::ink));
    brand->addStretch(1);
    column->addLayout(brand);

    const auto go = [this](WorkNavRow *row) {
        connect(row, &WorkFrame::clicked, this, [this, row] {
            // The subject is cleared before the route changes, so that a scroll shown for the new
            // route does not jump to the item of an earlier one.
            parts_.ui.setSubjectID(std::nullopt);
            parts_.ui.setRoute(row->route());
        });
        return row;
    };
    needsYou_ = go(new WorkNavRow(QStringLiteral("Needs you"), QStringLiteral("clock"),
                                  WorkRoute::needsYou()));
    allWork_ = go(new WorkNavRow(QStringLiteral("All work"), QStringLiteral("square.stack"),
                                 WorkRoute::allWork()));
    column->addWidget(needsYou_);
    column->addWidget(allWork_);

    auto *scroll = new QScrollArea;
    scroll->setAccessibleName(QStringLiteral("Sidebar"));
    WorkAccessibility::markRegion(scroll);
    workShowKeyboardFocus(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    auto *sections = WorkLayout::column(content, 2);
    sections->setAlignment(Qt::AlignTop);
    // runs_ owns the runs, and pinned_, recent_ and agents_ only point to them. Growing the vector
    // moves the owning pointers, not the runs, so the raw pointers stay valid.
    const auto run = [&] {
        runs_.push_back(std::make_unique<WorkKeyedRun>(sections));
        return runs_.back().get();
    };
    const bool sample = parts_.ui.isSample();
    pinnedLabel_ = sectionLabel(sample ? QStringLiteral("PINNED") : QStringLiteral("OPEN WORK"));
    sections->addWidget(pinnedLabel_);
    pinned_ = run();
    recentLabel_ = sectionLabel(QStringLiteral("RECENT"));
    sections->addWidget(recentLabel_);
    recent_ = run();
    agentsLabel_ = sectionLabel(QStringLiteral("AGENTS ON THIS MAC"));
    sections->addWidget(agentsLabel_);
    agents_ = run();
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    // workspaceMenu_ stays null in sample mode, which is why apply tests it before handing over
    // the workspaces.
    if (sample) {
        auto *line = new QWidget;
        auto *layout = WorkLayout::column(line, 0, QMargins(9, 0, 9, 0));
        layout->addWidget(new WorkLabel(QStringLiteral("◉  Sample workspace"), 11, QFont::Normal,
                                        WorkColor::muted));
        column->addWidget(line);
    } else {
        WorkWorkspaceMenu::Actions actions;
        actions.select = [this](const QString &id) {
            detach(selectThenShowAllWork(QPointer<TarnwickViewerStore>(&parts_.store),
                                         QPointer<WorkUI>(&parts_.ui), id));
        };
        actions.create = [this] {
            // A new workspace concerns no existing item, so the sheet opens without a subject.
            parts_.ui.setSubjectID(std::nullopt);
            parts_.ui.setSheet(WorkSheet::newWorkspace);
        };
        actions.invite = [this](const TarnwickWorkspace &workspace) { parts_.invite(workspace); };
        actions.refresh = [this] { parts_.refresh(); };
        workspaceMenu_ = new WorkWorkspaceMenu(std::move(actions));
        column->addWidget(workspaceMenu_);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 8, 4, 0);
    buttons->setSpacing(12);
    auto *settings =
        new WorkTextButton(QStringLiteral("Settings"), 11, QFont::Normal, WorkColor::muted);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (parts_.openSettings)
            parts_.openSettings();
    });
    auto *quit = new WorkTextButton(QStringLiteral("Quit"), 11, QFont::Normal, WorkColor::muted);
    connect(quit, &QAbstractButton::clicked, this, [this] {
        // Without a quit callback the application is ended directly; the settings button has no
        // such fallback and does nothing.
        if (parts_.quit)
            parts_.quit();
        else
            QCoreApplication::quit();
    });
    buttons->addWidget(settings);
    buttons->addWidget(quit);
    buttons->addStretch(1);
    column->addLayout(buttons);

    const auto later = [this] { pending_.request(); };
    // The braces deduce a single type, so a signal added to this list must have the same signature
    // as the others.
    for (auto signal :
         {&TarnwickViewerStore::workspacesChanged, &TarnwickViewerStore::selectedWorkspaceIDChanged,
          &TarnwickViewerStore::contextChanged, &TarnwickViewerStore::isLoadingChanged,
          &TarnwickViewerStore::errorMessageChanged, &TarnwickViewerStore::lastUpdatedChanged})
        connect(&parts_.store, signal, this, later);
    connect(&parts_.ui, &WorkUI::routeChanged, this, later);
    // Has to stay last: apply uses the rows, labels and runs that the code above creates.
    sync();
}

QWidget *WorkSidebarView::sectionLabel(const QString &text) {
    auto *holder = new QWidget;
    auto *layout = WorkLayout::column(holder, 0, QMargins(9, 18, 9, 6));
    layout->addWidget((new WorkLabel(text, 10, QFont::Bold, WorkColor::faint))->tracking(1));
    holder->setAccessibleName(text);
    WorkAccessibility::markHeading(holder);
    // Starts hidden; apply shows the label only while its list has rows.
    holder->hide();
    return holder;
}

void WorkSidebarView::syncNavRows(WorkKeyedRun &run, const QList<WorkItem> &items,
                                  const QString &symbol) {
    // Keys and items run in step, so the index given to the callbacks finds the item of that key.
    QStringList keys;
    for (const auto &item : items)
        keys << item.id;
    const WorkRoute &route = parts_.ui.route();
    run.sync<WorkNavRow>(
        keys,
        [&](int i) {
            auto *row = new WorkNavRow(items[i].title, symbol, WorkRoute::thread(items[i].id));
            row->setSelected(route == row->route());
            // The row is captured by value, as a press comes long after the local references of
            // this call are gone.
            connect(row, &WorkFrame::clicked, this, [this, row] {
                parts_.ui.setSubjectID(std::nullopt);
                parts_.ui.setRoute(row->route());
            });
            return row;
        },
        [&](WorkNavRow *row, int i) {
            // The route needs no update: it was made from the id, which is also the row's key.
            row->setTitle(items[i].title);
            row->setSelected(route == row->route());
        });
}

void WorkSidebarView::apply() {
    const WorkBoard b = parts_.board();
    const WorkRoute &route = parts_.ui.route();

    // No badge means that the count is not known: the board must be loaded and its attention list
    // complete. A loaded board with nothing waiting gives 0, not a missing value.
    std::optional<int> badge;
    if (b.phase.kind == WorkPhase::Kind::loaded && b.attentionComplete)
        badge = static_cast<int>(b.attention.size());
    needsYou_->setBadge(badge);
    needsYou_->setSelected(route == needsYou_->route());
    allWork_->setSelected(route == allWork_->route());

    const QList<WorkItem> pinned = WorkSidebarOrder::pinned(b);
    syncNavRows(*pinned_, pinned, QStringLiteral("circle.lefthalf.filled"));
    pinnedLabel_->setVisible(!pinned.isEmpty());
    // Takes what the pinned list leaves out, in board order, so each item of the board appears in
    // one of the two lists.
    QList<WorkItem> recent;
    for (const auto &item : b.items) {
        if (!item.pinned)
            recent << item;
    }
    syncNavRows(*recent_, recent, QStringLiteral("clock"));
    recentLabel_->setVisible(!recent.isEmpty());

    // Sample mode does not ask for the agents; a missing provider gives the same empty list, which
    // hides the section.
    const QList<WorkAgentRow> rows =
        parts_.ui.isSample() || !parts_.agentRows ? QList<WorkAgentRow>() : parts_.agentRows();
    QStringList keys;
    for (const auto &row : rows)
        keys << row.id;
    agents_->sync<WorkAgentRowView>(
        keys,
        [&](int i) {
            return new WorkAgentRowView(rows[i], [this] {
                if (parts_.openAgentSettings)
                    parts_.openAgentSettings();
            });
        },
        [&](WorkAgentRowView *view, int i) { view->setRow(rows[i]); });
    agentsLabel_->setVisible(!rows.isEmpty());

    if (workspaceMenu_ != nullptr) {
        workspaceMenu_->setWorkspaceName(b.workspaceName);
        workspaceMenu_->setWorkspaces(parts_.store.workspaces(),
                                      parts_.store.selectedWorkspaceID());
    }
    // Comes last, once the rows of all three lists are in place.
    workScheduleFocusOrder(this);
}

} // namespace overbrow
