#pragma once

// The one table of symbol images: each symbol name that the views use ("flame.fill",
// "chevron.left") maps to a glyph of the bundled icon font. Views draw symbols only through
// it; a name that is not in the table draws nothing.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QWidget>

#include <optional>

class QPainter;

namespace overbrow {

class Symbol {
public:
    // The icon font's code point for a name; none for an unknown name.
    static std::optional<char32_t> codepoint(QStringView name);
    static bool isKnown(QStringView name) { return codepoint(name).has_value(); }
    // Every name in the table, sorted.
    static QStringList names();

    // The icon font sized so that a symbol drawn for a text of `size` points matches that
    // text's height. The icon font has one weight, so a symbol's weight is not drawn.
    static QFont font(qreal size);
    // The side of the square that a symbol for `size` points takes.
    static qreal side(qreal size);

    // Draws the symbol centred in rect; nothing for an unknown name.
    static void paint(QPainter &painter, const QRectF &rect, QStringView name, const QColor &color,
                      qreal size);
    // The symbol as an image of side(size) at the device pixel ratio; a transparent image for
    // an unknown name.
    static QPixmap pixmap(QStringView name, qreal size, const QColor &color,
                          qreal devicePixelRatio = 1);

    // The icon font registered once per process from the compiled-in resources; false when
    // it could not be (then no symbol draws).
    static bool ensureFont();
};

// A symbol image as a widget: a square of Symbol::side(size), the symbol centred in it.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(QString name, qreal size, QColor color, QWidget *parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString &name);
    void setColor(const QColor &color);
    void setSymbolSize(qreal size);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString name_;
    qreal size_;
    QColor color_;
};

} // namespace overbrow
