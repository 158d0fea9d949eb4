#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace overbrow {

// A small indeterminate progress indicator: an arc that turns while it is shown.
class WorkSheetProgress : public QWidget {
    Q_OBJECT
public:
    explicit WorkSheetProgress(const QString &accessibleName, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace overbrow
