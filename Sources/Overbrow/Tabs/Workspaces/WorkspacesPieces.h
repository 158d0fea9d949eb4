#pragma once

// The small pieces the Workspaces tab is drawn with: its columns, its plain and selectable
// texts, and the ghost pill that opens a menu.

#include "Overbrow/Design/LookGhostPill.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QVBoxLayout;
class QWidget;

namespace overbrow {

class LookLabel;
class SelectableLabel;

// A ghost pill whose press opens its menu under it (a pull-down menu), read by its name.
class MenuPill : public LookGhostPill {
    Q_OBJECT
public:
    explicit MenuPill(QString title, QWidget *parent = nullptr);
    QMenu *menu() const { return menu_; }
    // An item shown as plain text (an "&" in a workspace's name stays an "&").
    QAction *addItem(const QString &text, std::function<void()> chosen);

private:
    void openMenu();
    QMenu *menu_;
};

namespace WorkspacesPieces {

// A column on `widget` with its items at the leading edge, `spacing` apart.
QVBoxLayout *itemColumn(QWidget *widget, int spacing);
// One line, cut at its end.
LookLabel *text(const QString &text, const QFont &font, const QColor &color);
// Wrapped to the width.
LookLabel *wrapped(const QString &text, const QFont &font, const QColor &color);
// Wrapped (or at most `lines` lines), selectable.
SelectableLabel *selectable(const QString &text, const QFont &font, const QColor &color,
                            int lines = 0);
// What a list shows when it is empty: sans 12 in the tertiary colour.
LookLabel *emptyLine(const QString &text);
// An outcome under the line it concerns: sans 12 in the secondary colour, selectable.
SelectableLabel *noteLine(const QString &text);

} // namespace WorkspacesPieces

} // namespace overbrow
