/*
 * Shows the caught shelf as either an invitation to drop a file or a scrolling list of rows, with
 * the store's last file message above the list or below the invitation. The store holds the data;
 * the strip keeps only widgets and replaces its whole body whenever the items or the message
 * change. A row's dismiss button removes its item from the store by id, and the store's change
 * signal then brings the strip back to rebuild. The list's height follows the number of items up
 * to a fixed limit, beyond which it scrolls.
 */
#include "Overbrow/Tabs/Caught/CaughtStripView.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Caught/CaughtRowView.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkSymbol.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace overbrow {

namespace {

constexpr int kRowHeight = 26;
// Added once to the list's height, however many rows there are; the banner's height is added only
// while there is a message.
constexpr int kListChrome = 18;
constexpr int kBannerHeight = 16;
constexpr int kMostHeight = 66;

// The shelf's last file message: a warning sign and the message on one line, cut in the
// middle, both amber; the tooltip holds the whole message.
QWidget *persistenceBanner(const QString &message) {
    // Made without a parent: the caller must put it into a layout, which hands it to the widget
    // that owns the layout.
    auto *banner = new QWidget;
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(4);
    auto *sign = new SymbolView(QStringLiteral("exclamationmark.triangle"), 9, Look::waitFill());
    WorkAccessibility::markDecorative(sign);
    row->addWidget(sign, 0, Qt::AlignVCenter);
    auto *text = new SelectableLabel(message, Look::sans(9, QFont::DemiBold), Look::waitFill());
    text->setElideMode(Qt::ElideMiddle);
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    row->addWidget(text, 1, Qt::AlignVCenter);
    workSetPlainToolTip(banner, message);
    return banner;
}

// Passing the owner to the constructor installs the layout on it, so the owner must not have a
// layout yet.
QVBoxLayout *stackOf(QWidget *owner, int spacing, QMargins margins) {
    auto *stack = new QVBoxLayout(owner);
    stack->setContentsMargins(margins);
    stack->setSpacing(spacing);
    return stack;
}

} // namespace

// Keeps a reference to the store, so the store must outlive the strip. Both signals lead to the
// same full rebuild, and the call at the end gives the first body, since signals report only later
// changes; layout_ has to exist before it.
CaughtStripView::CaughtStripView(CaughtStore &caught, QWidget *parent)
    : QWidget(parent), caught_(caught) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout_ = stackOf(this, 0, {});
    connect(&caught_, &CaughtStore::itemsChanged, this, &CaughtStripView::rebuild);
    connect(&caught_, &CaughtStore::lastPersistenceErrorChanged, this, &CaughtStripView::rebuild);
    rebuild();
}

// One item gives 26 + 18 = 44, or 60 with a message; two give 70, which is cut to 66, so the list
// is at its limit from the second item on. The sum is made in 64 bits and cut before the cast, so
// a huge count cannot overflow int.
int CaughtStripView::listHeight(qsizetype items, bool hasMessage) {
    const qint64 natural =
        kRowHeight * qint64(items) + kListChrome + (hasMessage ? kBannerHeight : 0);
    return int(std::min<qint64>(kMostHeight, natural));
}

// Looks the rows up in the current list instead of keeping a second record of them; with an empty
// shelf there is no list and the result is empty.
QList<CaughtRowView *> CaughtStripView::rows() const {
    return list_ ? list_->widget()->findChildren<CaughtRowView *>() : QList<CaughtRowView *>();
}

void CaughtStripView::rebuild() {
    // There is no body on the first call, from the constructor. Later the old one leaves the
    // layout and is hidden at once, so it never shows beside its successor while its deletion is
    // pending.
    if (body_) {
        layout_->removeWidget(body_);
        body_->hide();
        // A dismiss button may be the sender: the old rows go once its press has ended.
        body_->deleteLater();
    }
    // These three point into the old body. They are cleared here because each branch below sets
    // only the ones it builds, and the others would be left dangling.
    list_ = nullptr;
    empty_ = nullptr;
    banner_ = nullptr;
    const std::optional<QString> &message = caught_.lastPersistenceError();

    if (caught_.items().isEmpty()) {
        body_ = new QWidget;
        QVBoxLayout *stack = stackOf(body_, 4, {16, 6, 16, 6});
        auto *invite = new QWidget;
        auto *row = new QHBoxLayout(invite);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // This stretch and the one after the text share the spare width equally, which centres the
        // sign and the text.
        row->addStretch(1);
        row->addWidget(
            new SymbolView(QStringLiteral("tray.and.arrow.down"), 10, Look::textTertiary()), 0,
            Qt::AlignVCenter);
        auto *text = new LookLabel(QStringLiteral("Drag a file onto the notch"),
                                   Look::sans(10, QFont::Medium), Look::textTertiary());
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        text->setToolTip(QStringLiteral(u"Shelf persists across launches \u2014 metadata only"));
        row->addWidget(text, 0, Qt::AlignVCenter);
        row->addStretch(1);
        stack->addWidget(invite);
        if (message) {
            banner_ = persistenceBanner(*message);
            stack->addWidget(banner_);
        }
        empty_ = body_;
        // One element that reads its texts together.
        QStringList words{text->text()};
        if (message)
            words << *message;
        AccessibleElement::mark(body_, QAccessible::StaticText);
        body_->setAccessibleName(words.join(QStringLiteral(". ")));
    } else {
        auto *content = new QWidget;
        QVBoxLayout *stack = stackOf(content, 4, {16, 4, 16, 4});
        if (message) {
            banner_ = persistenceBanner(*message);
            stack->addWidget(banner_);
        }
        auto *header = new LookLabel(QStringLiteral("CAUGHT"), Look::sans(8, QFont::DemiBold),
                                     Look::textTertiary());
        header->setContentsMargins(0, 0, 0, 1);
        header->setToolTip(QStringLiteral(u"Real, metadata-only \u2014 no content reads"));
        WorkAccessibility::markHeading(header);
        stack->addWidget(header);
        for (const CaughtItem &item : caught_.items()) {
            // The id is copied because `item` refers into the store's own list, which the removal
            // changes. The callback finds the item by id and not by position, so it stays right
            // when other items have come or gone.
            const QUuid id = item.id;
            stack->addWidget(new CaughtRowView(item, [this, id] { caught_.remove(id); }));
        }
        // Takes up any spare height, so that the rows stay together at the top.
        stack->addStretch(1);
        list_ = new QScrollArea;
        list_->setFrameShape(QFrame::NoFrame);
        // The content follows the width of the viewport. With the horizontal bar off, that makes
        // long names shorten instead of running out of sight.
        list_->setWidgetResizable(true);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list_->setAutoFillBackground(false);
        list_->viewport()->setAutoFillBackground(false);
        // The strip lies on the panel's own surface, whatever the style would paint.
        list_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                            "{ background: transparent; }"));
        LookScrollBars::onPanel(list_);
        content->setAutoFillBackground(false);
        list_->setWidget(content);
        // The strip's own vertical policy is Fixed, so this height decides how tall the strip is
        // while it holds items.
        list_->setFixedHeight(listHeight(caught_.items().size(), message.has_value()));
        list_->setAccessibleName(QStringLiteral("Caught items"));
        // The rows take the focus themselves; the list scrolls to the one that has it.
        list_->setFocusPolicy(Qt::NoFocus);
        WorkAccessibility::markRegion(list_);
        body_ = list_;
    }
    layout_->addWidget(body_);
    // Shows the new body right away when the strip is already visible, instead of waiting for the
    // layout to do it.
    body_->show();
    // The new body may have another height, so the layout around the strip is told to ask for its
    // size again.
    updateGeometry();
}

} // namespace overbrow
