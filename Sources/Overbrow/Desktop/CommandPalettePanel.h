#pragma once

// The command palette of the main window: a small panel that lists the window's destinations,
// narrowed by what is typed in its field, and jumps to the one that is clicked. Its query
// lives as long as the panel; the window makes a new panel each time the palette opens.

#include "Overbrow/Desktop/MainDestination.h"

#include <QList>
#include <QWidget>

#include <vector>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace overbrow {

class DesktopRowButton;
class LookEmptyState;

class CommandPalettePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int widest = 440;
    static constexpr int maximumResultsHeight = 360;

    explicit CommandPalettePanel(std::vector<MainDestination> destinations,
                                 QWidget *parent = nullptr);

    QLineEdit *field() const { return field_; }
    QString query() const;
    // The rows shown now, in order.
    const QList<DesktopRowButton *> &rows() const { return rows_; }
    LookEmptyState *emptyState() const { return empty_; }
    QAbstractButton *closeButton() const { return close_; }

    QSize sizeHint() const override;

signals:
    // Emitted when a row is clicked, with its destination.
    void chosen(const overbrow::MainDestination &destination);
    // Emitted when the panel's Close button is pressed.
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::vector<MainDestination> destinations_;
    QLineEdit *field_;
    QAbstractButton *close_;
    QScrollArea *results_;
    QVBoxLayout *list_;
    LookEmptyState *empty_;
    QList<DesktopRowButton *> rows_;
};

} // namespace overbrow
