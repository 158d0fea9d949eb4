/*
 * Shows one of two bodies: a card with the held operation and its decision controls while the
 * approval record is pending, or else a statement of what the session is doing. The setters store
 * what they are given and call rebuild() when the visible body depends on it: the session and the
 * clock feed the idle text, the record decides the card. rebuild() replaces the whole body and the
 * pointers into it. Whether the full operation is folded out is kept outside the body, so it
 * survives a rebuild, and is reported through a callback.
 */
#include "Overbrow/Tabs/Focused/ReviewSegment.h"

#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/PendingApprovalControls.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace overbrow {

namespace {

// The action card: its column on a rounded rectangle of the action card's fill.
class ActionCard : public AccessibleGroup {
public:
    ActionCard() : AccessibleGroup(QStringLiteral("Held operation")) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::fill(painter, rect(), FocusedTour::actionCardRadius,
                         FocusedTour::actionCardFill());
    }
};

// Selectable text of at most three lines; a longer one keeps its start and its end with an
// ellipsis between them.
class MiddleCutText : public QLabel {
public:
    // full_ keeps the original because the label's own text is replaced by a cut one. The
    // accessible name carries the whole text, including what the cut leaves out.
    MiddleCutText(QString text, QFont font, QColor color) : full_(std::move(text)) {
        // Plain text keeps QLabel from taking tags in a request for formatting.
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setWordWrap(true);
        setFont(font);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, color);
        setPalette(p);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Tells the layout to ask heightForWidth(), as the height depends on how the text wraps.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(full_);
        QLabel::setText(full_);
    }

    // Measured on full_, not on the shown cut, so the height does not depend on the cut made for
    // it. Text of five lines gets the height of three; rounding up avoids clipping a fraction of a
    // pixel.
    int heightForWidth(int width) const override {
        return int(std::ceil(QFontMetricsF(font()).lineSpacing() *
                             std::min(kLines, lineCount(full_, width))));
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    // A minimum width of 0 lets the column become narrower than the text.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        // Each resize cuts the original afresh, so widening brings characters back.
        QLabel::setText(cut(width()));
        QLabel::resizeEvent(event);
    }

private:
    static constexpr int kLines = 3;

    // Counts the lines by laying the text out without painting it.
    int lineCount(const QString &text, int width) const {
        QTextLayout layout(text, font());
        QTextOption option;
        // Breaking inside a word as a last resort makes a long path without spaces count as
        // several lines.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // At least 1, so that a width of 0 or less still gives the layout a usable line.
            line.setLineWidth(std::max(1, width));
            ++lines;
        }
        layout.endLayout();
        // Empty text counts as one line and so keeps a line's height.
        return std::max(1, lines);
    }

    QString cut(int width) const {
        // Before the first layout there may be no width to measure against, and short text needs
        // no cut; both keep the whole text.
        if (width <= 0 || lineCount(full_, width) <= kLines)
            return full_;
        // The longest even cut that still fits: as many characters from each end as can stay.
        qsizetype low = 0, high = full_.size() / 2;
        // A binary search in which low is the largest length found to fit and high the largest
        // still possible. For 100 characters high starts at 50 and the first try keeps 25 from
        // each end. low starts at 0, the bare ellipsis, which is accepted without a test.
        while (low < high) {
            // Rounded up so that the range shrinks on each pass: with low 4 and high 5 it tries 5,
            // where rounding down would try 4 again without end.
            const qsizetype keep = (low + high + 1) / 2;
            if (lineCount(joined(keep), width) <= kLines)
                low = keep;
            else
                high = keep - 1;
        }
        return joined(low);
    }

    // keep = 3 turns "abcdefghij" into "abc…hij". cut() passes at most half the length, so the two
    // ends do not overlap.
    QString joined(qsizetype keep) const {
        return full_.left(keep) + QChar(0x2026) + full_.right(keep);
    }

    QString full_;
};

// "Full operation" with a chevron that points down while the block is folded out.
class DisclosureButton : public QAbstractButton {
public:
    explicit DisclosureButton(const QString &title) {
        setText(title);
        // The checked state is the folded-out state; it picks the chevron, and its toggled signal
        // shows or hides the block.
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Look::sans(11, QFont::DemiBold));
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The added 4 leaves 2 on either side; the gap of 6 between symbol and text must match
        // paintEvent().
        return {int(std::ceil(Symbol::side(10) + 6 + metrics.horizontalAdvance(text()))) + 4,
                int(std::ceil(metrics.height())) + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus() && keyboardFocus_)
            LookShapes::strokeInside(painter, rect(), 4, palette().color(QPalette::Highlight), 1);
        // Set after the focus ring, so pressing dims the symbol and the title but not the ring.
        painter.setOpacity(isDown() ? 0.7 : 1);
        const qreal side = Symbol::side(10);
        const QRectF symbol(2, (height() - side) / 2, side, side);
        Symbol::paint(painter, symbol,
                      isChecked() ? QStringLiteral("chevron.down")
                                  : QStringLiteral("chevron.right"),
                      Look::textSecondary(), 10);
        painter.setFont(font());
        painter.setPen(Look::textSecondary());
        painter.drawText(QRectF(symbol.right() + 6, 0, width(), height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
    void focusInEvent(QFocusEvent *event) override {
        // Remembered here because paintEvent() draws the ring for keyboard focus alone.
        keyboardFocus_ = LookCapsuleButton::keyboardFocusAfter(event, keyboardFocus_);
        QAbstractButton::focusInEvent(event);
    }

private:
    bool keyboardFocus_ = false;
};

// Reads the bytes as UTF-8.
QString qs(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

ReviewSegment::ReviewSegment(RegistrySession session, std::optional<ApprovalRecord> pending,
                             ApprovalCenter &center, bool showsFullOperation,
                             std::function<void(bool)> onFullOperation, QWidget *parent)
    : QWidget(parent), session_(std::move(session)), pending_(std::move(pending)), center_(center),
      showsFullOperation_(showsFullOperation), onFullOperation_(std::move(onFullOperation)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 12, 0, 0);
    column_->setSpacing(0);
    // Comes last, since it reads the members set above and adds the body to column_.
    rebuild();
}

// A stored record that has been settled counts like no record, so the idle statement returns
// without pending_ being cleared.
bool ReviewSegment::showsActionCard() const {
    return pending_ && pending_->isPending();
}

void ReviewSegment::setSession(const RegistrySession &session) {
    if (session == session_)
        return;
    // Stored even while the card shows, so the idle statement that follows it describes the latest
    // session. Rebuilding then would throw away the controls in use for text that is not visible.
    session_ = session;
    if (!showsActionCard())
        rebuild();
}

void ReviewSegment::setPending(const std::optional<ApprovalRecord> &pending) {
    if (pending == pending_)
        return;
    // Stored before the test below, because showsActionCard() reads pending_. A change within the
    // record on the card keeps the card; another id, a settled record or none leads to a rebuild.
    pending_ = pending;
    // The same held record keeps its controls; they follow the centre themselves.
    if (showsActionCard() && cardRecord_ == pending_->id)
        return;
    rebuild();
}

// The clock matters to the age in the idle statement, so a card on show is left as it is.
void ReviewSegment::setClock(IntakeClock clock) {
    clock_ = std::move(clock);
    if (!showsActionCard())
        rebuild();
}

void ReviewSegment::rebuild() {
    if (body_) {
        // deleteLater() leaves the old body alive until control returns to the event loop, so it
        // is hidden at once to keep it from showing beside the new one. The delay also lets a
        // rebuild set off by a signal from within the body return before its sender is destroyed.
        body_->hide();
        body_->deleteLater();
    }
    // These point into the old body. Clearing them first means that they stay null when the new
    // body has no such part.
    controls_ = nullptr;
    toggle_ = nullptr;
    fullBlock_ = nullptr;
    cardRecord_.reset();
    if (showsActionCard()) {
        // setPending() compares against this id to tell whether the card on show already belongs
        // to the record.
        cardRecord_ = pending_->id;
        body_ = actionCard(*pending_);
    } else {
        body_ = idleStatement();
    }
    // Adding the body to the layout also makes this segment its parent and owner.
    column_->addWidget(body_);
}

// The widgets are made without a parent; the layout hands them to the card, so they are destroyed
// with it.
QWidget *ReviewSegment::actionCard(const ApprovalRecord &record) {
    auto *card = new ActionCard;
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    stack->addWidget(operationBlock(record));
    controls_ = new PendingApprovalControls(record, center_);
    stack->addWidget(controls_);
    return card;
}

// Stacks the tool name and the waiting window, the summary, the scope line and, where the record
// has sanitized text, the foldable full operation.
QWidget *ReviewSegment::operationBlock(const ApprovalRecord &record) {
    const HookPendingRequest &r = record.request;
    auto *block = new QWidget;
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    auto *tool = new LookLabel(r.toolName ? qs(*r.toolName) : QStringLiteral("operation"),
                               Look::sans(12, QFont::DemiBold), Look::textPrimary());
    // Ignoring the name's own width keeps a long tool name from widening the page, while the
    // window label beside it keeps its full size.
    tool->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    head->addWidget(tool, 1);
    auto *window = new LookLabel(windowText(r.waitTimeout), Look::sans(9, QFont::Medium),
                                 Look::textTertiary());
    window->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    window->setToolTip(windowHelp(r.waitTimeout));
    head->addWidget(window);
    stack->addLayout(head);

    stack->addWidget(new MiddleCutText(
        r.summary.empty() ? QStringLiteral("(the request carries no summary)") : qs(r.summary),
        DataText::dataFont(11), Look::textSecondary()));
    auto *scope = new LookLabel(scopeLine(r), Look::sans(9), Look::textTertiary());
    scope->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    stack->addWidget(scope);

    // Without sanitized text there is neither button nor block, and toggle_ and fullBlock_ stay
    // null from rebuild().
    if (const std::optional<std::string> sanitized = record.sanitizedOperationText()) {
        auto *toggle = new DisclosureButton(QStringLiteral("Full operation"));
        toggle->setAccessibleDescription(
            QStringLiteral("The complete sanitized tool input for the held operation"));
        // Set before the signal is connected, so restoring the state does not call back to the
        // owner as if the user had clicked.
        toggle->setChecked(showsFullOperation_);
        auto *data = new DataText(qs(*sanitized), Look::textSecondary());
        data->setTextFont(DataText::dataFont(11));
        auto *full = new DataBlock(
            QStringLiteral(u"FULL OPERATION — DATA (rendered verbatim, never acted on)"), data);
        full->setVisible(showsFullOperation_);
        connect(toggle, &QAbstractButton::toggled, this, [this, full](bool on) {
            // Remembered so that the next card opens in the same state; the owner is told after
            // the block has changed.
            showsFullOperation_ = on;
            full->setVisible(on);
            if (onFullOperation_)
                onFullOperation_(on);
        });
        stack->addWidget(toggle, 0, Qt::AlignLeft);
        stack->addWidget(full);
        toggle_ = toggle;
        fullBlock_ = full;
    }
    return block;
}

// The age is worked out once, while this is built, and does not advance until the next rebuild.
QWidget *ReviewSegment::idleStatement() {
    auto *idle = new QWidget;
    auto *stack = new QVBoxLayout(idle);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(new LookLabel(QStringLiteral("Nothing is waiting on you for this session."),
                                   Look::sans(11, QFont::Medium), Look::textSecondary()));
    auto *copy = new LookLabel(honestIdleCopy(session_, intakeNow(clock_)), Look::sans(11),
                               Look::textTertiary());
    copy->setMaximumLines(0);
    stack->addWidget(copy);
    idle->setToolTip(QStringLiteral("Approvals appear here the moment this session's hook holds a "
                                    "PermissionRequest"));
    return idle;
}

// A live session is told apart only by whether its state is finished; other states share the
// working text. One that is no longer live gets its last state in the past tense with the age of
// its last activity, as its present state is not known.
QString ReviewSegment::honestIdleCopy(const RegistrySession &session, IntakeTime now) {
    using State = RegistrySession::State;
    if (session.isLive)
        return session.state == State::finished
                   ? QStringLiteral("The session is idle (its latest hook event was terminal).")
                   : QStringLiteral(u"The session is working — a decision card appears here the "
                                    u"moment its hook holds a PermissionRequest.");
    const QString age = AgentsPageModel::relativeDuration(session.lastActivity, now);
    const QString state = session.state == State::working ? QStringLiteral("working")
                          : session.state == State::waitingApproval
                              ? QStringLiteral("waiting on you")
                              : QStringLiteral("done");
    return QStringLiteral(u"The session's last observed state was ") + state +
           QStringLiteral(u" · ") + age + QStringLiteral(" ago.");
}

// 120.0 gives "120s window", without decimals.
QString ReviewSegment::windowText(double waitTimeout) {
    return QString::asprintf("%.0f", waitTimeout) + QStringLiteral("s window");
}

// The cast drops any fraction, so 120.0 reads as "~120 s".
QString ReviewSegment::windowHelp(double waitTimeout) {
    return QStringLiteral("The hook waits ~") +
           QString::asprintf("%lld", static_cast<long long>(waitTimeout)) +
           QStringLiteral(u" s by default — no reply lands if this expires");
}

// A missing pid or tty becomes a dash, so the line keeps its shape: pid 4312 without a tty ends in
// "pid 4312 · tty —".
QString ReviewSegment::scopeLine(const HookPendingRequest &request) {
    const QString none = QStringLiteral(u"—");
    return QStringLiteral("scope: agent ") + qs(request.agent) + QStringLiteral(u" · pid ") +
           (request.pid ? QString::number(*request.pid) : none) + QStringLiteral(u" · tty ") +
           (request.tty ? qs(*request.tty) : none);
}

} // namespace overbrow
