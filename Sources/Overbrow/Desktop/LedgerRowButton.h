#pragma once

// A row of a ledger list that is pressed as a whole: one or more lines, each a run of texts,
// severity pills and symbols, drawn without chrome. It is one element for assistive
// technologies, read as its name (the row's title) with the rest as its description, and
// shows a ring while the keyboard focus is on it.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

namespace overbrow {

class LedgerRowButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Part {
        enum class Kind { text, pill, symbol };
        Kind kind = Kind::text;
        QString text; // the text, the severity of a pill, or the symbol's name
        QFont font;
        QColor color;

        static Part label(QString text, QFont font, QColor color) {
            return {Kind::text, std::move(text), std::move(font), std::move(color)};
        }
        static Part pill(QString severity) { return {Kind::pill, std::move(severity), {}, {}}; }
        static Part symbol(QString name, QColor color) {
            return {Kind::symbol, std::move(name), {}, std::move(color)};
        }
    };
    using Line = QList<Part>;

    LedgerRowButton(QList<Line> lines, QString name, QString description,
                    QWidget *parent = nullptr);

    const QList<Line> &lines() const { return lines_; }
    void setLines(QList<Line> lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QList<Line> lines_;
    bool keyboardFocus_ = false;
};

} // namespace overbrow
