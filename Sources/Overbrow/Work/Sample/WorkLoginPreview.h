#pragma once

#include <QWidget>

namespace overbrow {

// A still picture of a browser window showing a sign-in page on a local preview, drawn in one
// piece: nothing in it reacts, and assistive technologies read it as one illustration.
class WorkLoginPreview : public QWidget {
    Q_OBJECT
public:
    explicit WorkLoginPreview(QWidget *parent = nullptr);

    static QString address();
    QSize sizeHint() const override { return QSize(300, 300); }
    QSize minimumSizeHint() const override { return QSize(260, 300); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace overbrow
