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
class QScrollArea;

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

// A vertical scroll area over `content` on the page background, the content filling its
// width.
QScrollArea *pageScroll(QWidget *content, QWidget *parent = nullptr);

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
