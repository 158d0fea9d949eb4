#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace overbrow {

// A rounded square tinted with `tint` at opacity 0.14 with the symbol centred over it in
// `tint`: the tile of empty states and banner cards.
class LookIconTile : public QWidget {
    Q_OBJECT
public:
    LookIconTile(QString icon, QColor tint, qreal side, qreal radius, qreal symbolSize,
                 QWidget *parent = nullptr);

    QString icon() const { return icon_; }
    QColor tint() const { return tint_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString icon_;
    QColor tint_;
    qreal side_;
    qreal radius_;
    qreal symbolSize_;
};

} // namespace overbrow
