#include "Overbrow/Work/WorkWindowView.h"

#include "Overbrow/Foundation/NotificationHub.h"
#include "Overbrow/Foundation/UserDefaults.h"
#include "Overbrow/Work/WorkAlertWatch.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkRow.h"
#include "Overbrow/Work/WorkRules.h"
#include "Overbrow/Work/WorkSubjectScroll.h"
#include "Overbrow/Work/WorkSymbol.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerCopy.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// A one-point line in the Work line colour.
class WorkDivider : public QWidget {
public:
    explicit WorkDivider(Qt::Orientation orientation) {
        if (orientation == Qt::Vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), WorkColor::line.current());
    }
};

// A column that paints its own background colour.
class WorkColumn : public QWidget {
public:
    explicit WorkColumn(WorkDynamicColor color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), color_.current());
    }

private:
    WorkDynamicColor color_;
};

} // namespace

QWidget *workDivider(Qt::Orientation orientation) {
    return new WorkDivider(orientation);
}
QWidget *workColumn(WorkDynamicColor color) {
    return new WorkColumn(color);
}

WorkWindowView::WorkWindowView(TarnwickViewerStore &store, WorkUI &ui,
                               std::function<void()> openSettings,
                               std::function<void()> openAgentSettings,
                               WorkMessagesClient messagesClient, WorkWindowServices services,
                               QWidget *parent)
    : QWidget(parent), store_(store), ui_(ui), openSettings_(std::move(openSettings)),
      openAgentSettings_(std::move(openAgentSettings)), services_(std::move(services)),
      untouched_(!ui.isSample()), messages_(new WorkMessagesModel(std::move(messagesClient), this)),
      loader_(new WorkConversationLoader(*messages_, this)) {
    alerts_ = std::make_unique<WorkAlertWatch>(UserDefaults::standard());

    columns_ = new QHBoxLayout(this);
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(0);
    sidebarHost_ = new QWidget;
    sidebarHost_->setFixedWidth(sidebarWidth);
    new QVBoxLayout(sidebarHost_);
    sidebarHost_->layout()->setContentsMargins(0, 0, 0, 0);
    columns_->addWidget(sidebarHost_);
    columns_->addWidget(workDivider(Qt::Vertical));
    centreHost_ = new QWidget;
    new QVBoxLayout(centreHost_);
    centreHost_->layout()->setContentsMargins(0, 0, 0, 0);
    centreHost_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    columns_->addWidget(centreHost_, 1);
    detailsDivider_ = workDivider(Qt::Vertical);
    columns_->addWidget(detailsDivider_);
    detailsHost_ = workColumn(WorkColor::details);
    detailsHost_->setFixedWidth(detailsWidth);
    auto *detailsLayout = WorkLayout::column(detailsHost_, 0);
    detailsScroll_ = new QScrollArea;
    detailsLayout->addWidget(detailsScroll_);
    detailsScroll_->setWidgetResizable(true);
    detailsScroll_->setFrameShape(QFrame::NoFrame);
    detailsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detailsScroll_->viewport()->setAutoFillBackground(false);
    columns_->addWidget(detailsHost_);
    detailsDivider_->hide();
    detailsHost_->hide();

    const auto later = [this] { scheduleRebuild(); };
    for (auto signal :
         {&TarnwickViewerStore::workspacesChanged, &TarnwickViewerStore::selectedWorkspaceIDChanged,
          &TarnwickViewerStore::contextChanged, &TarnwickViewerStore::isLoadingChanged,
          &TarnwickViewerStore::errorMessageChanged, &TarnwickViewerStore::lastUpdatedChanged,
          &TarnwickViewerStore::agentSessionsChanged,
          &TarnwickViewerStore::sessionsTruncatedChanged,
          &TarnwickViewerStore::sessionsErrorChanged})
        connect(&store_, signal, this, later);
    for (auto signal : {&WorkUI::routeChanged, &WorkUI::noticeChanged, &WorkUI::subjectIDChanged,
                        &WorkUI::sampleHandoffChanged})
        connect(&ui_, signal, this, later);
    connect(&ui_, &WorkUI::routeAssigned, this, [this] {
        if (untouched_) {
            untouched_ = false;
            scheduleRebuild();
        }
    });
    connect(&ui_, &WorkUI::sampleHandoffChanged, this, [this] { readyToastDismissed_ = false; });
    connect(&ui_, &WorkUI::sheetChanged, this, [this] { presentSheet(); });
    connect(&NotificationHub::shared(), &NotificationHub::posted, this,
            [this](const QString &name, const QVariant &) {
                if (name == QLatin1String("tarnwick.desktop.agentsDidConnect") ||
                    name == QLatin1String("tarnwick.desktop.deviceWorkspaceReady"))
                    refresh();
            });
    applyScrollStyle();
    rebuild();
}

WorkWindowView::~WorkWindowView() = default;

void WorkWindowView::setAgents(std::function<WorkAgentsInput()> agents) {
    agents_ = std::move(agents);
    scheduleRebuild();
}

void WorkWindowView::agentsChanged() {
    scheduleRebuild();
}

void WorkWindowView::setAlertWatch(std::unique_ptr<WorkAlertWatch> watch) {
    alerts_ = std::move(watch);
    alertsAttached_ = false;
    if (isVisible() && !ui_.isSample() && alerts_) {
        alerts_->attach(store_);
        alertsAttached_ = true;
    }
}

WorkBoard WorkWindowView::board() const {
    return ui_.board(store_);
}

std::optional<WorkItem> WorkWindowView::selectedItem() const {
    const auto id = ui_.route().threadID();
    if (!id)
        return std::nullopt;
    for (const auto &item : board().items) {
        if (item.id == *id)
            return item;
    }
    return std::nullopt;
}

bool WorkWindowView::showsDetails() const {
    return width() >= detailsMinimumWindowWidth && selectedItem().has_value();
}

void WorkWindowView::openSettingsOn(const QString &tab) {
    if (services_.setSettingsTab)
        services_.setSettingsTab(tab);
    if (services_.openWindow) {
        services_.openWindow(std::nullopt, WorkSheet::settings);
        return;
    }
    // Without a window controller the settings open here, unless another dialog is open.
    if (!ui_.sheet())
        ui_.setSheet(WorkSheet::settings);
}

void WorkWindowView::refresh() {
    if (ui_.isSample())
        return;
    store_.refresh();
}

QList<WorkAgentRow> WorkWindowView::agentRows() const {
    if (!agents_)
        return {};
    const WorkAgentsInput input = agents_();
    return WorkAgentRow::make(input.installed, input.connected, input.failed, input.sessions);
}

void WorkWindowView::scheduleRebuild() {
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (rebuildPending_)
            rebuild();
    });
}

void WorkWindowView::rebuildNow() {
    rebuild();
}

void WorkWindowView::rebuild() {
    rebuildPending_ = false;
    const WorkBoard b = board();
    for (auto &[id, memory] : cardMemory_)
        memory.touched = false;
    conversationBuilt_ = false;

    // Old columns leave the layout at once and are deleted on the next turn of the loop (their
    // own signal handlers may still be running).
    // The sidebar is rebuilt only when what it shows changed, so that a refresh does not close
    // its workspace menu under the pointer.
    const SidebarInputs inputs{b,
                               ui_.route(),
                               agentRows(),
                               store_.workspaces(),
                               store_.selectedWorkspaceID(),
                               WorkColor::isDarkAppearance()};
    if (sidebar_ == nullptr || !(inputs == sidebarInputs_)) {
        if (sidebar_ != nullptr) {
            sidebarHost_->layout()->removeWidget(sidebar_);
            sidebar_->hide();
            sidebar_->deleteLater();
        }
        QWidget *sidebar = buildSidebar(b);
        sidebarHost_->layout()->addWidget(sidebar);
        sidebar_ = sidebar;
        sidebarInputs_ = inputs;
    }

    const QString previousPage = centreScrollKey_;
    QWidget *centre = buildCentre(b);
    // Another page means another conversation section: it loads afresh when it shows.
    if (centreScrollKey_ != previousPage)
        loader_->sectionGone();
    if (centre_ != nullptr) {
        centreHost_->layout()->removeWidget(centre_);
        centre_->hide();
        centre_->deleteLater();
    }
    centreHost_->layout()->addWidget(centre);
    centre_ = centre;

    const auto item = selectedItem();
    const bool details = width() >= detailsMinimumWindowWidth && item.has_value();
    if (details) {
        QWidget *old = detailsScroll_->takeWidget();
        QWidget *content = buildDetails(*item);
        detailsScroll_->setWidget(content);
        content->setAutoFillBackground(false);
        if (old != nullptr) {
            old->hide();
            old->deleteLater();
        }
    }
    detailsDivider_->setVisible(details);
    detailsHost_->setVisible(details);

    for (auto it = cardMemory_.begin(); it != cardMemory_.end();) {
        if (it->second.touched)
            ++it;
        else
            it = cardMemory_.erase(it);
    }
    if (!conversationBuilt_)
        loader_->sectionGone();
    rebuildToast(b);
}

void WorkWindowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), WorkColor::surface.current());
}

void WorkWindowView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const bool wanted = width() >= detailsMinimumWindowWidth && selectedItem().has_value();
    if (wanted != detailsHost_->isVisibleTo(this))
        rebuild();
    placeToast();
}

void WorkWindowView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!alertsAttached_ && !ui_.isSample() && alerts_) {
        alerts_->attach(store_);
        alertsAttached_ = true;
    }
    placeToast();
}

void WorkWindowView::applyScrollStyle() {
    // Thin scroll bars in the Work line colour, drawn over the column's own background.
    setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; "
                       "min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
                       "{ background: none; }")
            .arg(WorkColor::line.current().name()));
}

void WorkWindowView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ApplicationPaletteChange) {
        applyScrollStyle();
        update();
        scheduleRebuild();
    }
    QWidget::changeEvent(event);
}

// ---- Centre

QWidget *WorkWindowView::chooseBlank() {
    return new WorkBlank(QStringLiteral("✦"), QStringLiteral("Choose a piece of work"),
                         QStringLiteral("Its conversation, decisions and evidence appear here."));
}

QWidget *WorkWindowView::buildCentre(const WorkBoard &b) {
    switch (b.phase.kind) {
    case WorkPhase::Kind::connecting:
        centreScrollKey_.clear();
        return new WorkBlank(QStringLiteral("◌"), QStringLiteral("Connecting to Tarnwick…"),
                             QStringLiteral("Your work will appear here."));
    case WorkPhase::Kind::unreachable: {
        centreScrollKey_.clear();
        const bool limit =
            TarnwickViewerCopy::display(b.phase.message).startsWith(QStringLiteral("Today's "));
        return new WorkBlank(QStringLiteral("⌁"),
                             limit ? QStringLiteral("Daily limit reached")
                                   : QStringLiteral("Tarnwick isn’t reachable"),
                             b.unreachableText(), QStringLiteral("Try again"),
                             [this] { refresh(); });
    }
    case WorkPhase::Kind::noWork:
    case WorkPhase::Kind::loaded:
        break;
    }
    const WorkRoute &route = ui_.route();
    switch (route.kind()) {
    case WorkRoute::Kind::needsYou:
        return needsYouList(b);
    case WorkRoute::Kind::allWork:
        if (untouched_ && !b.items.isEmpty()) {
            centreScrollKey_.clear();
            return chooseBlank();
        }
        return allWorkList(b);
    case WorkRoute::Kind::thread:
        if (const auto item = selectedItem())
            return thread(*item, b);
        centreScrollKey_.clear();
        return chooseBlank();
    }
    return chooseBlank();
}

QWidget *WorkWindowView::listColumn(const QString &scrollKey, QWidget *content, QWidget *footer) {
    auto *column = new QWidget;
    auto *layout = WorkLayout::column(column, 0);
    WorkSubjectScroll *scroll = nullptr;
    if (centreScrollKey_ == scrollKey && centreScroll_)
        scroll = centreScroll_;
    else
        scroll = new WorkSubjectScroll(ui_);
    scroll->setContent(content);
    layout->addWidget(scroll, 1);
    if (footer != nullptr)
        layout->addWidget(footer);
    centreScroll_ = scroll;
    centreScrollKey_ = scrollKey;
    return column;
}

// ---- Details

QWidget *WorkWindowView::buildDetails(const WorkItem &item) {
    auto *content = new QWidget;
    auto *column = WorkLayout::column(content, 8, QMargins(17, 36, 17, 22));
    column->setAlignment(Qt::AlignTop);
    column->addWidget(
        new WorkLabel(QStringLiteral("Work details"), 12, QFont::Bold, WorkColor::ink));
    column->addSpacing(8);
    if (ui_.isSample()) {
        if (services_.makeSampleDetails) {
            const QString id = item.id;
            if (QWidget *sample = services_.makeSampleDetails(
                    item,
                    [this](WorkReading reading) {
                        reading_ = reading;
                        presentReading();
                    },
                    [this, id](WorkSheet sheet) {
                        ui_.setSubjectID(id);
                        ui_.setSheet(sheet);
                    }))
                column->addWidget(sample);
        }
        column->addStretch(1);
        return content;
    }
    column->addWidget(new WorkPill(item.statusText, WorkToneRule::of(item.statusText)), 0,
                      Qt::AlignLeft);
    const auto &context = store_.context();
    if (!context) {
        column->addStretch(1);
        return content;
    }
    const auto plural = [](qsizetype n, const QString &noun) {
        return QString::number(n) + QLatin1Char(' ') + noun +
               (n == 1 ? QString() : QStringLiteral("s"));
    };
    if (context->goal) {
        column->addSpacing(14);
        column->addWidget(new WorkSectionLabel(QStringLiteral("Goal")));
        column->addWidget(new WorkDetailCard(context->goal->title, QString()));
    }
    column->addSpacing(14);
    column->addWidget(new WorkSectionLabel(QStringLiteral("In this workspace")));
    column->addWidget(
        new WorkDetailCard(plural(context->findings.size(), QStringLiteral("finding")), QString()));
    const qsizetype proposed = context->proposedDecisions.size();
    column->addWidget(new WorkDetailCard(
        plural(proposed + context->acceptedDecisions.size(), QStringLiteral("decision")),
        QString::number(proposed) + QStringLiteral(" proposed")));
    column->addWidget(
        new WorkDetailCard(plural(context->artifacts.size(), QStringLiteral("source")), QString()));
    column->addSpacing(14);
    column->addWidget(new WorkSectionLabel(QStringLiteral("People and agents")));
    auto *people = new QWidget;
    auto *lines = WorkLayout::column(people, 9);
    if (context->participants.isEmpty())
        lines->addWidget(new WorkLabel(QStringLiteral("No participants returned."), 11,
                                       QFont::Normal, WorkColor::muted));
    for (const auto &participant : context->participants)
        lines->addWidget((new WorkLabel(participant.name + QStringLiteral(" · ") + participant.role,
                                        11, QFont::Normal, WorkColor::muted))
                             ->wrapping());
    column->addWidget(people);
    if (const auto updated = WorkCopy::updated(store_.lastUpdated())) {
        column->addSpacing(14);
        column->addWidget(new WorkLabel(*updated, 10, QFont::Normal, WorkColor::faint));
    }
    column->addStretch(1);
    return content;
}

// ---- Toasts

bool WorkWindowView::showsReadyToast() const {
    return ui_.isSample() && ui_.sampleHandoff() &&
           ui_.route().isThread(QStringLiteral("restore")) && !readyToastDismissed_;
}

namespace {

// The card that frames a toast: brand tile and content on the surface colour.
class WorkToastCard : public QWidget {
public:
    explicit WorkToastCard(QWidget *content) {
        setFixedWidth(300);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(13, 13, 13, 13);
        row->setSpacing(10);
        row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        row->addWidget(new WorkBrandMark(24), 0, Qt::AlignTop);
        row->addWidget(content, 1);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, qRound(0.16 * 255)));
        shadow->setBlurRadius(32);
        shadow->setOffset(0, 8);
        setGraphicsEffect(shadow);
        setObjectName(QStringLiteral("workToast"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(WorkColor::surface.current());
        painter.setPen(QPen(WorkColor::line.current(), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

} // namespace

void WorkWindowView::rebuildToast(const WorkBoard &) {
    if (toast_ != nullptr) {
        toast_->hide();
        toast_->deleteLater();
        toast_ = nullptr;
    }
    QWidget *content = nullptr;
    if (const auto &notice = ui_.notice()) {
        content = (new WorkLabel(*notice, 12, QFont::Normal, WorkColor::ink))->wrapping();
    } else if (showsReadyToast()) {
        content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        auto *open = new WorkFrame(std::nullopt, std::nullopt, 0);
        auto *texts = WorkLayout::column(open, 4);
        texts->addWidget(
            new WorkLabel(QStringLiteral("Ready when you are"), 12, QFont::Bold, WorkColor::ink));
        texts->addWidget(
            (new WorkLabel(QStringLiteral("Restore agent sessions has an update to review."), 11,
                           QFont::Normal, WorkColor::muted))
                ->wrapping());
        open->setCursor(Qt::PointingHandCursor);
        connect(open, &WorkFrame::clicked, this, [this] {
            ui_.setSubjectID(QStringLiteral("restore"));
            ui_.setSheet(WorkSheet::review);
        });
        row->addWidget(open, 1);
        auto *close = new WorkSymbolButton(QStringLiteral("xmark"), 10, WorkColor::faint);
        close->setAccessibleName(QStringLiteral("Dismiss"));
        connect(close, &QAbstractButton::clicked, this, [this] {
            readyToastDismissed_ = true;
            scheduleRebuild();
        });
        row->addWidget(close, 0, Qt::AlignTop);
    }
    if (content == nullptr)
        return;
    toast_ = new WorkToastCard(content);
    toast_->setParent(this);
    toast_->show();
    toast_->raise();
    placeToast();
}

void WorkWindowView::placeToast() {
    if (toast_ == nullptr)
        return;
    toast_->adjustSize();
    const int bottom = 20 + ((ui_.isSample() && selectedItem()) ? 96 : 0);
    toast_->move(width() - 20 - toast_->width(), height() - bottom - toast_->height());
    toast_->raise();
}

// ---- Dialogs

namespace {

// Shows a dialog widget as a modal sheet over the window and calls `closed` once it goes.
QWidget *presentModally(QWidget *window, QWidget *content, std::function<void()> closed) {
    QDialog *dialog = qobject_cast<QDialog *>(content);
    if (dialog == nullptr) {
        dialog = new QDialog(window);
        auto *layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    } else {
        dialog->setParent(window, dialog->windowFlags() | Qt::Dialog);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QDialog::finished, window, [closed] {
        if (closed)
            closed();
    });
    dialog->open();
    return dialog;
}

} // namespace

void WorkWindowView::presentSheet() {
    const auto wanted = ui_.sheet();
    if (presentedSheet_ == wanted && (sheetWidget_ || !wanted))
        return;
    if (sheetWidget_) {
        QWidget *old = sheetWidget_;
        sheetWidget_ = nullptr;
        presentedSheet_.reset();
        old->close();
    }
    presentedSheet_ = wanted;
    if (!wanted || !services_.makeSheet)
        return;
    // The subject a dialog opens about: the window's subject, else the open thread for the
    // dialogs that are about a piece of work.
    std::optional<QString> subject = ui_.subjectID();
    if (!subject) {
        const auto thread = ui_.route().threadID();
        const bool aboutThread =
            ui_.isSample() || *wanted == WorkSheet::addContext || *wanted == WorkSheet::review;
        if (thread && aboutThread)
            subject = thread;
    }
    QWidget *content = services_.makeSheet(*wanted, subject);
    if (content == nullptr)
        return;
    const WorkSheet shown = *wanted;
    sheetWidget_ = presentModally(window(), content, [this, shown] {
        if (ui_.sheet() == shown && presentedSheet_ == shown) {
            presentedSheet_.reset();
            sheetWidget_ = nullptr;
            ui_.setSheet(std::nullopt);
        }
    });
}

void WorkWindowView::presentReading() {
    if (!reading_ || !services_.makeReadingSheet || readingWidget_)
        return;
    QWidget *content = services_.makeReadingSheet(
        *reading_,
        [this] {
            if (readingWidget_)
                readingWidget_->close();
        },
        [this] {
            sheetAfterReading_ = WorkSheet::decide;
            if (readingWidget_)
                readingWidget_->close();
        });
    if (content == nullptr)
        return;
    readingWidget_ = presentModally(window(), content, [this] {
        reading_.reset();
        readingWidget_ = nullptr;
        if (sheetAfterReading_) {
            const WorkSheet next = *sheetAfterReading_;
            sheetAfterReading_.reset();
            ui_.setSubjectID(QStringLiteral("restore"));
            ui_.setSheet(next);
        }
    });
}

void WorkWindowView::presentInvite() {
    if (!invitingWorkspace_ || !services_.makeInviteSheet || inviteWidget_)
        return;
    QWidget *content = services_.makeInviteSheet(*invitingWorkspace_);
    if (content == nullptr) {
        invitingWorkspace_.reset();
        return;
    }
    inviteWidget_ = presentModally(window(), content, [this] {
        invitingWorkspace_.reset();
        inviteWidget_ = nullptr;
    });
}

} // namespace overbrow
