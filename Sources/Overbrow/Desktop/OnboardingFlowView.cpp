/*
 * Shows the tour in one column of fixed width. The constructor builds the parts that stay
 * (progress row, title, body and buttons), and showStep() fills them and swaps the step's table
 * and card in between. Moving changes the model first and then calls showStep(), so the widgets
 * follow the model's step. A card's button and the button that opens the main window both go
 * through perform(), which turns the action into requests to the store and then calls the dismiss
 * callback.
 */
#include "Overbrow/Desktop/OnboardingFlowView.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookSink.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/GlobalHotkeys.h"
#include "Overbrow/Stores/LiveConnectionState.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace overbrow {

namespace {

using Step = OnboardingStep;

// One capsule per step: the current one long in the glacier colour, the others short.
class ProgressCapsules : public QWidget {
public:
    // Hidden from assistive technology because the label in the same row gives the progress as
    // text.
    ProgressCapsules() { AccessibleElement::markHidden(this); }
    void setStep(Step step) {
        step_ = step;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const int n = int(OnboardingSteps::allCases.size());
        // One long capsule, seven short ones and seven gaps: 22 + 70 + 56 = 148 wide. Exactly one
        // capsule is long on each step, so the width never changes as the tour moves.
        return {22 + (n - 1) * 10 + (n - 1) * 8, 5};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        qreal x = 0;
        for (Step step : OnboardingSteps::allCases) {
            const bool current = step == step_;
            const qreal w = current ? 22 : 10;
            LookShapes::fillCapsule(painter, QRectF(x, (height() - 5) / 2.0, w, 5),
                                    current ? Look::glacier() : Look::pillHover(true));
            // The next start depends on the width just drawn. On the third step the capsules start
            // at 0, 18 and 36, and the fourth at 36 + 22 + 8 = 66.
            x += w + 8;
        }
    }

private:
    Step step_ = Step::meet;
};

// A card that cannot be pressed: its label on a dim capsule, read as a button that is not
// available.
class InertCard : public QWidget {
public:
    explicit InertCard(const QString &label) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 8, 14, 8);
        row->addWidget(DesktopPieces::line(label, 13, QFont::DemiBold, Look::textTertiary()));
        AccessibleElement::mark(this, QAccessible::Button);
        setAccessibleName(label);
        AccessibleElement::setHint(this, QStringLiteral("Not available"));
        // Holds the capsule to the size of its label and margins instead of letting a layout
        // stretch it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::fillCapsule(painter, QRectF(rect()), Look::pillHover(true));
    }
};

// The inset block the step tables stand on.
class WellBlock : public QWidget {
public:
    explicit WellBlock(int spacing) {
        column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(spacing);
    }
    // Public so that the code building a table can add its rows; the widget owns it as its layout.
    QVBoxLayout *column;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::fill(painter, QRectF(rect()), 12, Look::well(true));
    }
};

// One chord of the hot-key table: the chord, its title and whether it is registered, read as
// one element.
QWidget *chordRow(const RecoveredHotkey &hotkey, int chordWidth) {
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const QString chord = OnboardingFlowView::chord(QString::fromStdString(hotkey.key));
    auto *chordLabel = new LookLabel(chord, Look::mono(12), Look::textPrimary());
    // The caller gives the same width to each row, which makes the titles line up in a column.
    chordLabel->setFixedWidth(chordWidth);
    line->addWidget(chordLabel, 0, Qt::AlignTop);
    const QString title = QString::fromStdString(hotkey.title);
    line->addWidget(DesktopPieces::line(title, 13, QFont::DemiBold, Look::textPrimary()), 0,
                    Qt::AlignTop);
    line->addSpacing(8);
    line->addStretch(1);
    const bool wired = hotkey.disposition.kind == RecoveredHotkey::Disposition::Kind::wired;
    // The reason is read only for a chord that is not wired.
    const QString status = wired ? QStringLiteral("registered")
                                 : QStringLiteral(u"not registered — ") +
                                       QString::fromStdString(hotkey.disposition.reason);
    auto *statusLabel =
        new LookLabel(status, Look::sans(11), wired ? Look::doneFill() : Look::textTertiary());
    // A long reason gets at most two lines and 240 pixels, which leaves room for the title; the
    // whole text still goes into the accessible value below.
    statusLabel->setMaximumLines(2);
    statusLabel->setAlignment(Qt::AlignRight);
    statusLabel->setMaximumWidth(240);
    line->addWidget(statusLabel, 1, Qt::AlignTop);
    AccessibleElement::mark(row, QAccessible::StaticText);
    row->setAccessibleName(chord + QLatin1Char(' ') + title);
    AccessibleElement::setValue(row, status);
    return row;
}

} // namespace

// The hot-key table uses this both to measure its chord column and to fill it, so the width fits
// the text shown.
QString OnboardingFlowView::chord(const QString &key) {
    return QStringLiteral("Ctrl+Alt+") + key;
}

// The store is kept by reference and must outlive the view. The dismiss callback may be empty; it
// is tested before each call.
OnboardingFlowView::OnboardingFlowView(AppStore &store, std::function<void()> dismiss,
                                       QWidget *parent)
    : QWidget(parent), store_(store), dismiss_(std::move(dismiss)) {
    setAccessibleName(QStringLiteral("Onboarding"));
    setFixedWidth(fixedWidth);
    // The flag and the palette work together: Qt fills a child widget with its Window colour only
    // when the flag is set.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Look::backdrop(true));
    setPalette(palette);

    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 24, 24, 24);
    column_->setSpacing(16);

    auto *progress = new QHBoxLayout;
    progress->setSpacing(8);
    auto *capsules = new ProgressCapsules;
    // Held as a plain QWidget because the capsule class is local to this file; showStep() casts it
    // back, so nothing else may be stored here.
    progressBar_ = capsules;
    progress->addWidget(capsules, 0, Qt::AlignVCenter);
    progress->addStretch(1);
    progress_ = new LookLabel({}, Look::mono(11), Look::textTertiary());
    progress->addWidget(progress_, 0, Qt::AlignVCenter);
    column_->addLayout(progress);

    title_ = new LookLabel({}, Look::sans(22, QFont::Bold), Look::textPrimary());
    column_->addWidget(title_);
    body_ = DesktopPieces::wrapped({}, 13, QFont::Normal, Look::textSecondary());
    column_->addWidget(body_);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    back_ = new LookGhostPill(QStringLiteral("Back"), [this] { goBack(); });
    next_ = new LookPrimaryButton(QStringLiteral("Next"), QStringLiteral("arrow.right"),
                                  [this] { advance(); });
    close_ = new LookGhostPill(QStringLiteral("Close"), [this] {
        if (dismiss_)
            dismiss_();
    });
    open_ =
        new LookPrimaryButton(QStringLiteral("Open the main window"), QStringLiteral("arrow.ui"),
                              [this] { perform(OnboardingCardAction::finishAndOpenMainWindow); });
    buttons->addWidget(back_);
    buttons->addStretch(1);
    buttons->addWidget(next_);
    buttons->addWidget(close_);
    buttons->addWidget(open_);
    column_->addLayout(buttons);
    // Has to come last, since showStep() uses the labels, the capsules and all four buttons. It
    // also gives the empty labels their first text.
    showStep(model_.step);
}

void OnboardingFlowView::advance() {
    model_.advance();
    showStep(model_.step);
}

void OnboardingFlowView::goBack() {
    model_.goBack();
    showStep(model_.step);
}

void OnboardingFlowView::perform(OnboardingCardAction action) {
    switch (action) {
    case OnboardingCardAction::connectAgents:
        store_.requestOpenNotch();
        store_.requestAgentsFocus(AgentsFocus::installer());
        store_.requestNotchTab(NotchTab::agents);
        break;
    case OnboardingCardAction::finishAndOpenMainWindow:
        store_.requestOpenMainWindow();
        break;
    // Returns instead of breaking, so the dismiss call below is skipped and the tour stays open.
    case OnboardingCardAction::none:
    case OnboardingCardAction::showHotkeys:
        return;
    }
    // Runs after the requests, as the last thing done here, so nothing touches the view once the
    // callback has run.
    if (dismiss_)
        dismiss_();
}

// Brings the whole view into line with a step. The order matters: the focused widget is noted
// before anything is hidden, the table is placed before the card that may follow it, and the focus
// is mended only after the buttons' visibility is settled.
void OnboardingFlowView::showStep(OnboardingStep step) {
    static_cast<ProgressCapsules *>(progressBar_)->setStep(step);
    progress_->setText(OnboardingSteps::progress(step));
    title_->setText(OnboardingSteps::title(step));
    const QString socketPath = QString::fromStdString(store_.hookFeed().sink().socketPath());
    body_->setText(OnboardingSteps::body(step, socketPath));

    // The step's table and card stand between the body and the buttons.
    QWidget *keepFocus = focusWidget();
    // Hiding takes the old widgets out of view at once, while deleteLater() keeps them alive until
    // control returns to the event loop. The noted focus widget may be a button inside the old
    // card and is still examined below, so deleting here would leave it dangling. Going through
    // the members' addresses lets the loop clear them as well.
    for (QWidget **old : {&content_, &card_})
        if (*old) {
            (*old)->hide();
            (*old)->deleteLater();
            *old = nullptr;
        }
    content_ = makeContent(step);
    // The place is looked up from the body instead of being a fixed number, and the old widgets
    // may still be in the layout at this point.
    if (content_)
        column_->insertWidget(column_->indexOf(body_) + 1, content_);
    const OnboardingCard card = OnboardingCard::card(step, AppFeatures::hookInstallerEnabled);
    // The last step's card would repeat the button that opens the main window, so it is left out.
    if (QWidget *face = step == Step::done ? nullptr : makeCard(card)) {
        card_ = new QWidget;
        auto *row = new QHBoxLayout(card_);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(face);
        // Takes the spare width, so the card keeps its own size at the left edge.
        row->addStretch(1);
        column_->insertWidget(column_->indexOf(content_ ? content_ : body_) + 1, card_);
    }

    const bool last = step == Step::done;
    // The first step shows Next alone, the middle ones Back and Next, and the last one Back, Close
    // and the button that opens the main window.
    back_->setVisible(step != Step::meet);
    next_->setVisible(!last);
    close_->setVisible(last);
    open_->setVisible(last);
    // The focus stays on the row of buttons when the one it was on goes.
    if (keepFocus && !keepFocus->isVisibleTo(this)) {
        // Pressing Next on the packs step hides Next, and the focus moves to the button that opens
        // the main window. Pressing Back on the second step hides Back, and the focus moves to
        // Next.
        QWidget *target = last ? static_cast<QWidget *>(open_) : static_cast<QWidget *>(next_);
        target->setFocus(Qt::TabFocusReason);
    }
    // Steps differ in height, so the surrounding window is fitted again. When the view is itself
    // the window, its size is left alone.
    if (QWidget *w = window(); w && w != this)
        w->adjustSize();
}

// Only the permissions and hotkeys steps have a table. The result has no parent yet; inserting it
// into the column gives it one.
QWidget *OnboardingFlowView::makeContent(OnboardingStep step) {
    if (step == Step::permissions) {
        auto *table = new WellBlock(8);
        for (const auto &row : OnboardingPermissionRows::rows())
            table->column->addWidget(new DesktopStatusRow(row.title, row.value, row.holdsIt));
        return table;
    }
    if (step == Step::hotkeys) {
        auto *table = new WellBlock(4);
        // The column is 84 points, as wide as two modifier glyphs and a key name need; the
        // chords are spelled out in words here, so it grows to the widest of them.
        const QFontMetricsF metrics(Look::mono(12));
        qreal widest = 84;
        for (const RecoveredHotkey &hotkey : RecoveredHotkeyTable::all())
            widest = std::max(widest,
                              metrics.horizontalAdvance(chord(QString::fromStdString(hotkey.key))));
        // A second pass, because the common width must be known before the first row is built.
        // Rounding up keeps a fraction of a pixel from cutting the widest chord.
        for (const RecoveredHotkey &hotkey : RecoveredHotkeyTable::all())
            table->column->addWidget(chordRow(hotkey, int(std::ceil(widest))));
        return table;
    }
    return nullptr;
}

QWidget *OnboardingFlowView::makeCard(const OnboardingCard &card) {
    // Tested before the action, so the hotkeys card, which has an action but no label, makes no
    // widget.
    if (!card.actionLabel)
        return nullptr;
    if (card.isActionable()) {
        // Copied for the handler, because the card is a local of showStep() and is gone by the
        // time the button is pressed.
        const OnboardingCardAction action = card.action;
        return new LookPrimaryButton(*card.actionLabel, QStringLiteral("arrow.up.right"),
                                     [this, action] { perform(action); });
    }
    return new InertCard(*card.actionLabel);
}

} // namespace overbrow
