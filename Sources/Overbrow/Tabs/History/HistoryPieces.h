#pragma once

// The small drawn pieces of a session's stored past that the session history view, the
// focused page's replay and the Replay tab share: the capsule chip of a kind or an outcome,
// the colours of an outcome chip, the hairline divider between rows, and the empty state of
// a session with no recorded activity.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace overbrow {

// A label on a capsule: sans 9 semibold, tracking 0.5, padded 6 by 2. Read as its text.
class HistoryChip : public QWidget {
    Q_OBJECT
public:
    HistoryChip(QString text, QColor textColor, QColor fill, QWidget *parent = nullptr);

    QString text() const { return text_; }
    QColor textColor() const { return textColor_; }
    QColor fill() const { return fill_; }

    static QFont chipFont();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QColor textColor_;
    QColor fill_;
};

// A kind label on the well, in the secondary text colour.
HistoryChip *kindChip(const QString &label);
// An outcome or decision label, tinted by its tone: the stop or done colour on a faint fill of
// the same colour, else the secondary text colour on the well.
HistoryChip *outcomeChip(const QString &label);

// A hairline 0.5 point high across the width, starting `inset` points from the leading edge.
class HairlineDivider : public QWidget {
    Q_OBJECT
public:
    explicit HairlineDivider(int inset, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {0, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int inset_;
};

// The clock symbol, "NO RECORDED ACTIVITY" and the description, centred across the width
// with `padding` above and below; one element for a reader.
class NoRecordedActivity : public QWidget {
    Q_OBJECT
public:
    NoRecordedActivity(const QString &description, int padding, QWidget *parent = nullptr);
    static QString title() { return QStringLiteral("NO RECORDED ACTIVITY"); }
    QString description() const { return description_; }

private:
    QString description_;
};

} // namespace overbrow
