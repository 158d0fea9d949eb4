#pragma once

#include "Overbrow/Work/Sheets/WorkSheetState.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace overbrow {

// A file attached in a dialog: a file tile, the name and the detail (each shortened in the
// middle when too long) and a remove control. The path is not shown.
class WorkSheetAttachmentRow : public QWidget {
    Q_OBJECT
public:
    WorkSheetAttachmentRow(const WorkAttachment &attachment, bool disabled,
                           std::function<void()> remove, QWidget *parent = nullptr);

    QAbstractButton *removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *remove_;
};

} // namespace overbrow
