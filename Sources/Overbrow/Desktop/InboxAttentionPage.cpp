/*
 * Draws the inbox from what the stores hold at the moment and redraws it when one of them signals
 * a change. Signals go through scheduleRefresh(), which folds a burst into one refresh() on a
 * later event-loop turn. Held requests are synced by record id, while the attention rows are
 * thrown away and remade each time. A held-request route is used once, on show or on a route
 * change: applyHeldRoute() finds the record, sets the highlight or the note, refreshes, scrolls
 * and clears the route. Decision and lesson routes are left for the security section, which clears
 * them through a callback.
 */
#include "Overbrow/Desktop/InboxAttentionPage.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/InboxAttentionModel.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Desktop/PageRouteBinding.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace overbrow {

namespace {

using Row = InboxAttentionModel::Row;

// One held request on the page: its agent and summary over its decision controls, on a slab
// while a route points at it.
class HeldEntry : public QWidget {
public:
    HeldEntry(const ApprovalRecord &record, ApprovalCenter &center) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(8);
        const QString line = QString::fromStdString(record.request.agent) + QStringLiteral(": ") +
                             QString::fromStdString(record.request.summary);
        column->addWidget(DesktopPieces::line(line, 13, QFont::DemiBold, Look::textPrimary()));
        column->addWidget(new PendingApprovalControls(record, center));
    }

    void setHighlighted(bool highlighted) {
        // refresh() calls this for each entry on every pass, so an unchanged state must not cause
        // a repaint.
        if (highlighted_ == highlighted)
            return;
        highlighted_ = highlighted;
        update();
    }
    bool highlighted() const { return highlighted_; }

protected:
    // A parent paints before its children, so the slab lies behind the text and the controls.
    void paintEvent(QPaintEvent *) override {
        if (!highlighted_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::fill(painter, QRectF(rect()), 8, TarnwickSurfaces::slabSelected());
    }

private:
    bool highlighted_ = false;
};

// The dot of an attention row, centred on the height of its first line of text.
QWidget *dotOnFirstLine(const QColor &color, const QFont &font) {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    // Half the height that a 7-point dot leaves over goes above it: a font height of 17 gives (17
    // - 7) / 2 = 5. The lower bound of 0 keeps the margin from turning negative with a very small
    // font.
    column->setContentsMargins(0, std::max(0, (QFontMetrics(font).height() - 7) / 2), 0, 0);
    column->setSpacing(0);
    auto *dot = new DotView(color);
    AccessibleElement::markHidden(dot);
    column->addWidget(dot);
    // Takes up the height of further text lines, so the dot stays at the first one when the text
    // wraps.
    column->addStretch(1);
    return box;
}

// Gives a view without a parent, which the caller must put into a layout, or null for the two
// kinds that the page draws elsewhere.
QWidget *rowView(const Row &row) {
    auto *view = new QWidget;
    auto *line = new QHBoxLayout(view);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    switch (row.kind) {
    case Row::Kind::sinkDown:
        line->addWidget(dotOnFirstLine(Look::stopFill(), Look::sans(12)));
        line->addWidget(DesktopPieces::wrapped(QStringLiteral(u"The hook sink is down — ") +
                                                   row.text +
                                                   QStringLiteral(". Nothing can arrive until "
                                                                  "it listens again."),
                                               12, QFont::Normal, Look::textSecondary()),
                        1);
        return view;
    case Row::Kind::waitingSession:
        line->addWidget(dotOnFirstLine(Look::waitFill(), Look::sans(13, QFont::DemiBold)));
        line->addWidget(DesktopPieces::line(QStringLiteral("Waiting on you: ") + row.text, 13,
                                            QFont::DemiBold, Look::textPrimary()),
                        1);
        return view;
    case Row::Kind::queuedFollowUp:
        line->addWidget(dotOnFirstLine(Look::textTertiary(), Look::sans(12, QFont::DemiBold)));
        line->addWidget(DesktopPieces::line(row.agent + QStringLiteral(u" — queued follow-up:"), 12,
                                            QFont::DemiBold, Look::textSecondary()));
        // Only the prompt has a stretch factor, so it takes the width left over by the agent's
        // label.
        line->addWidget(new SelectableLabel(row.text, Look::sans(12), Look::textSecondary(), 1), 1);
        return view;
    case Row::Kind::heldApproval:
    case Row::Kind::securityDecisions:
        break;
    }
    // Nothing owns the view yet, so it is deleted here, and its layout goes with it.
    delete view;
    return nullptr;
}

} // namespace

// The one spelling used for column keys, object names and the highlight, which lets those be
// compared with plain equality.
QString InboxAttentionPage::idText(const QUuid &id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

InboxAttentionPage::InboxAttentionPage(const DesktopStores &stores, PageRouteBinding &route,
                                       SecurityDecisionsSection::MakeController makeSection,
                                       SecurityDecisionsSection::NoteNotchReturn noteNotchReturn,
                                       QWidget *parent)
    : QWidget(parent), stores_(stores), route_(&route) {
    setAccessibleName(QStringLiteral("Inbox"));
    QVBoxLayout *column = LedgerPieces::pageColumn(this, 16);
    // Looked up once pageColumn() has set up the page; scrollTo() does nothing if no scroll area
    // was found.
    scroll_ = findChild<QScrollArea *>();

    // Starts hidden and without text; applyHeldRoute() is what fills and shows it.
    note_ = DesktopPieces::wrapped({}, 12, QFont::Normal, Look::textSecondary());
    note_->hide();
    column->addWidget(note_);
    column->addWidget(DesktopPieces::wrapped(heading, 15, QFont::Medium, Look::textSecondary()));
    column->addWidget(DesktopPieces::wrapped(
        QStringLiteral(u"Open goes to the owning review screen. Nothing is launched or resent "
                       u"here — the held approvals below carry the real decision controls "
                       u"because that surface already exists."),
        13, QFont::Normal, Look::textTertiary()));

    emptyApprovals_ = new LookEmptyState(
        QStringLiteral("tray"), Look::textTertiary(),
        QStringLiteral("No agent tool permissions held"),
        QStringLiteral("A PermissionRequest held by the hook sink waits here with its decision "
                       "controls. Right now nothing is held."));
    column->addWidget(emptyApprovals_);
    permissionsCaption_ = DesktopPieces::caption(QStringLiteral("AGENT TOOL PERMISSIONS"));
    column->addWidget(permissionsCaption_);
    entries_ = new KeyedColumn(16);
    column->addWidget(entries_);

    attention_ = new QWidget;
    attentionRows_ = new QVBoxLayout(attention_);
    attentionRows_->setContentsMargins(0, 0, 0, 0);
    attentionRows_->setSpacing(8);
    column->addWidget(attention_);

    column->addWidget(DesktopPieces::divider());
    // A decision or lesson route that is already set goes to the section now, because the change
    // signal is connected further down. Other kinds wait for the first show.
    std::optional<MainRoute> sectionRoute;
    if (const auto &current = route.value();
        current &&
        (current->kind == MainRoute::Kind::decision || current->kind == MainRoute::Kind::lesson))
        sectionRoute = current;
    // The callback holds a guarded pointer, so a call after the binding is destroyed does nothing.
    QPointer<PageRouteBinding> binding(&route);
    section_ = new SecurityDecisionsSection(
        sectionRoute,
        [binding] {
            if (binding)
                binding->set(std::nullopt);
        },
        std::move(makeSection), std::move(noteNotchReturn));
    column->addWidget(section_);

    auto *pillRow = new QHBoxLayout;
    owners_ = NotchHandOver::pill(
        stores_.store, QStringLiteral("Open the notch's Agents tab"),
        QStringLiteral("The owning review screen for sessions and the ask bar's queue"),
        NotchTab::agents);
    pillRow->addWidget(owners_);
    pillRow->addStretch(1);
    column->addLayout(pillRow);
    column->addStretch(1);

    connect(&route, &PageRouteBinding::changed, this, &InboxAttentionPage::routeChanged);
    HookFeed &feed = stores_.store.hookFeed();
    // The listed signals must share one signature, or the type of the loop variable could not be
    // deduced.
    for (auto signal : {&HookFeed::listeningStateChanged, &HookFeed::eventsChanged,
                        &HookFeed::pendingApprovalsChanged})
        connect(&feed, signal, this, &InboxAttentionPage::scheduleRefresh);
    connect(&stores_.center, &ApprovalCenter::recordsChanged, this,
            &InboxAttentionPage::scheduleRefresh);
    connect(&stores_.queue, &PromptQueue::entriesChanged, this,
            &InboxAttentionPage::scheduleRefresh);
    // Called directly, so the page is filled when the constructor returns and not one turn later.
    refresh();
}

InboxAttentionPage::~InboxAttentionPage() = default;

void InboxAttentionPage::scheduleRefresh() {
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    // With the page as context, the call is dropped if the page is destroyed first. The flag is
    // tested again because a direct refresh in between clears it and makes this one needless.
    QTimer::singleShot(0, this, [this] {
        if (refreshQueued_)
            refresh();
    });
}

void InboxAttentionPage::refreshNow() {
    refresh();
}

// The object name carries the record's id, not the request's, in the same form as the column key.
QWidget *InboxAttentionPage::makeEntry(const ApprovalRecord &record) {
    auto *entry = new HeldEntry(record, stores_.center);
    entry->setObjectName(QStringLiteral("held:") + idText(record.id));
    return entry;
}

void InboxAttentionPage::refresh() {
    // Cleared first, so a change signalled while this runs can queue another pass.
    refreshQueued_ = false;
    const std::vector<ApprovalRecord> pending = stores_.center.pendingRecords();
    emptyApprovals_->setVisible(pending.empty());
    permissionsCaption_->setVisible(!pending.empty());
    QStringList keys;
    for (const ApprovalRecord &record : pending)
        keys << idText(record.id);
    // The index works for both lists, as keys was filled from pending in the same order.
    entries_->sync(keys, [&](int i) { return makeEntry(pending[std::size_t(i)]); });
    entries_->setVisible(!pending.empty());
    // The cast holds because makeEntry() is the column's only factory and makes nothing but
    // HeldEntry. Setting the highlight on every pass also reaches entries made just now.
    for (qsizetype i = 0; i < keys.size(); ++i)
        static_cast<HeldEntry *>(entries_->widget(keys[i]))
            ->setHighlighted(highlightedHeld_ && keys[i] == *highlightedHeld_);

    std::vector<HookPendingRequest> held;
    for (const ApprovalRecord &record : pending)
        held.push_back(record.request);
    const HookFeed &feed = stores_.store.hookFeed();
    const std::vector<QString> waiting = InboxAttentionModel::waitingSessionTitles(feed);
    const std::vector<InboxAttentionModel::FollowUp> followUps =
        InboxAttentionModel::pendingFollowUps(stores_.queue);
    const std::vector<Row> rows = InboxAttentionModel::rows(
        held, waiting, followUps, InboxAttentionModel::sinkDownReason(feed.listeningState()));

    // Deleting a layout item does not delete its widget, so the widget is released separately. It
    // is hidden at once because deleteLater() acts only after control is back in the event loop,
    // and the old row would otherwise stay visible among the new ones.
    while (QLayoutItem *item = attentionRows_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Held requests and the security row give no view, so they add nothing here.
    for (const Row &row : rows)
        if (QWidget *view = rowView(row))
            attentionRows_->addWidget(view);
    attention_->setVisible(attentionRows_->count() > 0);
    // A sink notice alone does not bring up the pill; a waiting session or a follow-up must be
    // there too. The handler is asked for on each pass, so one registered later counts from the
    // next refresh.
    owners_->setVisible((!waiting.empty() || !followUps.empty()) &&
                        NotchHandOver::available(stores_.store));
}

// A route may have been set before the page was visible, so it is applied on each show as well.
void InboxAttentionPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyHeldRoute();
}

// The route is read again after applyHeldRoute(), which may have cleared it: a held-request route
// is used up there, and the section then gets none.
void InboxAttentionPage::routeChanged() {
    applyHeldRoute();
    if (!route_)
        return;
    std::optional<MainRoute> sectionRoute;
    if (const auto &current = route_->value();
        current &&
        (current->kind == MainRoute::Kind::decision || current->kind == MainRoute::Kind::lesson))
        sectionRoute = current;
    section_->setRoute(sectionRoute);
}

void InboxAttentionPage::applyHeldRoute() {
    // Without a route the earlier highlight and note stay as they are.
    if (!route_ || !route_->value())
        return;
    // A copy, because the binding is changed below while the route is still in use.
    const MainRoute route = *route_->value();
    switch (route.kind) {
    case MainRoute::Kind::decision:
    case MainRoute::Kind::lesson:
        return;
    // These kinds name no entry to point at here, so the route is simply used up.
    case MainRoute::Kind::investigation:
    case MainRoute::Kind::inbox:
        route_->set(std::nullopt);
        return;
    case MainRoute::Kind::heldRequest:
        break;
    }
    // Ids compare without regard to letter case: the platform writes UUIDs in lower case.
    const QString wanted = QString::fromStdString(route.id);
    std::optional<QString> found;
    // The route may name the request or the record, but the result is always the record's id,
    // since the entries are keyed by it. With request A in record B, a route to either one finds
    // B.
    for (const ApprovalRecord &record : stores_.center.pendingRecords()) {
        const QString request = idText(record.request.id);
        const QString own = idText(record.id);
        if (request.compare(wanted, Qt::CaseInsensitive) == 0 ||
            own.compare(wanted, Qt::CaseInsensitive) == 0) {
            found = own;
            break;
        }
    }
    // Highlight and note exclude each other: a request that is found drops the old note, and one
    // that is gone drops the old highlight.
    if (found) {
        heldNote_.reset();
        highlightedHeld_ = found;
    } else {
        highlightedHeld_.reset();
        heldNote_ = AppCopy::Routing::noLongerWaiting();
    }
    note_->setText(heldNote_.value_or(QString()));
    note_->setVisible(heldNote_.has_value());
    // Must run before the entry is looked up below, as a request that has just arrived may not
    // have its widget yet.
    refresh();
    if (found)
        scrollTo(entries_->widget(*found));
    // Cleared last, so showing the page again does not repeat the jump.
    route_->set(std::nullopt);
}

QWidget *InboxAttentionPage::heldEntry(const QString &recordID) const {
    return entries_->widget(recordID.toUpper());
}

void InboxAttentionPage::scrollTo(QWidget *entry) {
    if (!entry || !scroll_)
        return;
    // The entry may be removed before the timer fires, and the guarded pointer is then null.
    QPointer<QWidget> target(entry);
    // Once the page has its layout: the entry's top at the top of the visible area.
    QTimer::singleShot(0, this, [this, target] {
        if (!target || !scroll_->widget())
            return;
        // Forces any pending layout, so that the position read next is the final one.
        scroll_->widget()->layout()->activate();
        const int top = target->mapTo(scroll_->widget(), QPoint(0, 0)).y();
        QScrollBar *bar = scroll_->verticalScrollBar();
        auto *animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setStartValue(bar->value());
        // Capped at the bar's range: an entry at 900 with a maximum of 600 scrolls to 600, and so
        // ends up below the top edge.
        animation->setEndValue(std::min(top, bar->maximum()));
        // The animation frees itself when it ends; the page as its parent covers being destroyed
        // earlier.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

} // namespace overbrow
