#pragma once

// One row of a session's replay, a stored history entry or a stored tool-call step, drawn by
// where the playhead stands: played rows at full strength, the current one on a faint
// highlight, the rows still to come dimmed to a quarter. A history row is one line (kind,
// title, summary, outcome, age); a step row adds the step's number and, under its line, the
// redacted input and output as data. A click, or Return while it has the focus, seeks the
// replay to the row. Below the rows, the session's recorded decisions.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Stores/HistoryRecords.h"
#include "Overbrow/Tabs/Focused/FocusedSessionModel.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace overbrow {

class ReplayRowView : public QWidget {
    Q_OBJECT
public:
    using ReplayRow = FocusedSessionModel::ReplayRow;

    ReplayRowView(ReplayRow row, int index, int revealed, std::function<void(int)> onSeek,
                  IntakeTime now = std::chrono::system_clock::now(), QWidget *parent = nullptr);

    const ReplayRow &row() const { return row_; }
    int index() const { return index_; }
    bool isPlayed() const { return index_ < revealed_; }
    bool isCurrent() const { return revealed_ > 0 && index_ == revealed_ - 1; }
    // The opacity the row is heading for (1 played, 0.25 not yet) and the one drawn now.
    double targetOpacity() const { return isPlayed() ? 1 : 0.25; }
    double opacity() const;
    bool isFading() const;

    // `animated`: the opacity eases over 0.2 s; otherwise the row changes at once.
    void setRevealed(int revealed, bool animated);
    void setReduceMotion(bool on) { reduceMotion_ = on; }

    // The outcome's label ("ALLOWED (SESSION)", an unmodeled code in capitals), none without one;
    // a step's outcome comes from its status ("open" reads "OPEN", an empty one is none).
    static std::optional<QString> outcomeLabel(const ReplayRow &row);
    // Stop colour for a label containing "DENIED", done colour for one beginning "ALLOWED",
    // else the secondary text colour.
    static QColor outcomeLabelColor(const QString &label);
    // "TOOL: Bash", "TOOL step 3: Bash", then " (not yet played)" while it is not.
    static QString accessibleLabel(const ReplayRow &row, bool played);

    static inline const QString inputLabel =
        QStringLiteral(u"STEP INPUT — DATA (redacted copy, never acted on)");
    static inline const QString outputLabel =
        QStringLiteral(u"STEP OUTPUT — DATA (redacted copy, never acted on)");

    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setOpacity(double opacity);
    QWidget *headerLine();

    ReplayRow row_;
    int index_;
    int revealed_;
    std::function<void(int)> onSeek_;
    IntakeTime now_;
    bool reduceMotion_ = false;
    bool pressed_ = false;
    bool keyboardFocus_ = false;
    QWidget *overlay_;
    QPointer<QVariantAnimation> fade_;
};

// The decision tint: "deny" and "blockedByPolicy" stop, every other receipt word is done.
QColor decisionLabelColor(const QString &label);
// "DECISIONS" over one row per record (label, tool or kind, summary), in the order given;
// none for no records.
QWidget *replayDecisions(const std::vector<DecisionRecord> &decisions);

} // namespace overbrow
