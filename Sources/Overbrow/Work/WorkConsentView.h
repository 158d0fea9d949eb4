#pragma once

#include "Overbrow/Work/WorkColor.h"
#include "Overbrow/Workspace/TarnwickHarnessID.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <set>

class QCheckBox;
class QStackedLayout;
class QVBoxLayout;

namespace overbrow {

class TarnwickAgentService;
class WorkButton;
class WorkUI;

// The card look of the Work area: the fill behind the content in a rounded rectangle of the
// given radius, and the same shape stroked over it, 1 wide, in the Work line colour. Adds no
// inset of its own.
class WorkCard : public QWidget {
    Q_OBJECT
public:
    WorkCard(QWidget *content, qreal radius, WorkDynamicColor fill, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    qreal radius_;
    WorkDynamicColor fill_;
};

// Puts `content` on a card (the content becomes the card's child).
WorkCard *workCard(QWidget *content, qreal radius, WorkDynamicColor fill);

// The first-run question of the agent connector: what connecting means, the coding agents
// found on this Mac with a checkbox each, and whether to list this Mac's sessions.
class WorkConsentView : public QWidget {
    Q_OBJECT
public:
    explicit WorkConsentView(TarnwickAgentService &agents, QWidget *parent = nullptr);

    // The harnesses offered: the installed ones, in the harnesses' order.
    std::vector<TarnwickHarnessID> found() const;
    bool checked(TarnwickHarnessID harness) const { return !unchecked_.contains(harness); }
    void setChecked(TarnwickHarnessID harness, bool on);
    bool listsSessions() const { return listsSessions_; }
    void setListsSessions(bool on);
    bool looked() const { return looked_; }

    // The two answers, as the footer's buttons give them.
    void notNow();
    void continueWithChoice();

    WorkButton *notNowButton() const { return notNow_; }
    WorkButton *continueButton() const { return continue_; }
    // The texts the agent area shows now (a note, or one title per row).
    QStringList agentAreaTexts() const;
    // The detail line of an agent row.
    static QString agentDetail(TarnwickHarnessID harness, bool connected);

signals:
    void lookedChanged();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuildAgents();
    void setLooked(bool value);
    QWidget *row(const QString &title, const QString &detail, bool on,
                 std::function<void(bool)> changed);

    TarnwickAgentService &agents_;
    bool dark_ = false;
    std::set<TarnwickHarnessID> unchecked_;
    bool listsSessions_ = true;
    bool looked_ = false;
    bool detectionStarted_ = false;
    QVBoxLayout *agentArea_ = nullptr;
    WorkButton *notNow_ = nullptr;
    WorkButton *continue_ = nullptr;
};

// Wraps the Work window's content: the consent question while it is unanswered (never in
// sample mode), the content otherwise.
class WorkConsentGate : public QWidget {
    Q_OBJECT
public:
    WorkConsentGate(TarnwickAgentService &agents, const WorkUI &ui,
                    std::function<QWidget *()> content, QWidget *parent = nullptr);

    bool showsConsent() const;
    QWidget *currentContent() const;

private:
    void evaluate();

    TarnwickAgentService &agents_;
    bool isSample_;
    std::function<QWidget *()> content_;
    QStackedLayout *stack_;
    QPointer<QWidget> shown_;
    bool showingConsent_ = false;
};

} // namespace overbrow
