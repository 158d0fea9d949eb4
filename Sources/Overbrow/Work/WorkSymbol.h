#pragma once

#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QString>

#include <QAbstractButton>

namespace overbrow {

// A symbol image of the Work look at a text size, in a Work colour that follows the
// appearance.
class WorkSymbolImage : public SymbolView {
    Q_OBJECT
public:
    WorkSymbolImage(QString name, int pixelSize, WorkDynamicColor color, QWidget *parent = nullptr);
    void setWorkColor(WorkDynamicColor color);

protected:
    void changeEvent(QEvent *event) override;

private:
    WorkDynamicColor color_;
};

QWidget *workSymbol(const QString &name, int pixelSize, WorkDynamicColor color);
// The product's mark at a size (without the cream tile).
QWidget *workBrandMarkImage(int size);
// A tooltip that shows the text as it is, never as markup; it is also the widget's accessible
// description.
void workSetPlainToolTip(QWidget *widget, const QString &text);
QString workPlainToolTip(const QString &text);

// A button that is only a symbol image.
class WorkSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    WorkSymbolButton(QString symbol, int pixelSize, WorkDynamicColor color,
                     QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString symbol_;
    int size_;
    WorkDynamicColor color_;
    WorkFocusMark focus_;
};

} // namespace overbrow
