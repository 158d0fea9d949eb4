#pragma once

// The shared body of the notch shell's capsule buttons: an optional symbol and a title in a
// row, padded, over a filled capsule with an optional hairline. A plain button: no bezel, the
// label dims while pressed and when the button is disabled.

#include <QAbstractButton>
#include <QColor>
#include <QFont>

class QFocusEvent;

#include <functional>
#include <optional>

namespace overbrow {

class LookCapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        QFont titleFont;
        qreal symbolSize = 12;
        QColor content;
        QColor fill;
        std::optional<QColor> hairline;
        qreal paddingH = 0;
        qreal paddingV = 0;
        qreal spacing = 5;
        bool iconTrailing = false; // the symbol after the title rather than before it
    };

    QString title() const { return text(); }
    std::optional<QString> icon() const { return icon_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether a control shows its keyboard ring after a focus event: not after a click; kept
    // as it was when the focus only comes back with its window or a popup.
    static bool keyboardFocusAfter(const QFocusEvent *event, bool before);

protected:
    LookCapsuleButton(QString title, std::optional<QString> icon, std::function<void()> action,
                      Style style, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    qreal contentWidth() const;
    // Whether the focus came from the keyboard (or an assistive technology), not a click.
    bool keyboardFocus_ = false;

    std::optional<QString> icon_;
    Style style_;
};

} // namespace overbrow
