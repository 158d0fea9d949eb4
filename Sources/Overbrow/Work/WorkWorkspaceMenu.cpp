/*
 * Keeps a tool button and its drop-down menu in step with the workspace name, list and selection
 * given through the setters. Each setter compares with what it stored last and returns early when
 * nothing changed; otherwise the list setter rebuilds the whole menu. Choosing an entry only calls
 * the matching callback, so the selection shown changes when the owner calls setWorkspaces again.
 */
#include "Overbrow/Work/WorkWorkspaceMenu.h"

#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QEvent>
#include <QMenu>

namespace overbrow {

namespace {

// Names come from the service: a tool button or a menu item would read "&" as a mnemonic.
QString literal(QString text) {
    // "R&D" becomes "R&&D", which Qt draws as "R&D" again.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

WorkWorkspaceMenu::WorkWorkspaceMenu(Actions actions, QWidget *parent)
    : WorkMenuButton(parent), actions_(std::move(actions)), menu_(new QMenu(this)) {
    setObjectName(QStringLiteral("workWorkspaceMenu"));
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setFont(WorkFont::system(12, QFont::Normal));
    setAccessibleName(QStringLiteral("Workspace"));
    menu_->setAccessibleName(QStringLiteral("Workspace"));
    applyStyle();
    setMenu(menu_);
    // Puts the fixed entries in place before any list arrives.
    fill();
}

void WorkWorkspaceMenu::setWorkspaceName(const QString &name) {
    // The text test lets a first call with an empty name through, since name_ starts out empty
    // too.
    if (name == name_ && !text().isEmpty())
        return;
    name_ = name;
    // Shortened to 180 pixels before the ampersands are doubled, so that the width is measured on
    // the text as drawn and no doubled pair is cut in half.
    setText(literal(fontMetrics().elidedText(name, Qt::ElideRight, 180)));
}

void WorkWorkspaceMenu::setWorkspaces(const QList<TarnwickWorkspace> &workspaces,
                                      const std::optional<QString> &selectedID) {
    if (filled_ && workspaces == workspaces_ && selectedID == selectedID_)
        return;
    workspaces_ = workspaces;
    selectedID_ = selectedID;
    fill();
}

void WorkWorkspaceMenu::fill() {
    filled_ = true;
    menu_->clear();
    for (const auto &workspace : workspaces_) {
        // Copied into the action, because a later setWorkspaces replaces the list while the entry
        // may still exist.
        const QString id = workspace.id;
        menu_->addAction(literal(workspace.name), this, [this, id] {
            if (actions_.select)
                actions_.select(id);
        });
    }
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("New workspace…"), this, [this] {
        if (actions_.create)
            actions_.create();
    });
    // The invite entry appears only when the selected identifier is found in the list.
    if (selectedID_) {
        for (const auto &workspace : workspaces_) {
            if (workspace.id != *selectedID_)
                continue;
            const TarnwickWorkspace target = workspace;
            menu_->addAction(QStringLiteral("Invite people…"), this, [this, target] {
                if (actions_.invite)
                    actions_.invite(target);
            });
            break;
        }
    }
    menu_->addAction(QStringLiteral("Refresh"), this, [this] {
        if (actions_.refresh)
            actions_.refresh();
    });
}

void WorkWorkspaceMenu::applyStyle() {
    const QString ink = WorkColor::ink.current().name();
    // Palette events that leave the ink as it was do not restyle the button.
    if (ink == styledColor_)
        return;
    styledColor_ = ink;
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 4px 9px; "
                                 "text-align: left; color: %1; }"
                                 "QToolButton::menu-indicator { image: none; }")
                      .arg(ink));
}

void WorkWorkspaceMenu::changeEvent(QEvent *event) {
    // The style sheet holds the ink as a fixed value, so a palette change has to read it anew.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyStyle();
    WorkMenuButton::changeEvent(event);
}

} // namespace overbrow
