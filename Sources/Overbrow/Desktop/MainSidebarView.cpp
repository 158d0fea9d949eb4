/*
 * Lists the destinations as rows: three sections in a scroll area, with the account cluster fixed
 * below it. The rows come from makeRow(), which files each row and its destination in two parallel
 * lists that row() and restyle() read by the same index. A click stores the selection, restyles
 * the rows and then emits chosen(). setSelection() called from outside does the same without the
 * signal, so an owner can follow a change made elsewhere without being told of it again.
 */
#include "Overbrow/Desktop/MainSidebarView.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Desktop/DesktopPieces.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace overbrow {

namespace {

using Section = MainDestinationSection;

// Builds the whole style from nothing, so makeRow() and restyle() give a row the same look for the
// same state. Selection changes the ink, the title's weight and the selected flag; the dot depends
// on the build status alone.
DesktopRowButton::Style rowStyle(const MainDestination &destination, bool selected) {
    DesktopRowButton::Style style;
    const QColor ink = selected ? Look::textPrimary() : Look::textSecondary();
    style.symbol = destination.symbol;
    style.symbolSize = 13;
    style.symbolColor = ink;
    style.titleFont = Look::sans(13, selected ? QFont::DemiBold : QFont::Normal);
    style.titleColor = ink;
    style.dot = destination.isPartial() ? Look::waitFill() : Look::doneFill();
    style.paddingH = 8;
    style.paddingV = 5;
    style.selected = selected;
    return style;
}

} // namespace

MainSidebarView::MainSidebarView(const MainDestination &selection, QWidget *parent)
    : QWidget(parent), selection_(selection) {
    setFixedWidth(fixedWidth);
    setAccessibleName(QStringLiteral("Destinations"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    LookScrollBars::onPanel(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    auto *groups = new QWidget;
    groups->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(groups);
    column->setContentsMargins(12, 32, 12, 12);
    column->setSpacing(24);
    // The account section is absent here because its destinations go into the cluster below, which
    // does not scroll with the list.
    for (Section section : {Section::today, Section::agents, Section::you}) {
        auto *group = new QVBoxLayout;
        group->setSpacing(4);
        // Upper case is for the caption only: "Today" is shown as "TODAY", while the raw value
        // remains the section's identity.
        LookLabel *header =
            DesktopPieces::caption(MainDestinationSections::rawValue(section).toUpper());
        header->setContentsMargins(0, 0, 0, 4);
        group->addWidget(header);
        for (const MainDestination &d : MainDestinationCatalog::destinations(section))
            group->addWidget(makeRow(d));
        column->addLayout(group);
    }
    // Takes the spare height, so the groups stay at the top of a tall window instead of spreading
    // out.
    column->addStretch(1);
    scroll->setWidget(groups);
    outer->addWidget(scroll, 1);
    outer->addWidget(DesktopPieces::divider());

    auto *cluster = new QVBoxLayout;
    cluster->setContentsMargins(12, 12, 12, 12);
    cluster->setSpacing(4);
    for (const MainDestination &d : MainDestinationCatalog::accountCluster())
        cluster->addWidget(makeRow(d));
    outer->addLayout(cluster);
}

// Says in words what the row's dot shows only by colour; a fully built Inbox reads "Inbox —
// built".
QString MainSidebarView::rowAccessibleName(const MainDestination &destination) {
    return destination.title + QStringLiteral(u" — ") +
           (destination.isPartial() ? QStringLiteral("partly built") : QStringLiteral("built"));
}

DesktopRowButton *MainSidebarView::makeRow(const MainDestination &destination) {
    auto *row = new DesktopRowButton(destination.title,
                                     rowStyle(destination, destination.id == selection_.id));
    row->setAccessibleName(rowAccessibleName(destination));
    row->setObjectName(QStringLiteral("destination:") + destination.id);
    // The destination is captured by value, because the parameter can refer into the temporary
    // vector from destinations(), which is gone once the constructor's loop ends.
    connect(row, &QAbstractButton::clicked, this, [this, destination] {
        // Done before the signal, so a slot that looks at the rows already finds the new
        // selection. The signal also goes out when the selected row is clicked again.
        setSelection(destination);
        emit chosen(destination);
    });
    // The two lists must grow together: an index has to mean the same row in both.
    rows_ << row;
    destinations_ << destination;
    return row;
}

// Gives null for an id that has no row, so callers have to check.
DesktopRowButton *MainSidebarView::row(const QString &id) const {
    for (qsizetype i = 0; i < destinations_.size(); ++i)
        if (destinations_[i].id == id)
            return rows_[i];
    return nullptr;
}

void MainSidebarView::setSelection(const MainDestination &selection) {
    selection_ = selection;
    restyle();
}

void MainSidebarView::restyle() {
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        // Compared by id, so a selection that has no row leaves every row unselected.
        const bool selected = destinations_[i].id == selection_.id;
        // Only rows whose state differs get a new style: moving from Inbox to Agents touches two
        // rows.
        if (rows_[i]->isSelected() != selected)
            rows_[i]->setStyle(rowStyle(destinations_[i], selected));
    }
}

void MainSidebarView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QColor ink = Look::ink();
    // Scales the ink's own alpha instead of replacing it: an alpha of 0.8 becomes 0.44.
    ink.setAlphaF(ink.alphaF() * 0.55);
    painter.fillRect(rect(), ink);
}

} // namespace overbrow
