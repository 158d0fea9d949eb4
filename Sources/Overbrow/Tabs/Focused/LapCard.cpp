/*
 * Builds the card once, in the constructor, from a Lap whose numbers are already worked out;
 * LapModel turns them into text. The text of each row goes into lines_ as its label is laid out,
 * and the joined list becomes the accessible name at the end, so what is read follows what is
 * drawn, top to bottom. Nothing here updates a card later, so a changed lap needs a new one.
 */
#include "Overbrow/Tabs/Focused/LapCard.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Tabs/Focused/LapModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace overbrow {

LapCard::LapCard(const Lap &lap, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    QFont headFont = Look::sans(9, QFont::DemiBold);
    headFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    column->addWidget(new LookLabel(QStringLiteral("LAP"), headFont, Look::textTertiary()));
    lines_ << QStringLiteral("LAP");

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    auto *title = new LookLabel(lap.title, Look::sans(11, QFont::DemiBold), Look::textPrimary());
    // The title takes whatever width the row has left, so a long one neither widens the card nor
    // pushes the span out.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    titleRow->addWidget(title, 1, Qt::AlignBottom);
    lines_ << lap.title;
    // A lap with a single step starts and ends at the same time and still shows "span 0s"; only a
    // missing date leaves the label out.
    if (const std::optional<QString> span = LapModel::spanText(lap.startedAt, lap.endedAt)) {
        titleRow->addSpacing(8);
        auto *spanLabel = new LookLabel(QStringLiteral("span ") + *span,
                                        Look::sans(9, QFont::Medium), Look::textTertiary());
        spanLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        titleRow->addWidget(spanLabel, 0, Qt::AlignBottom);
        lines_ << spanLabel->text();
    }
    column->addLayout(titleRow);

    const QString counts = LapModel::countsLine(lap);
    column->addWidget(new LookLabel(counts, Look::sans(9), Look::textSecondary()));
    lines_ << counts;
    // This tests whether a time is present, not whether it is above 0: two steps 300 s apart give
    // a sum of 0 and the row "agent active 0s", while a single step gives no row.
    if (lap.agentActiveTime) {
        const QString active =
            QStringLiteral("agent active ") + LapModel::durationText(lap.agentActiveTime);
        column->addWidget(new LookLabel(active, Look::sans(9), Look::textSecondary()));
        lines_ << active;
    }
    auto *handsOn = new LookLabel(QString::fromLatin1(LapModel::handsOnNotMeasuredCopy),
                                  Look::sans(9), Look::textTertiary());
    handsOn->setToolTip(handsOnHelp);
    column->addWidget(handsOn);
    lines_ << handsOn->text();

    AccessibleElement::mark(this, QAccessible::StaticText);
    // Must stay after the last append to lines_, since the name is joined once and a later line
    // would not be read.
    setAccessibleName(lines_.join(QStringLiteral(", ")));
}

void LapCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LookShapes::fill(painter, rect(), 8, TarnwickSurfaces::well());
}

} // namespace overbrow
