/*
 * Builds three pages on one shell of headline, caption and column. In the inbox each change goes
 * into items_ first, and redraw() then rebuilds the whole list from it for the current time. The
 * models page draws its fixed slots once, in the constructor. The connections page creates its
 * labels empty and lets showSummary() fill them from summary_, which reload() renews from the
 * policy store on each show event.
 */
#include "Overbrow/Desktop/DesktopGapPages.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Desktop/TeamPolicyLabel.h"
#include "Overbrow/Stores/LocalPolicyStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// The page shell of the three pages: the headline and caption above the page's own content,
// in a scrolled column 16 points apart.
QVBoxLayout *gapPage(QWidget *owner, const QString &headline, const QString &caption,
                     LookLabel **captionLabel = nullptr) {
    QVBoxLayout *column = LedgerPieces::pageColumn(owner, 16);
    column->addWidget(DesktopPieces::wrapped(headline, 15, QFont::Medium, Look::textSecondary()));
    LookLabel *text = DesktopPieces::wrapped(caption, 13, QFont::Normal, Look::textTertiary());
    column->addWidget(text);
    // Only a page that changes its caption later passes a pointer here; the others leave it null.
    if (captionLabel)
        *captionLabel = text;
    return column;
}

// A leading-aligned pill in a row of its own.
QHBoxLayout *pillRow(QWidget *pill) {
    auto *row = new QHBoxLayout;
    row->addWidget(pill);
    row->addStretch(1);
    return row;
}

} // namespace

// ----- InboxPage

InboxPage::InboxPage(std::function<QDateTime()> now, QWidget *parent)
    : QWidget(parent), now_(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); }) {
    setAccessibleName(QStringLiteral("Inbox"));
    QVBoxLayout *column =
        gapPage(this, QStringLiteral("Decisions waiting for you."),
                QStringLiteral("In-memory items. Snooze hides a row until its date. No system "
                               "notification."));
    draft_ = DesktopPieces::field(QStringLiteral("Item"));
    column->addWidget(draft_);
    column->addLayout(pillRow(new LookGhostPill(QStringLiteral("Add"), [this] { add(); })));
    list_ = new LedgerContentSlot(column->parentWidget(), column);
    column->addStretch(1);
    // Draws the empty inbox. It has to follow the creation of list_, which redraw() writes into.
    redraw();
}

// Takes growth of the list as the sign that the draft was accepted. With two items, a result of
// two leaves the list and the typed text as they are; a result of three becomes the new list, and
// the field is cleared for the next item.
void InboxPage::add() {
    std::vector<InboxItem> next = InboxBoard::add(draft_->text(), items_);
    if (next.size() <= items_.size())
        return;
    items_ = std::move(next);
    draft_->clear();
    redraw();
}

void InboxPage::snooze(const QUuid &id) {
    // The hour counts from the page's own clock, so a snooze at 10:00 runs until 11:00. An id that
    // matches no item changes nothing, though the list is still redrawn.
    for (InboxItem &item : items_)
        if (item.id == id)
            item.snooze(now_().addSecs(3600));
    redraw();
}

void InboxPage::redraw() {
    list_->replace(list());
}

QWidget *InboxPage::list() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // Filters a copy at the moment of drawing while items_ keeps the snoozed entries. No timer
    // runs here, so an item whose date has passed comes back at the next redraw.
    const std::vector<InboxItem> shown = InboxBoard::visible(items_, now_());
    for (const InboxItem &item : shown) {
        auto *entry = new QWidget;
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(4);
        lines->addWidget(DesktopPieces::line(item.title, 13, QFont::DemiBold, Look::textPrimary()));
        // Copied because the pill's callback runs long after shown, and the item in it, are gone.
        const QUuid id = item.id;
        auto *pill = new LookGhostPill(QStringLiteral("Snooze"), [this, id] { snooze(id); });
        pill->setAccessibleName(QStringLiteral("Snooze ") + item.title);
        // Gives each pill a name derived from its item's id, so one pill can be told from another
        // even when titles are equal.
        pill->setObjectName(QStringLiteral("snooze:") + id.toString(QUuid::WithoutBraces));
        lines->addLayout(pillRow(pill));
        column->addWidget(entry);
    }
    // Tests the filtered list, not items_: with two items that are both snoozed, this appears as
    // well.
    if (shown.empty())
        column->addWidget(new LookEmptyState(QStringLiteral("tray"), Look::textTertiary(),
                                             QStringLiteral("Nothing waiting"),
                                             QStringLiteral("Snoozed items stay hidden until "
                                                            "their date.")));
    return box;
}

// ----- ModelsPage

ModelsPage::ModelsPage(QWidget *parent)
    : QWidget(parent), slots_{ModelSlot(QStringLiteral("Chat")), ModelSlot(QStringLiteral("Fast")),
                              ModelSlot(QStringLiteral("Reasoning"))} {
    setAccessibleName(QStringLiteral("Models"));
    QVBoxLayout *column = gapPage(this, QStringLiteral("The models in use."),
                                  QStringLiteral("No model provider is configured."));
    // The rows are built once and never refreshed, which suffices because slots_ is filled in the
    // initializer list and the class offers only read access to it. A slot's reason is shown only
    // while it is not configured.
    for (const ModelSlot &slot : slots_) {
        auto *entry = new QWidget;
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 4, 0, 4);
        lines->setSpacing(4);
        lines->addWidget(DesktopPieces::line(slot.name, 13, QFont::DemiBold, Look::textPrimary()));
        lines->addWidget(
            DesktopPieces::line(slot.configured ? QStringLiteral("Configured") : slot.reason, 12,
                                QFont::Normal, Look::textSecondary()));
        column->addWidget(entry);
    }
    column->addStretch(1);
}

// ----- ConnectionsPage

ConnectionsPage::ConnectionsPage(const LocalPolicyStore *policy, QWidget *parent)
    : QWidget(parent), policy_(policy ? *policy : LocalPolicyStore::defaultStore()),
      summary_(QStringLiteral("Local policy")) {
    setAccessibleName(QStringLiteral("Connections"));
    QVBoxLayout *column = gapPage(this, QStringLiteral("Keys, add-ons and permissions."),
                                  summary_.caption, &caption_);
    packs_ = DesktopPieces::line({}, 13, QFont::DemiBold, Look::textPrimary());
    column->addWidget(packs_);
    label_ = DesktopPieces::wrapped({}, 13, QFont::Normal, Look::textSecondary());
    column->addWidget(label_);
    empty_ =
        new LookEmptyState(QStringLiteral("key"), Look::textTertiary(), QStringLiteral("No packs"),
                           QStringLiteral("Packs and provider keys are absent."));
    column->addWidget(empty_);
    column->addStretch(1);
    // Comes last because showSummary() uses all four widgets. Until the first show event it
    // displays the starting summary, labelled "Local policy".
    showSummary();
}

void ConnectionsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    reload();
}

// Keeps only the first line that the policy yields. The fallback text also guards front(), which
// must not be called on an empty list.
void ConnectionsPage::reload() {
    const QStringList lines = TeamPolicyLabel::lines(policy_.load());
    summary_ = ConnectionsSummary(lines.isEmpty() ? QStringLiteral("Local policy") : lines.front());
    showSummary();
}

// Copies summary_ to the widgets, so it must run after every change to summary_. With no packs the
// count reads "Packs 0" and the empty state shows beneath the policy label; with one or more it is
// hidden.
void ConnectionsPage::showSummary() {
    caption_->setText(summary_.caption);
    packs_->setText(QStringLiteral("Packs ") + QString::number(summary_.packs.size()));
    label_->setText(summary_.policyLabel);
    empty_->setVisible(summary_.packs.isEmpty());
}

} // namespace overbrow
