/*
 * Builds and paints one row of the shelf for a single caught item. The constructor lays out
 * everything once from its own copy of the item, and nothing updates the row afterwards, so a
 * changed item needs a new row. The static helpers supply the texts and the reveal action, while
 * dismissing is left to the callback handed in. Painting draws the rounded background and, from
 * the shared focus mark, a ring on top.
 */
#include "Overbrow/Tabs/Caught/CaughtRowView.h"

#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Platform/FileManagerReveal.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkSymbol.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace overbrow {

// The parameter is moved into item_ before the body runs, so everything below must read item_;
// `item` is moved from by then.
CaughtRowView::CaughtRowView(CaughtItem item, std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), item_(std::move(item)) {
    // Tab reaches the row, a mouse click does not.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(8);

    row->addWidget(new StateChip(CaughtItem::kindLabel(item_.kind), Look::glacier()), 0,
                   Qt::AlignVCenter);
    auto *name = new SelectableLabel(item_.name, DataText::dataFont(11), Look::textSecondary());
    // Cutting in the middle keeps both the start of a long name and its end, where a file's
    // extension is.
    name->setElideMode(Qt::ElideMiddle);
    name->setTextInteractionFlags(Qt::NoTextInteraction);
    // The path is what was dropped: shown literally.
    workSetPlainToolTip(name, item_.path);
    // The name has the only stretch factor in the row, so it takes the width left over and is what
    // shrinks when space is short.
    row->addWidget(name, 1, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(
        new SelectableLabel(sizeText(item_), DataText::dataFont(10), Look::textTertiary()), 0,
        Qt::AlignVCenter);

    const bool file = item_.kind == CaughtItem::Kind::file;
    PillButton::Style style{Look::sans(9, QFont::DemiBold),
                            Look::textSecondary(),
                            Look::pill(true),
                            8,
                            8,
                            2,
                            Look::textTertiary()};
    // The lambda holds its own copy of the item, so a press needs nothing from the row itself.
    reveal_ =
        new PillButton(QStringLiteral("Reveal"), style, [item = item_] { revealInFinder(item); });
    // For a URL or a text the button stays in place but disabled, and the tooltip from revealHelp
    // gives the reason.
    reveal_->setEnabled(file);
    reveal_->setToolTip(revealHelp(item_.kind));
    reveal_->setCursor(Qt::PointingHandCursor);
    row->addWidget(reveal_, 0, Qt::AlignVCenter);

    dismiss_ = new SymbolButton(QStringLiteral("xmark"), 8, Look::textSecondary(), 14,
                                QStringLiteral("Dismiss"));
    dismiss_->setToolTip(QStringLiteral("Dismiss from the shelf"));
    // Calling an empty std::function throws, so without a callback the button is left unconnected
    // and a press does nothing. With `this` as context the connection ends with the row.
    if (onDismiss)
        connect(dismiss_, &QAbstractButton::clicked, this,
                [onDismiss = std::move(onDismiss)] { onDismiss(); });
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);

    WorkAccessibility::markCombined(this);
    setAccessibleName(accessibilityLabel(item_));
}

QString CaughtRowView::accessibilityWord(CaughtItem::Kind kind) {
    return CaughtItem::kindRawValue(kind);
}

QString CaughtRowView::accessibilityLabel(const CaughtItem &item) {
    return QStringLiteral("Caught ") + accessibilityWord(item.kind) + QStringLiteral(": ") +
           item.name + QStringLiteral(", metadata only");
}

QString CaughtRowView::sizeText(const CaughtItem &item) {
    return item.sizeLabel().value_or(QStringLiteral(u"\u2014"));
}

QString CaughtRowView::revealHelp(CaughtItem::Kind kind) {
    if (kind == CaughtItem::Kind::file)
        return QStringLiteral(u"Select the file in the file manager \u2014 a file-manager-side "
                              u"action; the shell never reads contents or executes");
    return QStringLiteral(u"Reveal is a file-manager action on caught FILES only \u2014 URLs and "
                          u"text are not filesystem items");
}

void CaughtRowView::revealInFinder(const CaughtItem &item) {
    FileManagerReveal::reveal(item.path);
}

void CaughtRowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The background goes first so that the ring lies over it; both use the radius 12, which keeps
    // the ring on the edge of the fill.
    LookShapes::fill(painter, rect(), 12, Look::well(true));
    if (focus_.isShown(this))
        paintWorkFocusRing(painter, rect(), 12, Look::textPrimary());
}

// The mark sees the event before the repaint is asked for, because paintEvent takes from it
// whether to draw the ring.
void CaughtRowView::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QWidget::focusInEvent(event);
    update();
}

void CaughtRowView::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    // Without this repaint the ring drawn while the row had the focus could stay on screen.
    update();
}

} // namespace overbrow
