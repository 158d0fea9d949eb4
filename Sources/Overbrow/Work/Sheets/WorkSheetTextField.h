#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

namespace overbrow {

// A single-line plain text field of the Work dialogs, 12 pt, on a card of radius 8. Text set
// from the dialog's side is shown without being reported back as an edit.
class WorkSheetTextField : public QWidget {
    Q_OBJECT
public:
    WorkSheetTextField(const QString &placeholder, const QString &text,
                       const QString &accessibleName, QWidget *parent = nullptr);

    QLineEdit *field() const { return field_; }
    QString text() const;
    void setText(const QString &text);

signals:
    void textEdited(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLineEdit *field_;
};

} // namespace overbrow
