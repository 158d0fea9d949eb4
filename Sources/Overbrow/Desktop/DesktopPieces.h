#pragma once

// The small pieces the desktop main window's own pages are drawn with: their texts, the
// section caption, the painted list row (sidebar, settings sections, palette), the status
// line with its check mark, and the hand-over to the notch.

#include "Overbrow/Design/NotchTab.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace overbrow {

class AppStore;
class LookGhostPill;
class LookLabel;

namespace DesktopPieces {

// A text on one line, cut at its end.
LookLabel *line(const QString &text, qreal size, QFont::Weight weight, const QColor &color);
// A text that wraps to as many lines as it needs.
LookLabel *wrapped(const QString &text, qreal size, QFont::Weight weight, const QColor &color);
// A wrapping text the user can select with the mouse (never a Tab stop).
QLabel *selectable(const QString &text, qreal size, QFont::Weight weight, const QColor &color);
// A section caption: sans 11 semibold in the tertiary colour, letters 0.8 points apart.
LookLabel *caption(const QString &text);
// A hairline across the page, and one from top to bottom between two columns.
QWidget *divider();
QWidget *verticalDivider();
// A plain one-line field: sans 13 in the primary colour with its placeholder, padded 8 on a
// rounded well (radius 8).
QLineEdit *field(const QString &placeholder);

} // namespace DesktopPieces

// The desktop pages hand the user over to a notch tab: the notch's open handler runs, when
// one is registered, and the notch store is asked for the tab. Without a handler nothing
// would open the notch, so the controls that hand over show only while one is registered.
namespace NotchHandOver {
bool available(const AppStore &store);
void open(AppStore &store, NotchTab tab);
// A ghost pill with the "arrow.turn.down.right" symbol that hands over to `tab`; hidden
// while no handler is registered.
LookGhostPill *pill(AppStore &store, const QString &title, const QString &help, NotchTab tab);
} // namespace NotchHandOver

// A list row pressed as a whole: an optional symbol in an 18-point frame, the title, flexible
// space and a trailing dot or text, on a rounded slab while selected. Read as one button named
// by its accessible name (the title unless one is given).
class DesktopRowButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        std::optional<QString> symbol;
        qreal symbolSize = 13;
        QColor symbolColor;
        QFont titleFont;
        QColor titleColor;
        std::optional<QColor> dot; // a 7-point dot, filled and edged
        QString trailingText;
        QFont trailingFont;
        QColor trailingColor;
        qreal paddingH = 8;
        qreal paddingV = 5;
        bool selected = false;
    };

    DesktopRowButton(QString title, Style style, QWidget *parent = nullptr);

    const Style &style() const { return style_; }
    void setStyle(const Style &style);
    bool isSelected() const { return style_.selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    Style style_;
    bool keyboardFocus_ = false;
};

// A status line: a check mark (ok) or an empty circle, the title, flexible space and the value
// in monospace on at most two lines at the trailing edge. One element for assistive
// technologies, read as the title with the value.
class DesktopStatusRow : public QWidget {
    Q_OBJECT
public:
    DesktopStatusRow(QString title, QString value, bool ok, QWidget *parent = nullptr);

    const QString &title() const { return title_; }
    const QString &value() const { return value_; }
    bool isOk() const { return ok_; }
    void set(const QString &value, bool ok);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList valueLines(int width) const;
    qreal valueWidth(int width) const;

    QString title_;
    QString value_;
    bool ok_;
};

} // namespace overbrow
