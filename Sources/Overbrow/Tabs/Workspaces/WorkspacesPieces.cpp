/*
 * Builds the labels, columns and menu pill that the tab's sections are put together from. The
 * functions return new widgets or layouts, and the caller adds them to a page; emptyLine() and
 * noteLine() are fixed styles on top of wrapped() and selectable().
 */
#include "Overbrow/Tabs/Workspaces/WorkspacesPieces.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QMenu>
#include <QVBoxLayout>

namespace overbrow {

// The base gets an empty action because the press is taken from the clicked signal. The menu is a
// child of the pill and goes with it.
MenuPill::MenuPill(QString title, QWidget *parent)
    : LookGhostPill(std::move(title), std::function<void()>(), parent), menu_(new QMenu(this)) {
    connect(this, &QAbstractButton::clicked, this, &MenuPill::openMenu);
}

QAction *MenuPill::addItem(const QString &text, std::function<void()> chosen) {
    // Qt reads a single "&" as the mark of a shortcut letter, so "R&D" is passed as "R&&D".
    return menu_->addAction(QString(text).replace(u'&', QStringLiteral("&&")), this,
                            std::move(chosen));
}

void MenuPill::openMenu() {
    // The menu opens at the pill's lower left corner; an empty one does not open.
    if (!menu_->isEmpty())
        menu_->popup(mapToGlobal(QPoint(0, height())));
}

namespace WorkspacesPieces {

QVBoxLayout *itemColumn(QWidget *widget, int spacing) {
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    return column;
}

LookLabel *text(const QString &text, const QFont &font, const QColor &color) {
    auto *label = new LookLabel(text, font, color);
    // The ignored width lets a long text be cut instead of widening the page.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

LookLabel *wrapped(const QString &text, const QFont &font, const QColor &color) {
    auto *label = new LookLabel(text, font, color);
    label->setMaximumLines(0);
    return label;
}

SelectableLabel *selectable(const QString &text, const QFont &font, const QColor &color,
                            int lines) {
    return new SelectableLabel(text, font, color, lines);
}

LookLabel *emptyLine(const QString &text) {
    return wrapped(text, Look::sans(12), Look::textTertiary());
}

SelectableLabel *noteLine(const QString &text) {
    return selectable(text, Look::sans(12), Look::textSecondary());
}

} // namespace WorkspacesPieces

} // namespace overbrow
