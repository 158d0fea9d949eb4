/*
 * Shows one session as a pressable row and, while open, a panel beneath it with the step controls
 * and the revealed steps. The owner drives it: setContent swaps the data, setOpen swaps the open
 * state and the revealed count, and rebuildSteps turns the result into widgets. A press changes no
 * state here; it runs a callback from actions_, and the owner answers by calling setOpen.
 */
#include "Overbrow/Tabs/Replay/ReplaySessionBlock.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"
#include "Overbrow/Tabs/PressableElement.h"
#include "Overbrow/Tabs/Replay/ReplayTabView.h"
#include "Overbrow/Tabs/SessionChromeRow.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace overbrow {

namespace {

// A plain button whose face is the session's row; Return opens it as a click does.
class SessionRowButton : public QAbstractButton {
public:
    explicit SessionRowButton(SessionChromeRow *row) {
        // One button for a reader, named by the row's title and count.
        PressableElement::mark(this, QAccessible::Button, [this] { click(); });
        setProperty(ApprovalKeys::takesReturnProperty, true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(row);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The vertical policy is Fixed, so this height is the one the button gets; taking it from the
    // layout lets the button follow the height of the row inside it.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // The row is a child widget and paints itself over the button, so the focus ring is all there
    // is to draw here. A focused button shows no ring while keyboardFocus_ is false.
    void paintEvent(QPaintEvent *) override {
        if (!hasFocus() || !keyboardFocus_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::strokeInside(painter, rect(), 8, palette().color(QPalette::Highlight), 1);
    }
    // Keypad Enter arrives with KeypadModifier set, so that bit is masked out before the test:
    // keypad Enter clicks, while Shift+Return falls through to the base class, which also handles
    // Space.
    void keyPressEvent(QKeyEvent *event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent *event) override {
        keyboardFocus_ = LookCapsuleButton::keyboardFocusAfter(event, keyboardFocus_);
        QAbstractButton::focusInEvent(event);
    }

private:
    bool keyboardFocus_ = false;
};

} // namespace

ReplaySessionBlock::ReplaySessionBlock(RegistrySession session, std::vector<HistoryEntry> timeline,
                                       Actions actions, QWidget *parent)
    : QWidget(parent), session_(std::move(session)), timeline_(std::move(timeline)),
      actions_(std::move(actions)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 4, 0, 4);
    column_->setSpacing(8);
    chrome_ = new SessionChromeRow(session_, ReplayTabView::subtitle(timeline_.size()));
    // The button's layout takes the row as a child of the button, so the row lives and dies with
    // it.
    button_ = new SessionRowButton(chrome_);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (actions_.toggle) {
            // Runs a copy, so that the function object stays alive for the whole call even if the
            // call were to destroy this block and its actions_.
            const auto action = actions_.toggle;
            action();
        }
    });
    column_->addWidget(button_);
    // Passes the members back in: the timeline goes as a copy and compares equal, and the block is
    // still closed, so this only fills in the row's texts and its accessible name.
    setContent(session_, timeline_);
}

void ReplaySessionBlock::setContent(const RegistrySession &session,
                                    std::vector<HistoryEntry> timeline) {
    // Compared before the move below replaces the old timeline. The row is refreshed on every
    // call, but the steps are rebuilt only if they differ and are on show; a closed block has
    // none, and setOpen builds them from the current timeline.
    const bool stepsChanged = timeline != timeline_;
    session_ = session;
    timeline_ = std::move(timeline);
    const QString subtitle = ReplayTabView::subtitle(timeline_.size());
    chrome_->setSession(session_);
    chrome_->setSubtitle(subtitle);
    button_->setAccessibleName(QString::fromStdString(session_.title()) + QStringLiteral(", ") +
                               subtitle);
    if (open_ && stepsChanged)
        rebuildSteps();
}

// A closed block told to stay closed ignores `revealed`: setOpen(false, 4) returns without storing
// the 4. That loses nothing, because the call that opens it brings its own count.
void ReplaySessionBlock::setOpen(bool open, int revealed) {
    if (open == open_ && (!open || revealed == revealed_))
        return;
    open_ = open;
    revealed_ = revealed;
    rebuildSteps();
}

void ReplaySessionBlock::rebuildSteps() {
    // While the block stays open over entries, its controls stay too: a Step pressed from the
    // keyboard keeps the focus for the next press. Only the step rows are made again.
    const bool keepControls = open_ && steps_ && step_ && !timeline_.empty();
    // The panel for an empty timeline has steps_ but no step_. When its first entries arrive it
    // therefore counts as having no controls, and it is replaced by a full panel; the same happens
    // the other way round when the entries go.
    if (!keepControls) {
        if (steps_) {
            // deleteLater waits for the event loop, so the old panel is hidden first to stop it
            // taking up room beside its successor.
            steps_->hide();
            steps_->deleteLater();
            steps_ = nullptr;
        }
        // These widgets are children of the old panel and go with it, so the pointers are cleared
        // together with steps_; the accessors then give null rather than a dead widget.
        step_ = showAll_ = nullptr;
        counter_ = nullptr;
        stepRows_ = nullptr;
    }
    // The labels belong to rows that are about to go, also when the controls stay.
    stepTitles_.clear();
    if (!open_)
        return;

    const int count = int(timeline_.size());
    if (!keepControls) {
        steps_ = new QWidget;
        auto *column = new QVBoxLayout(steps_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column_->addWidget(steps_);
        if (timeline_.empty()) {
            column->addWidget(
                new LookLabel(QStringLiteral("Nothing from this session is in the 7-day history."),
                              Look::sans(12), Look::textSecondary()));
            // Leaves step_, showAll_, counter_ and stepRows_ null, as cleared above.
            return;
        }
        auto *controls = new QHBoxLayout;
        controls->setContentsMargins(0, 0, 0, 0);
        controls->setSpacing(8);
        step_ = new PillButton(
            QStringLiteral("Step"),
            PillButton::bare(Look::sans(12, QFont::DemiBold), Look::textPrimary()), actions_.step);
        showAll_ =
            new PillButton(QStringLiteral("Show all"),
                           PillButton::bare(Look::sans(12, QFont::DemiBold), Look::textSecondary()),
                           actions_.showAll);
        counter_ = new LookLabel(QString(), Look::sans(11, QFont::Medium), Look::textTertiary());
        controls->addWidget(step_);
        controls->addWidget(showAll_);
        controls->addWidget(counter_);
        controls->addStretch(1);
        column->addLayout(controls);
    }
    // The revealed count can exceed a timeline that has since become shorter, so it is capped: 7
    // revealed of 5 entries reads "5 of 5".
    counter_->setText(QString::number(std::min(revealed_, count)) + QStringLiteral(" of ") +
                      QString::number(count));

    if (stepRows_) {
        stepRows_->hide();
        stepRows_->deleteLater();
    }
    stepRows_ = new QWidget;
    auto *column = new QVBoxLayout(stepRows_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    static_cast<QVBoxLayout *>(steps_->layout())->addWidget(stepRows_);

    // The loop counts by timeline_ but indexes `steps`, so it needs at least one step for each
    // entry.
    const std::vector<StoredReplayStep> steps = ReplaySteps::from(timeline_);
    for (int i = 0; i < count && i < revealed_; ++i) {
        const StoredReplayStep &s = steps[std::size_t(i)];
        // The newest revealed step stands out: with 3 revealed of 5, rows 0 to 2 are made and row
        // 2 has the primary colour.
        const bool current = i == revealed_ - 1;
        auto *row = new QWidget;
        auto *stack = new QVBoxLayout(row);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto *title = new LookLabel(QString::fromStdString(s.title), Look::sans(12),
                                    current ? Look::textPrimary() : Look::textSecondary());
        title->setMaximumLines(2);
        stack->addWidget(title);
        stepTitles_ << title;
        auto *meta = new QHBoxLayout;
        meta->setContentsMargins(0, 0, 0, 0);
        meta->setSpacing(8);
        auto *metaLine =
            new LookLabel(ReplayTabView::metaLine(s), Look::mono(11), Look::textTertiary());
        // Ignored keeps a long meta line from widening the block; with its stretch of 1 it takes
        // what the fixed-width time leaves over.
        metaLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        meta->addWidget(metaLine, 1, Qt::AlignBottom);
        meta->addSpacing(8);
        auto *time =
            new LookLabel(ReplayTabView::stepClock(s.at), Look::mono(11), Look::textTertiary());
        time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        meta->addWidget(time, 0, Qt::AlignBottom);
        stack->addLayout(meta);
        if (s.detail && !s.detail->empty())
            stack->addWidget(new SelectableLabel(QString::fromStdString(*s.detail), Look::sans(11),
                                                 Look::textTertiary(), 3));
        column->addWidget(row);
    }
}

} // namespace overbrow
