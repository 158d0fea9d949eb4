/*
 * Lists proposed decisions and lessons in flight, and lets the user approve, retire or promote
 * them with a reason. The open row, the typed reason and the writes live in the controller, not in
 * the widgets, because render() rebuilds the whole list after a change. Clicks call the
 * controller, and its signals lead back to render(). A key such as "decision:d1" ties a row to its
 * flow and its write and ends the object names of its controls. The controller is made at the
 * first show, and the methods that build rows need it to exist.
 */
#include "Overbrow/Desktop/SecurityDecisionsSection.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookPrimaryButton.h"
#include "Overbrow/Desktop/LedgerContentSlot.h"
#include "Overbrow/Desktop/LedgerFailureBlock.h"
#include "Overbrow/Desktop/LedgerPieces.h"
#include "Overbrow/Desktop/NeedsYouController.h"
#include "Overbrow/LedgerViewer/LessonLifecycle.h"
#include "Overbrow/Stores/AppStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include <set>

namespace overbrow {

namespace {

using LedgerPieces::Select;

// Rows find their flow and write by comparing these keys with OperatorWriteKind::targetKey(), so
// both must be spelled alike. The prefix also keeps a decision and a lesson with the same id
// apart.
const QString decisionKeyPrefix = QStringLiteral("decision:");
const QString lessonKeyPrefix = QStringLiteral("lesson:");

QLabel *label(const QString &text, qreal size, QFont::Weight weight, const QColor &color,
              Select select = Select::no) {
    return LedgerPieces::text(text, size, weight, color, select);
}

QLabel *quiet(const QString &line) {
    return label(line, 11, QFont::Normal, Look::textTertiary());
}

// The value can be selected, so that a digest or a file path can be copied.
QLabel *dataLine(const QString &name, const QString &value) {
    return label(name + QStringLiteral(": ") + value, 12, QFont::Normal, Look::textSecondary(),
                 Select::yes);
}

// Absent and empty count alike, so that no line appears with a name and nothing after it.
bool nonEmpty(const std::optional<QString> &value) {
    return value && !value->isEmpty();
}

// A horizontal row of controls, centred, 8 points apart, pushed to the leading edge.
QWidget *controlRow(std::initializer_list<QWidget *> controls) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget *control : controls)
        layout->addWidget(control, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// Returns the same pointer with its own type, so that a button can be named in the middle of an
// expression. The names let a control be recognised after a rebuild has replaced it with a new
// widget.
template <typename Button> Button *named(Button *button, const QString &name) {
    button->setObjectName(name);
    return button;
}

} // namespace

SecurityDecisionsSection::SecurityDecisionsSection(std::optional<MainRoute> route,
                                                   std::function<void()> onRouteHandled,
                                                   MakeController makeController,
                                                   NoteNotchReturn noteNotchReturn, QWidget *parent)
    : QWidget(parent), route_(std::move(route)), onRouteHandled_(std::move(onRouteHandled)),
      makeController_(std::move(makeController)), noteNotchReturn_(std::move(noteNotchReturn)) {
    setAccessibleName(QStringLiteral("Security decisions"));
    // The shared store is reached only when the default callback runs, so a section given its own
    // callback does not touch it here.
    if (!noteNotchReturn_)
        noteNotchReturn_ = [](const NotchReturnAim &aim) {
            AppStore::shared().noteNotchReturn(aim);
        };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    QLabel *title =
        label(QStringLiteral("SECURITY DECISIONS"), 11, QFont::DemiBold, Look::textTertiary());
    QFont font = title->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    title->setFont(font);
    title->setWordWrap(false);
    refresh_ =
        new LookGhostPill(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), [this] {
            if (controller_)
                controller_->refresh();
        });
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(refresh_, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    routeNote_ = label({}, 12, QFont::Normal, Look::textSecondary());
    routeNote_->hide();
    layout->addWidget(routeNote_);
    content_ = new LedgerContentSlot(this, layout);
    // A control that went with its flow or write ("confirm:decision:d1") leaves the focus on
    // its row's Review or Close pill.
    content_->setFallback(
        [](const QString &name) { return QStringLiteral("toggle:") + name.section(u':', 1); });
    // Without a controller this draws the reading line, so the section is not blank before its
    // first show.
    render();
}

SecurityDecisionsSection::~SecurityDecisionsSection() = default;

void SecurityDecisionsSection::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A window restored after being minimised is no new appearance: the route has been
    // handled, and handing it again would reopen its row over the one the user has open.
    if (event->spontaneous() && controller_)
        return;
    // Made once and kept while the section is hidden, so the open row and unfinished writes
    // survive a change of page.
    if (!controller_) {
        controller_ = makeController_ ? makeController_()
                                      : NeedsYouController::make(LedgerViewerClient::live(),
                                                                 OperatorWriteClient::live());
        NeedsYouController *c = controller_.get();
        // Each of these signals rebuilds the whole list. The reason text is left out and handled
        // below: a rebuild replaces the reason field, which must not happen under the user's
        // typing.
        for (auto changed :
             {&NeedsYouController::modelChanged, &NeedsYouController::writesChanged,
              &NeedsYouController::lastPayloadChanged, &NeedsYouController::expandedChanged,
              &NeedsYouController::routeNoteChanged})
            connect(c, changed, this, &SecurityDecisionsSection::render);
        connect(c, &NeedsYouController::notchAimChanged, this,
                [this] { noteNotchReturn_(controller_->notchAim()); });
        // The reason field follows the controller's text when the controller empties it.
        connect(c, &NeedsYouController::reasonTextChanged, this, [this] {
            // The reason field is the only line edit in the section, so a search by type finds it.
            // The result is null while no reason flow is drawn.
            auto *field = findChild<QLineEdit *>();
            // Setting equal text would still move the cursor to the end and clear the undo
            // history, so the field is touched only when the texts differ. setText() does not emit
            // textEdited, so nothing goes back to the controller.
            if (field && field->text() != controller_->reasonText())
                field->setText(controller_->reasonText());
        });
        // Draws whatever state the controller already had before the signals were connected.
        render();
    }
    // A route first: its read is the one that an idle section would start.
    if (route_)
        handRoute();
    // If handing over the route has already started a read, the phase is no longer idle and no
    // second read begins.
    if (std::holds_alternative<NeedsYouModel::Idle>(controller_->model().phase))
        controller_->refresh();
    // Passed on at each such appearance, even when unchanged, because the signal reports only
    // changes.
    noteNotchReturn_(controller_->notchAim());
}

// Before the first show the route is only stored, and showEvent() hands it over. An equal route is
// ignored, so asking for the same one twice needs a reset to none in between; setting none hands
// over nothing.
void SecurityDecisionsSection::setRoute(std::optional<MainRoute> route) {
    if (route == route_)
        return;
    route_ = std::move(route);
    if (route_ && controller_)
        handRoute();
}

// Needs route_ to be set. The route is applied before the callback runs, because the callback may
// clear it through setRoute(). This method does not clear route_ itself.
void SecurityDecisionsSection::handRoute() {
    controller_->applyRoute(*route_);
    if (onRouteHandled_)
        onRouteHandled_();
}

// Takes the leading hex digits of the digest, at most 12, and stops at the first other character.
// "3fa9c04e77b1d2aa" gives "Approve decision 3fa9c04e77b1" and "ab-12" gives "Approve decision
// ab". A digest that starts with "sha256:" stops at its first letter and gives the plain label, as
// does no digest at all.
QString SecurityDecisionsSection::approveControlLabel(const std::optional<QString> &digest) {
    QString taken;
    if (digest) {
        for (const QChar c : *digest) {
            const bool hex =
                (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
            if (!hex || taken.size() == 12)
                break;
            taken += c;
        }
    }
    if (taken.isEmpty())
        return QStringLiteral("Approve decision");
    return QStringLiteral("Approve decision ") + taken;
}

// Redraws everything that depends on the controller and also works before there is one. The
// content is replaced before the focus is set, because the reason field to be focused is made by
// that replacement.
void SecurityDecisionsSection::render() {
    const bool loading = controller_ && controller_->model().isLoading();
    refresh_->setEnabled(!loading);
    const std::optional<QString> note = controller_ ? controller_->routeNote() : std::nullopt;
    routeNote_->setText(note.value_or(QString()));
    routeNote_->setAccessibleName(note.value_or(QString()));
    routeNote_->setVisible(note.has_value());

    content_->replace(content());

    // A reason flow that has just opened takes the typing at once.
    std::optional<OperatorWriteKind> flow;
    if (controller_ && controller_->writes().flow())
        flow = controller_->writes().flow()->kind;
    // The focus moves only when the flow differs from the one last drawn. Otherwise each rebuild
    // during a flow, for instance when a read ends, would pull the focus back from a button to the
    // field.
    if (flow && flow != shownFlow_) {
        if (auto *field = findChild<QLineEdit *>())
            field->setFocus(Qt::OtherFocusReason);
    }
    // A render without a flow stores none here, so opening the same flow again after Cancel takes
    // the focus again.
    shownFlow_ = flow;
}

// Chooses what fills the slot: a failure block, the lists, the empty line or the reading line. The
// caller takes over the new widget. Without a controller it stops at the reading line, so the code
// below may use controller_ freely.
QWidget *SecurityDecisionsSection::content() {
    const QString reading = QStringLiteral("Reading what needs you\u2026");
    if (!controller_)
        return label(reading, 12, QFont::Normal, Look::textSecondary());
    const NeedsYouModel::Phase &phase = controller_->model().phase;
    const auto failure = [this](LedgerViewerError reason) -> QWidget * {
        return new LedgerFailureBlock(NeedsYouModel::failureCopy(reason, controller_->base()),
                                      LedgerFailureBlock::pageStyle());
    };
    if (const auto *failed = std::get_if<NeedsYouModel::Failed>(&phase))
        return failure(failed->reason);
    // An unreachable viewer is a phase of its own but gets the same block as a failed read, with
    // the matching reason.
    if (std::holds_alternative<NeedsYouModel::Unreachable>(phase))
        return failure(LedgerViewerError::unreachable);
    if (const auto *done = std::get_if<NeedsYouModel::Loaded>(&phase)) {
        if (!done->payload.decisions.isEmpty() || !done->payload.lessons.isEmpty())
            return loaded(done->payload);
        // Review flags and packets alone do not count: only decisions and lessons do.
        auto *box = new QWidget;
        QVBoxLayout *layout = LedgerPieces::column(box, 8);
        layout->addWidget(
            label(NeedsYouModel::emptyStateLine, 12, QFont::Normal, Look::textSecondary()));
        // A write can outlast its record in the payload. Its outcome, and the Retry of an
        // unconfirmed one, must stay within reach even when both lists are empty.
        layout->addWidget(orphanWrites(done->payload));
        return box;
    }
    // The previous answer stays on screen while a new read runs.
    if (controller_->model().isLoading() && controller_->lastPayload())
        return loaded(*controller_->lastPayload());
    // Reached when idle, or during a first read with no earlier answer to show.
    return label(reading, 12, QFont::Normal, Look::textSecondary());
}

// All three parts get the same payload. orphanWrites() relies on this: it leaves out the writes
// whose rows the two lists have drawn.
QWidget *SecurityDecisionsSection::loaded(const NeedsPayload &payload) {
    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 8);
    layout->addWidget(decisions(payload));
    layout->addWidget(lessons(payload));
    layout->addWidget(orphanWrites(payload));
    return box;
}

QWidget *SecurityDecisionsSection::titleRow(const QString &summary, const QString &key) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(label(summary, 13, QFont::DemiBold, Look::textPrimary(), Select::yes), 1,
                      Qt::AlignVCenter);
    // The controller holds a single expanded key, so at most one key has its detail open.
    const bool open = controller_->expanded() == key;
    // The handler keeps its own copy of the key, since it runs long after this call and the
    // payload may have been replaced by then.
    auto *toggle =
        named(new LookGhostPill(open ? QStringLiteral("Close") : QStringLiteral("Review"),
                                [this, key] { controller_->toggleDetail(key); }),
              QStringLiteral("toggle:") + key);
    // The pills all read Review or Close, so the summary tells a screen reader which record each
    // belongs to.
    toggle->setAccessibleDescription(summary);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

QWidget *SecurityDecisionsSection::decisions(const NeedsPayload &payload) {
    auto *box = new QWidget;
    QVBoxLayout *layout =
        LedgerPieces::block(box, QStringLiteral("Proposed decisions"), payload.decisions.isEmpty(),
                            QStringLiteral("No proposed decisions right now."));
    for (const NeedsDecision &decision : payload.decisions) {
        const QString key = decisionKeyPrefix + decision.id;
        auto *row = new QWidget;
        QVBoxLayout *rows = LedgerPieces::column(row, 2, 0, 4);
        rows->addWidget(titleRow(decision.summary, key));
        QString meta = decision.status + QStringLiteral(" \u00B7 updated ") +
                       NeedsYouModel::compactStamp(decision.updatedAt);
        if (decision.investigationId)
            meta += QStringLiteral(" \u00B7 investigation ") + *decision.investigationId;
        rows->addWidget(quiet(meta));
        // Flags show under a closed row too, so a prior lesson is seen before the decision is
        // opened.
        for (const ReviewFlag &flag : payload.flags(decision.id))
            rows->addWidget(flagBlock(flag));
        // An open row leaves its write to decisionDetail(), which places it through writeRow(). A
        // closed row shows the write directly, so its progress is visible without opening the row
        // and appears once.
        if (controller_->expanded() == key) {
            rows->addWidget(decisionDetail(decision, payload));
        } else if (const auto entry = controller_->writes().entryForTarget(key)) {
            rows->addWidget(entryBlock(*entry));
        }
        layout->addWidget(row);
    }
    return box;
}

// Lays out the evidence for one decision and ends with its controls. The review packet is
// optional: without one the decision's own fields and fixed texts fill in, and lines with no value
// are left out.
QWidget *SecurityDecisionsSection::decisionDetail(const NeedsDecision &decision,
                                                  const NeedsPayload &payload) {
    const std::optional<ReviewPacket> packet = payload.packet(decision.id);
    // The packet's digest goes before the decision's own. The Patch line and the approve button
    // both use this value, so they cannot name different patches.
    const std::optional<QString> digest =
        packet && packet->patchDigest ? packet->patchDigest : decision.patchDigest;
    // With no packet, or one without limits, the general limits are listed, so the user is told of
    // limits in either case.
    const QStringList limits =
        packet && !packet->limits.isEmpty() ? packet->limits : ReviewPacket::limitLines();

    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 8, 12);
    layout->addWidget(quiet(QStringLiteral("A ledger decision \u2014 not an agent tool "
                                           "permission. Nothing above is answered here.")));
    if (packet) {
        // The title is preferred, and the id stands in when the title is absent or empty.
        if (nonEmpty(packet->findingTitle))
            layout->addWidget(dataLine(QStringLiteral("Finding"), *packet->findingTitle));
        else if (nonEmpty(packet->findingId))
            layout->addWidget(dataLine(QStringLiteral("Finding"), *packet->findingId));
    }
    if (nonEmpty(digest))
        layout->addWidget(dataLine(QStringLiteral("Patch"), *digest));
    if (packet && nonEmpty(packet->targetAssetKey))
        layout->addWidget(dataLine(QStringLiteral("Target"), *packet->targetAssetKey));
    if (packet && packet->changedFiles)
        for (const QString &file : *packet->changedFiles)
            layout->addWidget(dataLine(QStringLiteral("Changed file"), file));

    // The verification as the packet gives it: nothing is compared or interpreted.
    const std::optional<ReviewVerification> verification =
        packet ? packet->verification : std::nullopt;
    // Both no packet and a packet without verification read "missing", so that the gap is stated
    // and not merely left out.
    layout->addWidget(dataLine(QStringLiteral("Verification"),
                               verification ? verification->verdict : QStringLiteral("missing")));
    if (!verification) {
        layout->addWidget(dataLine(QStringLiteral("Claim"), ReviewPacket::missingClaim()));
    } else {
        const std::pair<QString, std::optional<QString>> lines[] = {
            {QStringLiteral("Claim"), verification->claim},
            {QStringLiteral("Before"), verification->baseSha},
            {QStringLiteral("After"), verification->headSha},
            {QStringLiteral("Before digest"), verification->beforeDigest},
            {QStringLiteral("After digest"), verification->afterDigest}};
        // Within this loop the name label means the pair's first half and hides the helper
        // function of that name.
        for (const auto &[label, value] : lines)
            if (nonEmpty(value))
                layout->addWidget(dataLine(label, *value));
    }
    for (const QString &limit : limits)
        layout->addWidget(dataLine(QStringLiteral("Limit"), limit));
    if (!decision.rationale.isEmpty())
        layout->addWidget(
            label(decision.rationale, 12, QFont::Normal, Look::textSecondary(), Select::yes));
    if (decision.decidedReason)
        layout->addWidget(
            quiet(QStringLiteral("Earlier decision reason: ") + *decision.decidedReason));
    const QList<ReviewFlag> flags = payload.flags(decision.id);
    // The absence of lessons is said outright, so that it is not taken for something that failed
    // to load.
    if (flags.isEmpty()) {
        layout->addWidget(
            quiet(QStringLiteral("No applicable prior lesson came with this decision.")));
    } else {
        layout->addWidget(quiet(QStringLiteral("Prior lessons and review flags:")));
        for (const ReviewFlag &flag : flags)
            layout->addWidget(flagBlock(flag));
    }

    const QString key = decisionKeyPrefix + decision.id;
    const QString id = decision.id;
    // The title is worked out now and the id copied, since the click handlers run after this
    // method has returned. A click only calls the controller; the next render decides through
    // writeRow() what takes the place of the buttons.
    layout->addWidget(writeRow(key, [this, id, key, title = approveControlLabel(digest)] {
        return controlRow(
            {named(new LookPrimaryButton(title, [this, id] { controller_->approve(id); }),
                   QStringLiteral("approve:") + key),
             named(new LookGhostPill(QStringLiteral("Retire decision"),
                                     [this, id] { controller_->retire(id); }),
                   QStringLiteral("retire:") + key)});
    }));
    return box;
}

QWidget *SecurityDecisionsSection::flagBlock(const ReviewFlag &flag) {
    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 2, 12);
    layout->addWidget(label(QStringLiteral("Review flag \u2014 lesson (") + flag.lessonStatus +
                                QStringLiteral("): ") + flag.lessonSummary,
                            12, QFont::Normal, Look::textSecondary(), Select::yes));
    for (const ReviewFlagEvidence &evidence : flag.evidence) {
        // The artifact's URI is shown when there is one, else its id: artifact a17 with the note
        // "seen twice" reads "Evidence: a17 — seen twice".
        QString line =
            QStringLiteral("Evidence: ") + evidence.artifactURI.value_or(evidence.artifactId);
        if (evidence.note)
            line += QStringLiteral(" \u2014 ") + *evidence.note;
        layout->addWidget(label(line, 11, QFont::Normal, Look::textTertiary(), Select::yes));
    }
    return box;
}

// Follows the same pattern as decisions(), without flags, and adds what each lesson is waiting
// for.
QWidget *SecurityDecisionsSection::lessons(const NeedsPayload &payload) {
    auto *box = new QWidget;
    QVBoxLayout *layout =
        LedgerPieces::block(box, QStringLiteral("Lessons in flight"), payload.lessons.isEmpty(),
                            QStringLiteral("No lessons in flight right now."));
    for (const NeedsLesson &lesson : payload.lessons) {
        const QString key = lessonKeyPrefix + lesson.id;
        auto *row = new QWidget;
        QVBoxLayout *rows = LedgerPieces::column(row, 2, 0, 4);
        rows->addWidget(titleRow(lesson.summary, key));
        rows->addWidget(quiet(lesson.status + QStringLiteral(" \u00B7 ") + lesson.awaiting() +
                              QStringLiteral(" \u00B7 updated ") +
                              NeedsYouModel::compactStamp(lesson.updatedAt)));
        // As with decisions, the write is drawn either inside the open detail or under the closed
        // row, not in both.
        if (controller_->expanded() == key) {
            rows->addWidget(lessonDetail(lesson, key));
        } else if (const auto entry = controller_->writes().entryForTarget(key)) {
            rows->addWidget(entryBlock(*entry));
        }
        layout->addWidget(row);
    }
    return box;
}

QWidget *SecurityDecisionsSection::lessonDetail(const NeedsLesson &lesson, const QString &key) {
    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 8, 12);
    for (const QString &condition : lesson.conditions)
        layout->addWidget(quiet(QStringLiteral("Condition: ") + condition));
    layout->addWidget(writeRow(key, [this, id = lesson.id, status = lesson.status, key] {
        // The lesson's status alone decides the control: a status with a next step gets one
        // Promote button, and one without gets a sentence in its place.
        const std::optional<QString> next = LessonLifecycle::nextStep(status);
        // The cast gives both returns of the lambda the same type, which its deduced return type
        // requires.
        if (!next)
            return static_cast<QWidget *>(label(LessonLifecycle::noNextStepCopy(status), 12,
                                                QFont::Normal, Look::textSecondary()));
        // The target step is copied along with the label, so a click promotes to the step that the
        // button names.
        return controlRow(
            {named(new LookPrimaryButton(QStringLiteral("Promote to ") + *next,
                                         [this, id, to = *next] { controller_->promote(id, to); }),
                   QStringLiteral("promote:") + key)});
    }));
    return box;
}

// Fills the place of a row's controls with one of three things, tested in this order: the open
// reason flow for this key, the write already made for it, or the row's own buttons. The buttons
// come as a function so that they are built only when shown; built early and not used, they would
// have no parent to free them.
QWidget *SecurityDecisionsSection::writeRow(const QString &key,
                                            const std::function<QWidget *()> &controls) {
    const OperatorWriteState &writes = controller_->writes();
    if (writes.flow() && writes.flow()->kind.targetKey() == key)
        return reasonFlow();
    // While an entry exists, whatever its state, the row's own controls stay away.
    if (const auto entry = writes.entryForTarget(key))
        return entryBlock(*entry);
    return controls();
}

// Needs an open flow, which writeRow() has checked; the flow is dereferenced without a test. The
// widgets are drawn from the controller's state, so the form can be rebuilt at any moment without
// losing the typed reason.
QWidget *SecurityDecisionsSection::reasonFlow() {
    const OperatorWriteState::Flow &flow = *controller_->writes().flow();
    const OperatorWriteKind &kind = flow.kind;
    const QString key = kind.targetKey();
    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 8);
    layout->addWidget(label(kind.headline(), 13, QFont::DemiBold, Look::textPrimary()));
    // Only a lesson's promotion has an attestation and a report line. Either may be absent for a
    // given step and is then left out.
    if (!kind.isDecision()) {
        if (const std::optional<QString> attestation = LessonLifecycle::attestation(kind.to))
            layout->addWidget(label(*attestation, 12, QFont::Normal, Look::textSecondary()));
        if (const std::optional<QString> report = flow.report.line(kind.targetId, kind.to))
            layout->addWidget(
                label(*report, 12, QFont::Normal, Look::textSecondary(), Select::yes));
    }
    layout->addWidget(
        quiet(QStringLiteral("The reason is recorded with the write; the bridge records the "
                             "operator.")));

    QLineEdit *field = LedgerPieces::field(QStringLiteral("Why? \u2014 a reason is required"), 12);
    field->setObjectName(QStringLiteral("reason:") + key);
    field->setAccessibleName(QStringLiteral("Reason"));
    field->setAccessibleDescription(field->placeholderText());
    // A rebuild makes a new, empty field, so the text typed so far is put back from the
    // controller.
    field->setText(controller_->reasonText());
    // textEdited reports only the user's own typing, so the setText() calls here and in
    // showEvent() are not echoed to the controller.
    connect(field, &QLineEdit::textEdited, this,
            [this](const QString &typed) { controller_->setReasonText(typed); });
    connect(field, &QLineEdit::returnPressed, this, [this] { controller_->confirm(); });
    layout->addWidget(field);

    // Confirm passes no text, because the controller already has the reason from each edit. The
    // button is not disabled for an empty field; a refusal is shown below the controls.
    layout->addWidget(controlRow(
        {named(new LookPrimaryButton(QStringLiteral("Confirm \u2014 ") + kind.headline(),
                                     [this] { controller_->confirm(); }),
               QStringLiteral("confirm:") + key),
         named(new LookGhostPill(QStringLiteral("Cancel"), [this] { controller_->cancelFlow(); }),
               QStringLiteral("cancel:") + key)}));

    if (flow.refused) {
        // The report line above already says why there is no report.
        const bool saidAbove = flow.refused->kind == OperatorRefusal::Case::noVerificationReport &&
                               flow.report.kind == LessonReport::Case::unavailable &&
                               flow.report.gap == flow.refused->gap;
        // A refusal of another kind, or one for a different gap than the report line gave, still
        // gets its own line.
        if (!saidAbove)
            layout->addWidget(label(flow.refused->copy(kind), 12, QFont::Normal, Look::stopFill()));
    }
    return box;
}

// Draws one write by its status, and with it the actions that the status allows. It is used in
// open rows, in closed rows and among the recent writes, so it takes all it needs from the entry.
QWidget *SecurityDecisionsSection::entryBlock(const OperatorWriteEntry &entry) {
    const QString requestId = entry.requestId();
    // A record has one write at most: its key names the write's controls.
    const QString key = entry.write.kind.targetKey();
    // Retry and Dismiss are functions, so that a button is made only in a branch that places it.
    // They capture the request id by value, because the entry may be gone when the click comes.
    const auto retry = [this, requestId, key] {
        return named(new LookGhostPill(QStringLiteral("Retry"), QStringLiteral("arrow.clockwise"),
                                       [this, requestId] { controller_->retry(requestId); }),
                     QStringLiteral("retry:") + key);
    };
    const auto dismiss = [this, requestId, key] {
        return named(new LookGhostPill(QStringLiteral("Dismiss"),
                                       [this, requestId] { controller_->dismiss(requestId); }),
                     QStringLiteral("dismiss:") + key);
    };
    auto *box = new QWidget;
    switch (entry.status.kind) {
    // Queued and sending look the same to the user, and neither offers a control while the outcome
    // is open.
    case OperatorWriteStatus::Case::queued:
    case OperatorWriteStatus::Case::sending: {
        QVBoxLayout *layout = LedgerPieces::column(box, 4);
        layout->addWidget(label(QStringLiteral("Sending \u2014 the write is with the intent "
                                               "bridge\u2026"),
                                12, QFont::Normal, Look::textSecondary()));
        break;
    }
    case OperatorWriteStatus::Case::sent: {
        QVBoxLayout *layout = LedgerPieces::column(box, 4);
        QString line = entry.write.kind.sentLine();
        // The record is optional. When it came back with status "approved", the line ends with:
        // Now “approved”.
        if (entry.status.record)
            line += QStringLiteral(" Now \u201C") + entry.status.record->status +
                    QStringLiteral("\u201D.");
        layout->addWidget(label(line, 12, QFont::Normal, Look::textSecondary()));
        layout->addWidget(controlRow({dismiss()}));
        break;
    }
    case OperatorWriteStatus::Case::failed:
    case OperatorWriteStatus::Case::unconfirmed: {
        // The two cases share one layout and differ in text and controls. A failed write without
        // details borrows the unconfirmed text but can still be dismissed.
        const bool failed = entry.status.kind == OperatorWriteStatus::Case::failed;
        QVBoxLayout *layout = LedgerPieces::column(box, 2);
        layout->addWidget(new LedgerFailureBlock(
            failed && entry.status.fail ? entry.status.fail->copy() : operatorUnconfirmedCopy(),
            LedgerFailureBlock::writeStyle()));
        layout->addWidget(quiet(QStringLiteral("Request id ") + requestId));
        // An unconfirmed write can only be settled by a retry under its request id.
        layout->addWidget(failed ? controlRow({retry(), dismiss()}) : controlRow({retry()}));
        break;
    }
    }
    return box;
}

// Lists the writes whose record is in neither list of the payload, for example because the write
// itself moved it on. With decision d1 in the payload and writes for d1 and d9, only d9 is listed
// here.
QWidget *SecurityDecisionsSection::orphanWrites(const NeedsPayload &payload) {
    // The keys are built with the same prefixes as the rows, so a write counts as placed exactly
    // when a row carries its key.
    std::set<QString> keys;
    for (const NeedsDecision &decision : payload.decisions)
        keys.insert(decisionKeyPrefix + decision.id);
    for (const NeedsLesson &lesson : payload.lessons)
        keys.insert(lessonKeyPrefix + lesson.id);
    auto *box = new QWidget;
    QVBoxLayout *layout = LedgerPieces::column(box, 4);
    bool any = false;
    for (const OperatorWriteEntry &entry : controller_->writes().entries()) {
        // The row already shows this write; a second block would also repeat the object names of
        // its controls.
        if (keys.contains(entry.write.kind.targetKey()))
            continue;
        // The heading is added with the first write listed, so a list without any has no heading.
        if (!any)
            layout->addWidget(
                label(QStringLiteral("Recent writes"), 13, QFont::DemiBold, Look::textSecondary()));
        any = true;
        layout->addWidget(quiet(entry.write.kind.headline() + QStringLiteral(" \u2014 ") +
                                entry.write.kind.targetId));
        layout->addWidget(entryBlock(entry));
    }
    box->setVisible(any);
    return box;
}

} // namespace overbrow
