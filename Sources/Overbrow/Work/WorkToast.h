#pragma once

#include "Overbrow/Work/WorkPieces.h"

#include <functional>

namespace overbrow {

// The card in the window's lower right corner: a notice, or in the sample the news that the
// handoff is ready for review, beside the brand tile.
class WorkToast : public QWidget {
    Q_OBJECT
public:
    WorkToast(std::function<void()> review, std::function<void()> dismiss,
              QWidget *parent = nullptr);

    void showNotice(const QString &text);
    void showReady();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    WorkLabel *notice_;
    QWidget *ready_;
};

} // namespace overbrow
