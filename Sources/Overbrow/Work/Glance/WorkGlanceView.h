#pragma once

#include "Overbrow/Work/Glance/WorkGlanceActions.h"
#include "Overbrow/Work/WorkBoard.h"

#include <QWidget>

class QVBoxLayout;

namespace overbrow {

// The compact Work board of the menu-bar popover: header, the board's state (connecting,
// unreachable, no work, or up to two needs-you cards and three pinned work rows), a divider
// and a footer. It shows the board it is given and changes nothing: every click calls one
// of its actions.
class WorkGlanceView : public QWidget {
    Q_OBJECT
public:
    static constexpr int glanceWidth = 382;

    WorkGlanceView(WorkBoard board, WorkGlanceActions actions, QWidget *parent = nullptr);

    const WorkBoard &board() const { return board_; }
    // Shows another board; nothing is rebuilt when it equals the one shown.
    void setBoard(WorkBoard board);

    // The title of the unreachable state.
    static QString unreachableTitle(const WorkBoard &board);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *header();
    QWidget *content();
    QWidget *loaded();
    QWidget *attentionCard(const WorkAttention &entry);
    QWidget *moreLink(const QString &text, std::function<void()> action);
    QWidget *footer();

    WorkBoard board_;
    WorkGlanceActions actions_;
    QVBoxLayout *root_;
    bool dark_;
};

} // namespace overbrow
