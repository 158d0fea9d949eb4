#pragma once

#include "Overbrow/Work/WorkBoard.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace overbrow {

// The Work board inside the open notch: the same board as the popover glance in a lighter,
// text-only form on the notch's dark background, between the stage's own header and footer.
// Texts that name no font of their own take the font the stage gives it.
class WorkNotchGlance : public QWidget {
    Q_OBJECT
public:
    WorkNotchGlance(WorkBoard board, std::function<void(const WorkAttention &)> openAttention,
                    std::function<void(const WorkItem &)> openItem,
                    std::function<void()> openNeedsYou, std::function<void()> openAll,
                    QColor secondary, QWidget *parent = nullptr);

    const WorkBoard &board() const { return board_; }
    // Shows another board; nothing is rebuilt when it equals the one shown.
    void setBoard(WorkBoard board);

    static QString unreachableTitle(const WorkBoard &board);

    // The notch's fixed colours.
    static QColor attentionFill() { return QColor(0x2A, 0x1B, 0x14); }
    static QColor attentionStroke() { return QColor(0x4A, 0x2C, 0x1E); }
    static QColor questionColor() { return QColor(0xCD, 0xBF, 0xB5); }

private:
    void rebuild();
    void loaded();
    QWidget *heading(const QString &text, int top);
    QWidget *text(const QString &text, QColor color, int maxLines);
    QWidget *link(const QString &text, std::function<void()> action);
    QWidget *attentionRow(const WorkAttention &entry);
    QWidget *workRow(const WorkItem &item);

    WorkBoard board_;
    std::function<void(const WorkAttention &)> openAttention_;
    std::function<void(const WorkItem &)> openItem_;
    std::function<void()> openNeedsYou_;
    std::function<void()> openAll_;
    QColor secondary_;
    QVBoxLayout *root_;
};

} // namespace overbrow
