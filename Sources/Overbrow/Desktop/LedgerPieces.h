#pragma once

// The small pieces that the desktop ledger pages draw with: their texts (always plain, some
// selectable), the severity pill, the hairline divider and the scrolled page frame.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPainter;
class QVBoxLayout;

namespace overbrow {

namespace LedgerPieces {

enum class Select { no, yes };

// A wrapping text in the sans face at `size` points; ledger texts come from outside and are
// never read as markup. Its accessible name is the text.
QLabel *text(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
             Select select = Select::no, QWidget *parent = nullptr);

// A one-line text field on the pages' well with a rounded border, its text in the primary
// colour and its placeholder in the tertiary one.
QLineEdit *field(const QString &placeholder, qreal size, QWidget *parent = nullptr);

// "critical" and "high" (exactly so) in the stop colour, "medium" in the waiting colour, any
// other severity in the tertiary text colour.
QColor severityColor(const QString &severity);
// The severity pill: the word in 10-point semibold, 7 by 2 points of padding, in a capsule
// outline 0.75 points wide, text and outline in the severity's colour.
QSize pillSize(const QString &severity);
void paintPill(QPainter &painter, const QRectF &rect, const QString &severity);

// A one-point hairline across the page.
QWidget *divider(QWidget *parent = nullptr);

// The column of a page: a leading-aligned stack, `spacing` points apart with 24 points of
// padding, filling the width of a vertical scroll area on the page background that fills
// `owner`.
QVBoxLayout *pageColumn(QWidget *owner, int spacing = 12);
// The end of a page: a divider, then the footnote in small tertiary text.
void addFooter(QVBoxLayout *column, const QString &footnote);

// A stack laid on `owner`, `spacing` apart, indented `indent` on the leading edge and padded
// `paddingV` above and below.
QVBoxLayout *column(QWidget *owner, int spacing, int indent = 0, int paddingV = 0);
// A block of rows 8 points apart under its heading (13-point semibold, secondary), with the
// line that says it holds none when it is empty.
QVBoxLayout *block(QWidget *owner, const QString &heading, bool empty, const QString &noneLine);

} // namespace LedgerPieces

// The severity pill as a widget of its own, read as its word.
class LedgerSeverityPill : public QWidget {
    Q_OBJECT
public:
    explicit LedgerSeverityPill(QString severity, QWidget *parent = nullptr);

    const QString &severity() const { return severity_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString severity_;
};

} // namespace overbrow
