/*
 * Shows a filter field over a list of pages, and an empty state when nothing matches. Each change
 * of the text runs the filter over the full list given at construction, replaces all row buttons
 * and fits the panel's height to them. The panel opens no page and does not close itself: it emits
 * a signal for a chosen row or a press on Close and leaves the rest to whoever is connected.
 */
#include "Overbrow/Desktop/CommandPalettePanel.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Desktop/CommandPalette.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

namespace overbrow {

namespace {

// The section's raw value stands at the trailing end, so pages with similar titles can be told
// apart.
DesktopRowButton::Style rowStyle(const MainDestination &destination) {
    DesktopRowButton::Style style;
    style.symbol = destination.symbol;
    style.symbolSize = 13;
    style.symbolColor = Look::textSecondary();
    style.titleFont = Look::sans(13);
    style.titleColor = Look::textPrimary();
    style.trailingText = MainDestinationSections::rawValue(destination.section);
    style.trailingFont = Look::sans(11);
    style.trailingColor = Look::textTertiary();
    style.paddingH = 0;
    style.paddingV = 4;
    return style;
}

} // namespace

CommandPalettePanel::CommandPalettePanel(std::vector<MainDestination> destinations, QWidget *parent)
    : QWidget(parent), destinations_(std::move(destinations)) {
    setAccessibleName(QStringLiteral("Commands"));
    setMaximumWidth(widest);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(
        DesktopPieces::line(QStringLiteral("Commands"), 15, QFont::DemiBold, Look::textPrimary()));
    header->addStretch(1);
    close_ = new PillButton(QStringLiteral("Close"),
                            PillButton::bare(Look::sans(12), Look::textSecondary()),
                            [this] { emit dismissed(); });
    header->addWidget(close_);
    column->addLayout(header);

    field_ = DesktopPieces::field(QStringLiteral("Filter pages"));
    connect(field_, &QLineEdit::textChanged, this, &CommandPalettePanel::refresh);
    column->addWidget(field_);

    results_ = new QScrollArea;
    results_->setFrameShape(QFrame::NoFrame);
    results_->setWidgetResizable(true);
    results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area itself takes no keyboard focus, so tabbing does not stop on it.
    results_->setFocusPolicy(Qt::NoFocus);
    LookScrollBars::onPanel(results_);
    results_->setMaximumHeight(maximumResultsHeight);
    results_->viewport()->setAutoFillBackground(false);
    auto *listHost = new QWidget;
    listHost->setAutoFillBackground(false);
    list_ = new QVBoxLayout(listHost);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(4);
    list_->setAlignment(Qt::AlignTop);
    results_->setWidget(listHost);
    column->addWidget(results_);

    empty_ = new LookEmptyState(QStringLiteral("magnifyingglass"), Look::textTertiary(),
                                QStringLiteral("No pages"),
                                QStringLiteral("No destination title matches that."));
    column->addWidget(empty_);
    // Comes last because refresh() uses the field, the list, the scroll area and the empty state,
    // all of which must exist by then.
    refresh();
}

QString CommandPalettePanel::query() const {
    return field_->text();
}

void CommandPalettePanel::refresh() {
    for (DesktopRowButton *row : rows_) {
        // Deletion waits for the event loop, so a row is not destroyed while its own click is
        // still being handled. Hiding it at once takes it out of the layout until then.
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const std::vector<MainDestination> shown = CommandPalette::filter(query(), destinations_);
    for (const MainDestination &d : shown) {
        auto *row = new DesktopRowButton(d.title, rowStyle(d));
        row->setObjectName(QStringLiteral("command:") + d.id);
        // The destination is captured by value, since the filtered list ends with this call while
        // the button lives on.
        connect(row, &QAbstractButton::clicked, this, [this, d] { emit chosen(d); });
        list_->addWidget(row);
        rows_ << row;
    }
    // Exactly one of the list and the empty state is visible.
    results_->setVisible(!shown.empty());
    empty_->setVisible(shown.empty());
    // The list is as tall as its rows, up to its cap; then it scrolls.
    int height = 0;
    // Each row adds its height plus the spacing, one gap too many, which the 4 below takes off
    // again: three rows of 24 give 3 × 28 − 4 = 80. That 4 must match the list's spacing. With no
    // rows, max() turns −4 into 0.
    for (DesktopRowButton *row : rows_)
        height += row->sizeHint().height() + list_->spacing();
    results_->setFixedHeight(std::min(maximumResultsHeight, std::max(0, height - 4)));
    updateGeometry();
    // As a child the panel sets its own size to the new hint; without a parent its size is left
    // alone.
    if (parentWidget())
        adjustSize();
}

// The width is fixed at the cap, so the panel does not grow and shrink sideways as the matches
// change.
QSize CommandPalettePanel::sizeHint() const {
    return {widest, QWidget::sizeHint().height()};
}

void CommandPalettePanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill goes first, or it would cover the hairline.
    LookShapes::fill(painter, QRectF(rect()), 16, Look::ink());
    LookShapes::strokeInside(painter, QRectF(rect()), 16, TarnwickSurfaces::cardHairline(), 0.5);
}

} // namespace overbrow
