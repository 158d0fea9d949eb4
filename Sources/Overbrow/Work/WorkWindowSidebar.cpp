/*
 * Builds the left column of the Work window as a new widget tree from one board: the brand, two
 * fixed destinations, a scrolling list of threads, and a footer that stays below the scroll area.
 * Which row is selected and what the badge counts are read once during the build, so a change
 * shows only when the column is built again. Clicks leave the rows alone: they change the route,
 * subject or sheet on the shared WorkUI, call back into the window, or start work on the store.
 * Sample mode leaves out the agents section and shows a plain line in place of the workspace menu.
 */
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkSymbol.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Work/WorkWindowView.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace overbrow {

QWidget *workColumn(WorkDynamicColor color);

namespace {

// The agent's activity dot.
class AgentDot : public QWidget {
public:
    // The state is fixed for the life of the dot, so an agent that starts or stops working needs a
    // new row.
    explicit AgentDot(bool working) : working_(working) { setFixedSize(6, 6); }

protected:
    // The colour is looked up at each paint, so a repaint after a theme change picks up the new
    // one.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The default pen would draw an outline, which on a circle of 6 pixels would cover much of
        // the fill.
        painter.setPen(Qt::NoPen);
        QColor c = working_ ? WorkColor::green.current() : WorkColor::faint.current();
        if (!working_)
            c.setAlphaF(0.45);
        painter.setBrush(c);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool working_;
};

// Takes everything by value because the arguments must live on in the coroutine while it is
// suspended. The pointers are guarded since the window may be gone by the time the selection has
// loaded; `ui` is therefore tested after the wait, not before it.
QCoro::Task<> selectThenShowAllWork(QPointer<TarnwickViewerStore> store, QPointer<WorkUI> ui,
                                    QString id) {
    if (!store)
        co_return;
    co_await store->selectWorkspace(id);
    // The route moves once the selection has loaded, whether or not it succeeded.
    if (ui)
        ui->setRoute(WorkRoute::allWork());
}

} // namespace

// Adds the parts from top to bottom. The column gets no parent here, so the caller has to place
// it; the widgets inside belong to it through their layouts.
QWidget *WorkWindowView::buildSidebar(const WorkBoard &b) {
    QWidget *sidebar = workColumn(WorkColor::sidebar);
    sidebar->setObjectName(QStringLiteral("workSidebar"));
    auto *column = WorkLayout::column(sidebar, 2, QMargins(12, 0, 12, 12));

    auto *brand = new QHBoxLayout;
    brand->setContentsMargins(9, 44, 9, 18);
    brand->setSpacing(7);
    brand->addWidget(workBrandMarkImage(20));
    brand->addWidget(new WorkLabel(QStringLiteral("tarnwick"), 14, QFont::Bold, WorkColor::ink));
    brand->addStretch(1);
    column->addLayout(brand);

    // The badge stays empty until the board is loaded and its attention list is complete, so a
    // partial count is never shown as if it were final. Three items on a complete list give 3; the
    // same three on an incomplete list give no badge.
    std::optional<int> badge;
    if (b.phase.kind == WorkPhase::Kind::loaded && b.attentionComplete)
        badge = static_cast<int>(b.attention.size());
    column->addWidget(
        nav(QStringLiteral("Needs you"), QStringLiteral("clock"), WorkRoute::needsYou(), badge));
    column->addWidget(nav(QStringLiteral("All work"), QStringLiteral("square.stack"),
                          WorkRoute::allWork(), std::nullopt));

    // Only the middle part scrolls. It takes all spare height through the stretch factor below,
    // which keeps the footer at the bottom however long the list grows.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With the horizontal bar switched off, wider
    // content could not be reached, so long titles are elided in their rows instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *sections = WorkLayout::column(content, 2);
    // Keeps a short list together at the top instead of spreading its rows over the height.
    sections->setAlignment(Qt::AlignTop);
    const auto pinned = WorkSidebarOrder::pinned(b);
    if (!pinned.isEmpty()) {
        sections->addWidget(
            sidebarLabel(b.isSample ? QStringLiteral("PINNED") : QStringLiteral("OPEN WORK")));
        for (const auto &item : pinned)
            sections->addWidget(nav(item.title, QStringLiteral("circle.lefthalf.filled"),
                                    WorkRoute::thread(item.id), std::nullopt));
    }
    // Looks for an unpinned item first, so that the RECENT heading never stands without rows. If
    // both of two items are pinned, the whole section is left out.
    bool anyRecent = false;
    for (const auto &item : b.items)
        anyRecent = anyRecent || !item.pinned;
    if (anyRecent) {
        sections->addWidget(sidebarLabel(QStringLiteral("RECENT")));
        for (const auto &item : b.items) {
            if (!item.pinned)
                sections->addWidget(nav(item.title, QStringLiteral("clock"),
                                        WorkRoute::thread(item.id), std::nullopt));
        }
    }
    // Live mode only. agentRows() gives an empty list as long as no agents source is set, and then
    // the heading is dropped too.
    if (!ui_.isSample()) {
        const auto rows = agentRows();
        if (!rows.isEmpty()) {
            sections->addWidget(sidebarLabel(QStringLiteral("AGENTS ON THIS MAC")));
            for (const auto &row : rows)
                sections->addWidget(agentRow(row));
        }
    }
    scroll->setWidget(content);
    // QScrollArea turns on the background fill of a widget handed to setWidget, so it has to be
    // switched off again after that call for the column colour to show.
    content->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    addFooter(column, b);
    return sidebar;
}

QWidget *WorkWindowView::sidebarLabel(const QString &text) {
    auto *holder = new QWidget;
    auto *layout = WorkLayout::column(holder, 0, QMargins(9, 18, 9, 6));
    layout->addWidget((new WorkLabel(text, 10, QFont::Bold, WorkColor::faint))->tracking(1));
    holder->setAccessibleName(text);
    return holder;
}

// Compares the whole route with the current one, so a thread row is selected only while that very
// thread is open.
QWidget *WorkWindowView::nav(const QString &title, const QString &symbol, const WorkRoute &route,
                             std::optional<int> badge) {
    const bool selected = ui_.route() == route;
    auto *row =
        new WorkFrame(selected ? std::optional(WorkColor::surface) : std::nullopt, std::nullopt, 7);
    row->setObjectName(QStringLiteral("workNav"));
    row->setProperty("workSelected", selected);
    row->setProperty("workTitle", title);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(8);
    const WorkDynamicColor color = selected ? WorkColor::ink : WorkColor::muted;
    QWidget *icon = workSymbol(symbol, 11, color);
    // A fixed width lines up the titles although the symbols differ in width.
    icon->setFixedWidth(14);
    layout->addWidget(icon);
    const QFont::Weight weight = selected ? QFont::Bold : QFont::Normal;
    layout->addWidget((new WorkLabel(title, 12, weight, color))->elided(), 1);
    // An empty badge and a count of zero look the same: no number at all.
    if (badge && *badge >= 1) {
        auto *count = new WorkLabel(QString::number(*badge), 12, weight, WorkColor::accentText);
        count->setObjectName(QStringLiteral("workBadge"));
        layout->addWidget(count);
    }
    // The label may be elided, so the tooltip carries the full title.
    workSetPlainToolTip(row, title);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(title);
    // The route is captured by value because the parameter is gone by the time of a click. The
    // subject is cleared as well: presentSheet() prefers it to the open thread, so a leftover one
    // would make the next dialog open about earlier work.
    connect(row, &WorkFrame::clicked, this, [this, route] {
        ui_.setSubjectID(std::nullopt);
        ui_.setRoute(route);
    });
    return row;
}

QWidget *WorkWindowView::agentRow(const WorkAgentRow &agent) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(9, 4, 9, 4);
    layout->setSpacing(6);
    layout->addWidget(new AgentDot(agent.working));
    layout->addWidget((new WorkLabel(agent.title, 11, QFont::Normal, WorkColor::muted))->elided(),
                      1);
    layout->addSpacing(4);
    // The exact status text picks the control: this one gets a button, any other a plain label.
    // Rewording the status where the rows are made means changing it here as well.
    if (agent.status == QLatin1String("Not connected")) {
        auto *button = new WorkTextButton(agent.status, 11, QFont::Normal, WorkColor::accentText);
        connect(button, &QAbstractButton::clicked, this, [this] {
            // The callback given to the window goes first; without one, the settings open on their
            // agents tab.
            if (openAgentSettings_) {
                openAgentSettings_();
                return;
            }
            openSettingsOn(QStringLiteral("agents"));
        });
        layout->addWidget(button);
    } else {
        layout->addWidget(new WorkLabel(agent.status, 10, QFont::Normal, WorkColor::faint));
    }
    workSetPlainToolTip(row, agent.title + QStringLiteral(" · ") + agent.status);
    row->setAccessibleName(agent.title + QStringLiteral(" · ") + agent.status);
    row->setProperty("workAgentRow", agent.id);
    return row;
}

void WorkWindowView::addFooter(QVBoxLayout *column, const WorkBoard &b) {
    if (ui_.isSample()) {
        auto *line = new QWidget;
        auto *layout = WorkLayout::column(line, 0, QMargins(9, 0, 9, 0));
        layout->addWidget(new WorkLabel(QStringLiteral("◉  Sample workspace"), 11, QFont::Normal,
                                        WorkColor::muted));
        column->addWidget(line);
    } else {
        auto *menuButton = new QToolButton;
        menuButton->setObjectName(QStringLiteral("workWorkspaceMenu"));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Must come before the text is set, since the elision below measures with the metrics of
        // this font.
        menuButton->setFont(WorkFont::system(12, QFont::Normal));
        // Elides first and doubles "&" afterwards. The 180 pixels then apply to the text as it is
        // seen, and the cut cannot split a doubled pair: "R&D" is measured as three characters and
        // stored as "R&&D".
        menuButton->setText(
            // A tool button reads "&" as a mnemonic; the service's name is shown as it is.
            menuButton->fontMetrics()
                .elidedText(b.workspaceName, Qt::ElideRight, 180)
                .replace(QLatin1Char('&'), QStringLiteral("&&")));
        menuButton->setAccessibleName(QStringLiteral("Workspace"));
        menuButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 4px 9px; "
                                                 "text-align: left; color: %1; }"
                                                 "QToolButton::menu-indicator { image: none; }")
                                      .arg(WorkColor::ink.current().name()));
        // setMenu does not take ownership, so the button is made the parent and deletes the menu
        // with itself.
        auto *menu = new QMenu(menuButton);
        for (const auto &workspace : store_.workspaces()) {
            // Workspace names come from the service: menu items never read mnemonics from them.
            QString label = workspace.name;
            label.replace(QLatin1Char('&'), QStringLiteral("&&"));
            const QString id = workspace.id;
            menu->addAction(label, this, [this, id] {
                selectThenShowAllWork(QPointer<TarnwickViewerStore>(&store_),
                                      QPointer<WorkUI>(&ui_), id);
            });
        }
        menu->addSeparator();
        menu->addAction(QStringLiteral("New workspace…"), this, [this] {
            // A new workspace is not about any piece of work, so the subject is cleared before the
            // sheet is requested.
            ui_.setSubjectID(std::nullopt);
            ui_.setSheet(WorkSheet::newWorkspace);
        });
        // The invitation is offered only if the selected workspace is also in the list; a selected
        // id without an entry adds no item.
        if (const auto &selected = store_.selectedWorkspaceID()) {
            for (const auto &workspace : store_.workspaces()) {
                if (workspace.id != *selected)
                    continue;
                // Copied because the click comes long after the loop. presentInvite() works from
                // invitingWorkspace_, which is why the action sets that first.
                const TarnwickWorkspace target = workspace;
                menu->addAction(QStringLiteral("Invite people…"), this, [this, target] {
                    invitingWorkspace_ = target;
                    presentInvite();
                });
                break;
            }
        }
        menu->addAction(QStringLiteral("Refresh"), this, [this] { refresh(); });
        menuButton->setMenu(menu);
        column->addWidget(menuButton);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 8, 4, 0);
    buttons->setSpacing(12);
    auto *settings =
        new WorkTextButton(QStringLiteral("Settings"), 11, QFont::Normal, WorkColor::muted);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        // Tested at the click, since calling an empty std::function throws. Without a callback the
        // button does nothing.
        if (openSettings_)
            openSettings_();
    });
    auto *quit = new WorkTextButton(QStringLiteral("Quit"), 11, QFont::Normal, WorkColor::muted);
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (services_.quit)
            services_.quit();
        else
            QCoreApplication::quit();
    });
    buttons->addWidget(settings);
    buttons->addWidget(quit);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

} // namespace overbrow
