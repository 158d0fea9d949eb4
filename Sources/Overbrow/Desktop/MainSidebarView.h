#pragma once

// The main window's sidebar: the destinations of the Today, Agents and You sections under
// their headers, then below a divider the account cluster (Models, Connections, Settings).
// A row sets the window's selection; the sidebar keeps none of its own.

#include "Overbrow/Desktop/MainDestination.h"

#include <QList>
#include <QWidget>

namespace overbrow {

class DesktopRowButton;

class MainSidebarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 232;

    explicit MainSidebarView(const MainDestination &selection, QWidget *parent = nullptr);

    // Shows the window's selection.
    void setSelection(const MainDestination &selection);
    const MainDestination &selection() const { return selection_; }
    // In the order they are drawn.
    const QList<DesktopRowButton *> &rows() const { return rows_; }
    DesktopRowButton *row(const QString &id) const;

    // "Inbox — partly built", "Settings — built".
    static QString rowAccessibleName(const MainDestination &destination);

signals:
    // Emitted when a row is pressed, with its destination (also the selected one).
    void chosen(const overbrow::MainDestination &destination);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DesktopRowButton *makeRow(const MainDestination &destination);
    void restyle();

    MainDestination selection_;
    QList<DesktopRowButton *> rows_;
    QList<MainDestination> destinations_;
};

} // namespace overbrow
