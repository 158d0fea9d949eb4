#pragma once

// A full page about one agent session's stored past: the title with an optional back button,
// the session's status line, its timeline of stored history entries (kind, title, summary,
// outcome and age, divided by hairlines) and the decisions taken on its held requests; or, with
// no entries, the no-recorded-activity state. Built from the values it is given, it reads no
// store; every age is counted to the one moment it was made with.

#include "Overbrow/Intake/IntakeTypes.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Stores/HistoryRecords.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace overbrow {

class SessionHistoryView : public QWidget {
    Q_OBJECT
public:
    SessionHistoryView(RegistrySession session, std::vector<HistoryEntry> entries,
                       std::vector<DecisionRecord> decisions, std::function<void()> onBack = {},
                       IntakeTime now = std::chrono::system_clock::now(),
                       QWidget *parent = nullptr);

    // "RUNNING · WORKING IN ITS TERMINAL", "WAITING ON YOU", "DONE · IDLE".
    static QString statusText(RegistrySession::State state);
    // What a reader hears for a timeline row and a decision row.
    static QString timelineLabel(const HistoryEntry &entry, IntakeTime now);
    static QString decisionLabel(const DecisionRecord &decision, IntakeTime now);

    const RegistrySession &session() const { return session_; }
    // None without onBack.
    QAbstractButton *backButton() const { return back_; }
    // The timeline's and the decisions' rows, in order (read as one element each).
    const QList<QWidget *> &timelineRows() const { return timelineRows_; }
    const QList<QWidget *> &decisionRows() const { return decisionRows_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *timelineRow(const HistoryEntry &entry);
    QWidget *decisionRow(const DecisionRecord &decision);

    RegistrySession session_;
    IntakeTime now_;
    QAbstractButton *back_ = nullptr;
    QList<QWidget *> timelineRows_;
    QList<QWidget *> decisionRows_;
};

} // namespace overbrow
