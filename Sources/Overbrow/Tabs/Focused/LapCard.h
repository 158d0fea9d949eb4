#pragma once

// The lap card at the head of a replay of stored steps: "LAP", the session's title with the
// span of its steps, the counts of its steps by sort, the agent's active time when there is
// one, and the statement that hands-on time is not measured; on the well, read as one text.

#include <QString>
#include <QWidget>

namespace overbrow {

struct Lap;

class LapCard : public QWidget {
    Q_OBJECT
public:
    explicit LapCard(const Lap &lap, QWidget *parent = nullptr);

    // The texts of the card's rows, top first, as a reader hears them joined.
    const QStringList &lines() const { return lines_; }
    static inline const QString handsOnHelp = QStringLiteral(
        u"Hands-on time needs a human-interaction signal the hook feed does not carry yet (the "
        u"waiting-approval windows are the future input) — it is honestly not measured, never "
        u"estimated");

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList lines_;
};

} // namespace overbrow
