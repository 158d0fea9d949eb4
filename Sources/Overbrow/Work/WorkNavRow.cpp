/*
 * Lays out one sidebar row and keeps its colours, weight and texts in step with its title, count
 * and selection. The look is derived from `selected_` in one place, which runs at the end of
 * construction and after each change of selection.
 */
#include "Overbrow/Work/WorkNavRow.h"

#include "Overbrow/Work/WorkSymbol.h"

#include <QHBoxLayout>

namespace overbrow {

WorkNavRow::WorkNavRow(const QString &title, const QString &symbol, WorkRoute route,
                       QWidget *parent)
    : WorkFrame(std::nullopt, std::nullopt, 7, parent), route_(std::move(route)),
      icon_(new WorkSymbolImage(symbol, 11, WorkColor::muted)),
      title_((new WorkLabel(title, 12, QFont::Normal, WorkColor::muted))->elided()),
      badge_(new WorkLabel(QString(), 12, QFont::Normal, WorkColor::accentText)) {
    setObjectName(QStringLiteral("workNav"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(8);
    icon_->setFixedWidth(14);
    layout->addWidget(icon_);
    // The stretch gives the title all the spare width, which keeps the badge at the far end.
    layout->addWidget(title_, 1);
    badge_->setObjectName(QStringLiteral("workBadge"));
    badge_->hide();
    layout->addWidget(badge_);
    setCursor(Qt::PointingHandCursor);
    setTitle(title);
    // Called directly because `setSelected(false)` would return early on a new row and leave it
    // without its look.
    applyLook();
}

void WorkNavRow::setTitle(const QString &title) {
    title_->setFullText(title);
    setProperty("workTitle", title);
    workSetPlainToolTip(this, title);
    setAccessibleName(title);
}

void WorkNavRow::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    applyLook();
}

void WorkNavRow::setBadge(std::optional<int> badge) {
    // No count, 0 and negative counts clear and hide the badge; 1 shows "1".
    const bool shown = badge && *badge >= 1;
    badge_->setFullText(shown ? QString::number(*badge) : QString());
    badge_->setVisible(shown);
}

void WorkNavRow::applyLook() {
    setFill(selected_ ? std::optional(WorkColor::surface) : std::nullopt);
    setProperty("workSelected", selected_);
    const WorkDynamicColor color = selected_ ? WorkColor::ink : WorkColor::muted;
    const QFont::Weight weight = selected_ ? QFont::Bold : QFont::Normal;
    icon_->setWorkColor(color);
    title_->setColor(color);
    title_->setFont(WorkFont::system(12, weight));
    // The badge follows the weight only and keeps its accent colour in both states.
    badge_->setFont(WorkFont::system(12, weight));
}

} // namespace overbrow
