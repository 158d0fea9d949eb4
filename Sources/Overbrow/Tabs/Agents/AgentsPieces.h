#pragma once

// The small drawn pieces of the Agents tab that several of its views share: a selectable text
// that keeps to a number of lines, a capped data text, the tinted pill buttons of the approval
// controls, limit card, ask bar and filters, the header's dot pills and its session dots, and
// the section caption.

#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/PlainField.h"
#include "Overbrow/Intake/IntakeTypes.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

namespace overbrow {

class LookLabel;

// Plain text the user can select and copy: one line cut at its end (the default), wrapped
// without limit (0) or wrapped to at most n lines, the last one cut at its end. A reader reads
// the whole text.
class SelectableLabel : public QLabel {
    Q_OBJECT
public:
    SelectableLabel(QString text, QFont font, QColor color, int maximumLines = 1,
                    QWidget *parent = nullptr);

    const QString &fullText() const { return full_; }
    void setFullText(const QString &text);
    void setColor(const QColor &color);
    QColor color() const { return color_; }
    int maximumLines() const { return maxLines_; }
    // Where a text too long for its lines is cut: at the end (the default) or in the middle.
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QStringList lines(int width) const;
    // The text cut once in its middle so that it wraps into the lines at the width.
    QString middleCut(int width) const;
    void relayout();

    QString full_;
    QColor color_;
    int maxLines_;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    // Lays the text out as the notch's labels do; never shown.
    std::unique_ptr<LookLabel> measure_;
};

// Verbatim data kept to at most `maximumLines` laid-out lines; when it is longer, the last line
// ends in an ellipsis. Selecting and copying still reaches the whole text.
class CappedDataText : public DataText {
    Q_OBJECT
public:
    CappedDataText(QString text, QColor color, int maximumLines, QString accessibleName = {},
                   QWidget *parent = nullptr);

    // Whether the text needs more lines than it shows at its current width.
    bool isCut() const { return isCutAt(width()); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int lineHeight() const;
};

// A plain button whose face is its title in one colour on a filled rounded rectangle (or a
// capsule), as the Agents tab's small action pills are. Disabled, its title takes the
// disabled colour when one is given and dims otherwise.
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        QFont font;
        QColor text;
        QColor fill;
        qreal radius = 8; // negative: a capsule
        qreal paddingH = 8;
        qreal paddingV = 4;
        std::optional<QColor> disabledText;
    };

    PillButton(QString title, Style style, std::function<void()> action = {},
               QWidget *parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString &title);
    const Style &style() const { return style_; }
    void setStyle(const Style &style);

    // The approval controls' pill: sans 10 semibold in the tint, on `Look.wait` at 28 % when
    // filled, else on the well.
    static Style tinted(const QColor &tint, bool filled);
    // The ask bar's buttons: sans 10 semibold in the primary colour (tertiary while disabled)
    // on the well.
    static Style onWell();
    // A text button without a face: the title alone, in the colour and font given.
    static Style bare(const QFont &font, const QColor &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    Style style_;
    bool keyboardFocus_ = false;
};

// A menu-style picker: a bare button showing the chosen option (or the placeholder) with a
// small arrow, whose menu lists the options; choosing one reports its value.
class MenuPicker : public QAbstractButton {
    Q_OBJECT
public:
    struct Option {
        QString title;
        QString value;
        bool operator==(const Option &) const = default;
    };
    MenuPicker(QString name, QString placeholder, QWidget *parent = nullptr);

    // The current value need not be among the options; then nothing shows as chosen.
    void setOptions(const QList<Option> &options, const QString &current);
    const QList<Option> &options() const { return options_; }
    int count() const { return int(options_.size()); }
    // The chosen option's title, or empty.
    QString currentText() const;
    // As the user's pick from the menu.
    void choose(const QString &value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Emitted when the user picked an option, with its value.
    void picked(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void openMenu();

    QString placeholder_;
    QList<Option> options_;
    QString current_;
    bool keyboardFocus_ = false;
};

// A filled 7 by 7 circle.
class DotView : public QWidget {
    Q_OBJECT
public:
    explicit DotView(QColor color, QWidget *parent = nullptr);
    QColor color() const { return color_; }
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {7, 7}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};

// The header's pill: a coloured dot and the label (sans 13 semibold) on the ghost-pill capsule
// with a hairline border, padded 12 by 7.
class DotPill : public QAbstractButton {
    Q_OBJECT
public:
    DotPill(QString label, QColor dot, QString help, std::function<void()> action = {},
            QWidget *parent = nullptr);

    QString label() const { return text(); }
    QColor dotColor() const { return dot_; }
    void setState(const QString &label, const QColor &dot, const QString &help);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QColor dot_;
    bool keyboardFocus_ = false;
};

// A plain button that is one symbol centred in a square frame (the session row's chevron).
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(QString symbol, qreal size, QColor color, int frame, QString name,
                 QWidget *parent = nullptr);

    QString symbol() const { return symbol_; }
    QSize sizeHint() const override { return {frame_, frame_}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QString symbol_;
    qreal size_;
    QColor color_;
    int frame_;
    bool keyboardFocus_ = false;
};

// A time of day as the user's locale writes it, hours, minutes and seconds, without the date.
QString timeOfDay(IntakeTime time);

// An error line: sans 9 in the amber fill colour, at most 2 lines, selectable.
SelectableLabel *errorLine(const QString &text = {});

// A container that a reader meets as one named group, its controls inside it.
class AccessibleGroup : public QWidget {
    Q_OBJECT
public:
    explicit AccessibleGroup(const QString &name = {}, QWidget *parent = nullptr);
};

// A row of two groups: the leading group at the start and the trailing one at the end of one
// line when both fit, else the trailing group on a line of its own under it, still at the end.
// A row that follows the leading group instead keeps the trailing one right after it, and
// under it at the start.
class SplitRow : public QWidget {
    Q_OBJECT
public:
    enum class Trailing { atEnd, following };
    SplitRow(QWidget *leading, QWidget *trailing, int spacing, QWidget *parent = nullptr);
    void setTrailing(Trailing trailing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Whether both groups share one line at the given width.
    bool fitsOneLine(int width) const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *leading_;
    QWidget *trailing_;
    int spacing_;
    Trailing placement_ = Trailing::atEnd;
};

// A layout that counts the changes of what it holds: a holder that kept a height of its
// widget asks again once the count moved on.
class CountedHeights {
public:
    virtual ~CountedHeights() = default;
    virtual quint64 heightGeneration() const = 0;
};

// A vertical box that remembers its heights for the last widths it was asked about (a scroll
// area asks for many in one pass, and the box itself keeps only one) until anything in it
// changes. Once laid out, it prefers the width it has.
class HeightCachingColumn : public QVBoxLayout, public CountedHeights {
public:
    explicit HeightCachingColumn(QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    QSize sizeHint() const override;
    void invalidate() override;
    quint64 heightGeneration() const override { return generation_; }

private:
    struct Entry {
        int width = -1;
        int height = 0;
        int minimum = 0;
    };
    const Entry &entryAt(int width) const;
    mutable std::array<Entry, 32> cache_;
    mutable std::size_t next_ = 0;
    quint64 generation_ = 0;
};

class StackLayout;

// A column of widgets kept by key: a sync keeps the widget of a key that stays (and its state),
// makes one for a new key, drops the ones whose key went, and puts them in the given order. A
// key given more than once gets a widget for each time; `widget` finds the first. Each widget
// takes the height it asks for at the column's width, whatever the column's own height: a
// widget that comes or goes moves the ones after it and resizes none. A long column holds its
// widgets in runs of a few, so that one coming in at its top moves the runs, not each widget.
class KeyedColumn : public QWidget {
    Q_OBJECT
public:
    explicit KeyedColumn(int spacing, QWidget *parent = nullptr);

    // `make(i)` builds the widget of keys[i]; `update(widget, i)` brings a kept one up to date;
    // `reuse(widget, i)`, when given, may turn the widget of a key that went into the one of
    // the new keys[i] (and says whether it did), so that a column whose keys move on by one
    // hands the widget that leaves to the one that comes rather than building it anew.
    void sync(const QStringList &keys, const std::function<QWidget *(int)> &make,
              const std::function<void(QWidget *, int)> &update = {},
              const std::function<bool(QWidget *, int)> &reuse = {});
    // Whether a long column holds its widgets in runs (the default). A column whose keys move
    // on by one, its widgets handed from its end to its front by `reuse`, is better held
    // whole: a widget that moves into another run is polished again, which costs more than
    // moving every widget of the column.
    void setHoldsRuns(bool runs);
    QWidget *widget(const QString &key) const;
    // In order.
    QList<QWidget *> widgets() const;
    // As synced, a repeat of a key marked with its count.
    const QStringList &keys() const { return keys_; }

private:
    void place(const QList<QWidget *> &order);
    QWidget *makeRun();

    int spacing_;
    bool holdsRuns_ = true;
    StackLayout *column_;
    QStringList keys_;
    QHash<QString, QWidget *> byKey_;
    // The runs, in order, while the column is long; none while it holds its widgets itself.
    QList<QWidget *> runs_;
    QHash<QWidget *, QWidget *> runOf_;
};

// A switch: a capsule track with a knob, read as a check box. Pressing it asks for the other
// position through `requested`; it shows whatever `setChecked` is given afterwards.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(const QString &name, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

signals:
    // Emitted when the user flips it, with the position asked for.
    void requested(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool keyboardFocus_ = false;
};

// A section caption: sans 9 semibold in the tertiary colour, with its help text.
LookLabel *sectionCaption(const QString &text, const QString &help);

} // namespace overbrow
