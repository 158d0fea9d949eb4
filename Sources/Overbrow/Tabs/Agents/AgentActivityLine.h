#pragma once

// The one-line, upper-case status of an agent session: the words before the first "·" in the
// state's colour, the words after it in the tertiary colour, cut at the end when the line is
// too long. Read by assistive technology as one text.

#include "Overbrow/Intake/SessionRegistry.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace overbrow {

class AgentActivityLine : public QWidget {
    Q_OBJECT
public:
    using State = RegistrySession::State;

    AgentActivityLine(QString text, State state, QWidget *parent = nullptr);

    QString text() const { return text_; }
    State state() const { return state_; }
    void setLine(const QString &text, State state);

    // The text split at its first "·", blanks trimmed from both parts; an empty tail is none.
    struct Parts {
        QString head;
        std::optional<QString> tail;
        bool operator==(const Parts &) const = default;
    };
    static Parts split(const QString &text);
    // working green, waiting amber, finished the secondary text colour.
    static QColor headColor(State state);
    static QString help(State state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();

    QString text_;
    State state_;
    Parts parts_;
};

} // namespace overbrow
