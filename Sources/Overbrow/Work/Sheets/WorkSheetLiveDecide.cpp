// The Decide dialog: accepting one proposed decision, in two steps, with an optional reason.

#include "Overbrow/Foundation/Text.h"
#include "Overbrow/Work/Sheets/WorkRecoveryState.h"
#include "Overbrow/Work/Sheets/WorkSheetButton.h"
#include "Overbrow/Work/Sheets/WorkSheetDraft.h"
#include "Overbrow/Work/Sheets/WorkSheetFrame.h"
#include "Overbrow/Work/Sheets/WorkSheetLive.h"
#include "Overbrow/Work/Sheets/WorkSheetOption.h"
#include "Overbrow/Work/Sheets/WorkSheetTextField.h"
#include "Overbrow/Work/Sheets/WorkSheetTexts.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Workspace/TarnwickRecordReading.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// The rows of the list: as tall as their texts need at the list's width. The least height a
// wrapped text reports is the one for a much narrower width, and would pad the list.
class DecisionRows : public QWidget {
public:
    // Only the height is given up. The width still comes from the base class, so the rows keep
    // their least width, and the scroll area's height-for-width calculation decides how tall they
    // become.
    QSize minimumSizeHint() const override { return QSize(QWidget::minimumSizeHint().width(), 0); }
};

// The list of proposed decisions: 76 points for each of the first three, grown to what its
// rows need at its width (a title or preview that wraps) up to 230 points; past that it
// scrolls. Rows that fit never bring a scroll bar.
class DecisionList : public QScrollArea {
public:
    // The width isn't known yet, so the list starts at its least height; resizeEvent() corrects it
    // once there is a real width to wrap the texts at.
    explicit DecisionList(int rows) : rows_(rows) { setFixedHeight(least()); }

protected:
    // The base handler runs first so that the scroll area has adapted its content and scroll bars
    // to the new size before fit() reads the viewport's width.
    void resizeEvent(QResizeEvent *event) override {
        QScrollArea::resizeEvent(event);
        fit();
    }

private:
    static constexpr int most = 230;
    // With 0 or 1 rows this is 76, with 2 it is 152 and with 3 it is 228; from 4 rows on (304) the
    // cap of 230 applies.
    int least() const { return std::min(most, std::max(1, rows_) * 76); }
    // Sets the height from the rows' need at the current width. Setting it causes another resize
    // event and so another call; the comparison with height() ends that cycle once the wanted
    // height is reached.
    void fit() {
        const QWidget *list = widget();
        // There is no content widget until setWidget() has been called, and a resize can come
        // before that.
        if (list == nullptr)
            return;
        const int width = viewport()->width();
        // Rows with wrapped text have no single right height, so they are asked for the one at
        // this width; the size hint serves only when height doesn't depend on width.
        const int needed =
            list->hasHeightForWidth() ? list->heightForWidth(width) : list->sizeHint().height();
        // Two rows that need 190 get 190, since that is more than their least 152. Two rows that
        // need 260 get 230 and scroll.
        const int wanted = std::min(most, std::max(least(), needed));
        if (wanted != height())
            setFixedHeight(wanted);
    }

    int rows_;
};

} // namespace

namespace {

// Gives back a copy of the first match, so the result stays valid when the list it came from is
// replaced.
std::optional<TarnwickRecord> recordWithID(const QList<TarnwickRecord> &records,
                                           const QString &id) {
    for (const TarnwickRecord &r : records) {
        if (r.id == id)
            return r;
    }
    return std::nullopt;
}

} // namespace

// Finds the decision the dialog is about, looking it up anew in the current context at each call.
// A row picked in the draft goes before the subject, and the subject before a lone proposal.
std::optional<TarnwickRecord> WorkSheetLive::chosenDecision() const {
    const QList<TarnwickRecord> list =
        store_.context() ? store_.context()->proposedDecisions : QList<TarnwickRecord>();
    // A picked id that is no longer in the list gives nothing; it doesn't fall through to the
    // subject or to the only remaining decision, so another decision never silently takes its
    // place.
    if (draft_->selectedID())
        return recordWithID(list, *draft_->selectedID());
    if (subject_)
        return recordWithID(list, *subject_);
    // Without a pick or a subject, a decision is preselected only when there is exactly one. With
    // two or more the user has to choose.
    if (list.size() == 1)
        return list.front();
    return std::nullopt;
}

// The confirmation is stored as an id and compared with the current choice, not kept as a plain
// flag. It therefore lapses by itself when another decision is chosen or the chosen one leaves the
// list.
bool WorkSheetLive::isConfirming() const {
    const auto chosen = chosenDecision();
    return chosen && draft_->confirmingID() && *draft_->confirmingID() == chosen->id;
}

// The second step: sends the acceptance. Clearing the confirming id first means that an attempt
// that doesn't succeed returns to the first step, and has to be confirmed again. The closure holds
// its own copies of the writer, id and reason, so later edits to the draft don't change what is
// sent.
void WorkSheetLive::accept(const TarnwickRecord &decision) {
    const QString reason = Text::trimmed(draft_->reason());
    draft_->setConfirmingID(std::nullopt);
    WorkWrites writes = writes_;
    const QString id = decision.id;
    draft_->perform(
        decision.title, false, [writes, id, reason] { return writes.acceptDecision(id, reason); },
        refresher());
}

// Builds the dialog from the draft's phase: a progress notice while pending, a closing message
// when done, otherwise the form. The form has two steps. The first button only stores the
// confirming id, after which a build shows the banner and the button that calls accept().
WorkSheetFrame *WorkSheetLive::buildDecide() {
    const WorkActionPhase phase = draft_->phase();
    const auto &context = store_.context();
    const QList<TarnwickRecord> decisions =
        context ? context->proposedDecisions : QList<TarnwickRecord>();
    // The empty message is limited to the idle phase. Accepting the last proposal can leave the
    // list empty, and the result of that acceptance must still be shown.
    if (phase == WorkActionPhase::idle() && decisions.isEmpty())
        return unavailable(
            QStringLiteral("Decisions"), QStringLiteral("\u2713"),
            QStringLiteral("No proposed decisions"),
            QStringLiteral("Nothing is waiting for acceptance in the current view."));

    const auto chosen = chosenDecision();
    const bool confirming = isConfirming();
    QString title;
    // Once a decision has been sent it may drop out of the proposed list, so the title comes from
    // what the draft recorded as submitted and not from the lookup.
    if (phase.isPending() || phase.isDone())
        title = draft_->submitted();
    else
        title = chosen ? chosen->title : QStringLiteral("Accept a decision");

    QList<QWidget *> content;
    if (phase.isPending()) {
        content << new WorkRecoveryState(QStringLiteral("\u25CC"),
                                         QStringLiteral("Recording your acceptance\u2026"),
                                         draft_->submitted(), std::nullopt, std::nullopt, [] {});
    } else if (phase.isDone()) {
        content << doneState(QStringLiteral("Decision accepted"),
                             QStringLiteral("\u201C") + draft_->submitted() +
                                 QStringLiteral("\u201D is recorded as accepted under your "
                                                "identity."));
    } else {
        content << problem();
        content << new WorkSectionLabel(QStringLiteral("Proposed"));
        auto *list = new DecisionRows;
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(8);
        // The callbacks below capture this shared pointer, which keeps the draft alive for as long
        // as any of them exists.
        std::shared_ptr<WorkSheetDraft> draft = draft_;
        for (const TarnwickRecord &decision : decisions) {
            const QString id = decision.id;
            rows->addWidget(new WorkSheetOption(decision.title,
                                                TarnwickRecordReading::preview(decision.detail),
                                                chosen && chosen->id == id, [draft, id] {
                                                    draft->setSelectedID(id);
                                                    // Without this, confirming A, picking B and then
                                                    // returning to A would land straight in the second
                                                    // step, because the stored id would match A again.
                                                    draft->setConfirmingID(std::nullopt);
                                                }));
        }
        // Takes up spare height below the rows, so that a short list stays at the top and its
        // options aren't stretched.
        rows->addStretch(1);
        const int n = context ? int(decisions.size()) : 0;
        auto *scroll = new DecisionList(n);
        scroll->setObjectName(QStringLiteral("workDecisionList"));
        scroll->setAccessibleName(QStringLiteral("Proposed decisions"));
        WorkAccessibility::markRegion(scroll);
        workShowKeyboardFocus(scroll);
        scroll->setFrameShape(QFrame::NoFrame);
        // The rows follow the viewport's width, which makes their texts wrap. DecisionList::fit()
        // measures at that same width, and the horizontal scroll bar can stay off.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(list);
        scroll->viewport()->setAutoFillBackground(false);
        // This has to follow setWidget(), which turns background filling on for the widget it is
        // given.
        list->setAutoFillBackground(false);
        content << scroll;
        content << new WorkSheetFieldLabel(QStringLiteral("Reason (optional)"));
        auto *reason = new WorkSheetTextField(QStringLiteral("Why you\u2019re accepting it"),
                                              draft_->reason(), QStringLiteral("Reason"));
        // Each edit goes into the draft, where accept() reads it and from where the next build
        // refills the field.
        connect(reason, &WorkSheetTextField::textEdited, this,
                [draft](const QString &t) { draft->setReason(t); });
        reasonField_ = reason;
        content << reason;
        // Reading chosen is valid here because isConfirming() is true only when a decision was
        // found.
        if (confirming)
            content << new WorkBanner(QStringLiteral("Accept \u201C") + chosen->title +
                                      QStringLiteral("\u201D? This records the decision as "
                                                     "accepted by you, under your Tarnwick "
                                                     "identity."));
    }

    QList<QWidget *> actions;
    if (phase.isDone()) {
        actions = doneActions(std::nullopt);
    } else {
        const bool pending = phase.isPending();
        actions << new WorkSheetHint(QStringLiteral("Recorded under your identity."))
                << new WorkSheetSpacer;
        if (phase.isUnknown())
            actions << new WorkSheetButton(QStringLiteral("Refresh"), false, false,
                                           [this] { refreshStore(); });
        std::shared_ptr<WorkSheetDraft> draft = draft_;
        if (confirming)
            actions << new WorkSheetButton(QStringLiteral("Back"), false, pending,
                                           [draft] { draft->setConfirmingID(std::nullopt); });
        else
            actions << new WorkSheetButton(QStringLiteral("Cancel"), false, pending,
                                           [this] { close(); });
        if (confirming) {
            // The record is copied into the callback, so the button accepts the decision named in
            // the banner even if the store's list changes in the meantime.
            const TarnwickRecord decision = *chosen;
            actions << primary(new WorkSheetButton(QStringLiteral("Accept and record"), true,
                                                   pending,
                                                   [this, decision] { accept(decision); }));
        } else {
            actions << primary(new WorkSheetButton(QStringLiteral("Accept decision\u2026"), true,
                                                   pending || !chosen, [this] {
                                                       // Looks up the choice at the moment of the press. If
                                                       // it has gone by then, the draft stays as it is and
                                                       // no confirmation starts.
                                                       if (const auto c = chosenDecision())
                                                           draft_->setConfirmingID(c->id);
                                                   }));
        }
    }
    const QString subtitle = workspaceName() + QStringLiteral("  /  Proposed decision");
    return makeFrame(520, title, subtitle, false, content, actions);
}

} // namespace overbrow
