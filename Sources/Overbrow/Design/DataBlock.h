#pragma once

// A labelled block that shows its content as data: the label (sans 9 semibold, tertiary) over
// the content, 4 points apart, padded 8 on every side, spanning the full width with both at
// the leading edge, on a well of radius 12 with a hairline inside its edge. It shows its
// content as given and interprets nothing.

#include <QString>
#include <QWidget>

namespace overbrow {

class LookLabel;

class DataBlock : public QWidget {
    Q_OBJECT
public:
    // The block takes over `data`. A content without an accessible name is named by the label.
    DataBlock(QString label, QWidget *data, QWidget *parent = nullptr);

    QString label() const;
    void setLabel(const QString &label);
    LookLabel *labelView() const { return label_; }
    QWidget *data() const { return data_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LookLabel *label_;
    QWidget *data_;
};

} // namespace overbrow
