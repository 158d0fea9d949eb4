#pragma once

// The texts of the dialog kit: the large heading, the small field label and the hint line of
// a footer.

#include <QString>
#include <QWidget>

namespace overbrow {

class WorkLabel;

// A heading over a dialog's form: the title in 18 pt semibold over a muted explanation; both
// wrap.
class WorkSheetHeading : public QWidget {
    Q_OBJECT
public:
    WorkSheetHeading(const QString &title, const QString &text, QWidget *parent = nullptr);
};

// The name of the field below it, 11 pt bold.
class WorkSheetFieldLabel : public QWidget {
    Q_OBJECT
public:
    explicit WorkSheetFieldLabel(const QString &text, QWidget *parent = nullptr);
    QString text() const;

private:
    WorkLabel *label_;
};

// A faint hint of at most two lines; the second is cut at its end when the text is longer.
class WorkSheetHint : public QWidget {
    Q_OBJECT
public:
    explicit WorkSheetHint(const QString &text, QWidget *parent = nullptr);
    const QString &text() const { return text_; }
    // The lines drawn at this width.
    QStringList lines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
};

} // namespace overbrow
