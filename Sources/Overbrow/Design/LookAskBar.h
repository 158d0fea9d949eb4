#pragma once

#include <QWidget>

class QLineEdit;

namespace overbrow {

class SymbolView;

// The single-line bar in which the user types a follow-up for the selected agent session:
// the sparkles symbol and a plain text field, on a dark capsule with a hairline border. The
// bar acts on nothing itself: its caller owns the text (textChanged reports every keystroke)
// and decides what Return does (returnPressed).
class LookAskBar : public QWidget {
    Q_OBJECT
public:
    LookAskBar(QString text, QString placeholder, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString placeholder() const;
    QLineEdit *field() const { return field_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(const QString &text);
    void returnPressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SymbolView *symbol_;
    QLineEdit *field_;
};

} // namespace overbrow
