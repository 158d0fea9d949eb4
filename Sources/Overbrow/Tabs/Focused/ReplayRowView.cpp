/*
 * Draws one row of a replay, with its strength, highlight and spoken name all derived from
 * comparing index_ with revealed_. The constructor builds the labels once; later playhead moves
 * arrive through setRevealed, which renames the row, repaints the highlight and sets or eases the
 * strength of an overlay on top. Mouse, keyboard and accessible presses all end in tap(), which
 * only passes the row's index to the callback; the row does not move the playhead itself. The free
 * functions at the end build the list of decisions from the same label helpers.
 */
#include "Overbrow/Tabs/Focused/ReplayRowView.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookCapsuleButton.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"
#include "Overbrow/Tabs/History/HistoryPieces.h"
#include "Overbrow/Tabs/History/SessionHistoryModel.h"
#include "Overbrow/Tabs/PressableElement.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace overbrow {

namespace {

constexpr int kEaseMs = 200;
constexpr double kDimmed = 0.25;

// What dims a row still to come: the panel's ground laid over the row, so that the row reads
// as drawn at a quarter of its strength. A graphics effect would do the same but draws nothing
// inside another effect, such as the segment's transition.
class DimOverlay : public QWidget {
public:
    explicit DimOverlay(QWidget *row) : QWidget(row) {
        // The overlay covers the whole row, so mouse events have to pass through it to what lies
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        AccessibleElement::markHidden(this);
    }
    // The strength is that of the row, not of the overlay: at 1 the overlay is hidden, and the
    // lower the value, the more ground covers the row.
    void setStrength(double strength) {
        if (strength == strength_)
            return;
        strength_ = strength;
        setVisible(strength_ < 1);
        update();
    }
    double strength() const { return strength_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QColor ground = NotchChrome::fill();
        // A strength of 0.25 paints the ground at an alpha of 0.75, which leaves a quarter of the
        // row showing.
        ground.setAlphaF(float(1 - strength_));
        painter.fillRect(rect(), ground);
    }

private:
    // Starts at 1, so a first setStrength(1) returns early without hiding the overlay; it then
    // paints with an alpha of 0, which changes nothing on screen.
    double strength_ = 1;
};

QFont trackedFont(qreal size, QFont::Weight weight, qreal tracking) {
    QFont font = Look::sans(size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// By default a label may shrink but does not grow past its size hint. Callers pass Ignored for the
// text that should fill the rest of a line, and Fixed for one that must keep its width.
LookLabel *oneLine(const QString &text, const QFont &font, const QColor &color,
                   QSizePolicy::Policy horizontal = QSizePolicy::Maximum) {
    auto *label = new LookLabel(text, font, color);
    label->setSizePolicy(horizontal, QSizePolicy::Fixed);
    return label;
}

// A row carries either a step or an entry; without a step the entry is used unchecked, here and in
// the functions below.
QString kindLabelOf(const FocusedSessionModel::ReplayRow &row) {
    if (const SessionStep *step = row.step())
        return SessionHistoryModel::kindLabel(step->kind);
    return SessionHistoryModel::kindLabel(row.entry()->kind);
}

QWidget *dataBlock(const QString &label, const std::string &text) {
    auto *data = new DataText(QString::fromStdString(text), Look::textSecondary());
    data->setTextFont(DataText::dataFont(11));
    return new DataBlock(label, data);
}

} // namespace

ReplayRowView::ReplayRowView(ReplayRow row, int index, int revealed,
                             std::function<void(int)> onSeek, IntakeTime now, QWidget *parent)
    : QWidget(parent), row_(std::move(row)), index_(index), revealed_(revealed),
      onSeek_(std::move(onSeek)), now_(now) {
    // A row is one list item a reader can press to seek; its pieces are its picture.
    PressableElement::mark(
        this, QAccessible::ListItem, [this] { tap(); }, [this] { return isCurrent(); });
    // Without a focus policy the row would get no key events, and keyPressEvent could not seek.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setProperty(ApprovalKeys::takesReturnProperty, true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(4);
    column->addWidget(headerLine());
    // Only steps have data blocks, and an absent text and an empty one are treated alike: no
    // block.
    if (const SessionStep *step = row_.step()) {
        if (step->input && !step->input->empty())
            column->addWidget(dataBlock(inputLabel, *step->input));
        if (step->output && !step->output->empty())
            column->addWidget(dataBlock(outputLabel, *step->output));
    }

    // The overlay is a plain child outside the layout, so resizeEvent has to size it. It is raised
    // because it must lie above the header and the data blocks to dim them.
    auto *overlay = new DimOverlay(this);
    overlay_ = overlay;
    overlay->setStrength(targetOpacity());
    overlay->raise();
    setAccessibleName(accessibleLabel(row_, isPlayed()));
}

QWidget *ReplayRowView::headerLine() {
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const SessionStep *step = row_.step();
    const HistoryEntry *entry = row_.entry();
    if (step)
        row->addWidget(oneLine(QStringLiteral("#") + QString::number(step->seq),
                               Look::sans(9, QFont::DemiBold), Look::textTertiary()),
                       0, Qt::AlignBottom);
    row->addWidget(kindChip(kindLabelOf(row_)), 0, Qt::AlignBottom);
    // A step without a tool name is titled by its kind, the same text its chip shows.
    const QString title =
        step ? (step->toolName ? QString::fromStdString(*step->toolName) : kindLabelOf(row_))
             : SessionHistoryModel::rowTitle(*entry);
    row->addWidget(oneLine(title, Look::sans(11, QFont::DemiBold), Look::textPrimary()), 0,
                   Qt::AlignBottom);
    // The summary takes all the spare width, which pushes the outcome and the age of a history row
    // to the right edge.
    if (entry)
        row->addWidget(oneLine(QString::fromStdString(entry->summary), Look::sans(10),
                               Look::textSecondary(), QSizePolicy::Ignored),
                       1, Qt::AlignBottom);
    if (const std::optional<QString> outcome = outcomeLabel(row_))
        row->addWidget(
            oneLine(*outcome, trackedFont(9, QFont::DemiBold, 0.5), outcomeLabelColor(*outcome)), 0,
            Qt::AlignBottom);
    // A step row has no summary to fill the line, so a stretch does it. It comes after the
    // outcome, which therefore stands next to the title while the age alone goes to the right.
    if (!entry)
        row->addStretch(1);
    row->addSpacing(8);
    const IntakeTime at = step ? step->timestamp : entry->timestamp;
    // The age is measured against now_, fixed when the row was made, so it does not advance until
    // the row is built again.
    row->addWidget(oneLine(SessionHistoryModel::relativeTime(at, now_), Look::sans(10),
                           Look::textTertiary(), QSizePolicy::Fixed),
                   0, Qt::AlignBottom);
    return line;
}

// A step stores its status as a code, which is first turned into a HistoryOutcome so that both
// sorts of row get their wording from the same function.
std::optional<QString> ReplayRowView::outcomeLabel(const ReplayRow &row) {
    if (const SessionStep *step = row.step())
        return SessionHistoryModel::outcomeLabel(HistoryOutcome::fromCode(step->status));
    return SessionHistoryModel::outcomeLabel(row.entry()->outcome);
}

QColor ReplayRowView::outcomeLabelColor(const QString &label) {
    switch (SessionHistoryModel::tone(label)) {
    case SessionHistoryModel::Tone::stop:
        return Look::stopFill();
    case SessionHistoryModel::Tone::done:
        return Look::doneFill();
    case SessionHistoryModel::Tone::neutral:
        break;
    }
    return Look::textSecondary();
}

// A step's name includes its number, so two calls of the same tool read differently. The played
// state is part of the name, which is why setRevealed sets it again.
QString ReplayRowView::accessibleLabel(const ReplayRow &row, bool played) {
    QString label = kindLabelOf(row);
    if (const SessionStep *step = row.step())
        label += QStringLiteral(" step ") + QString::number(step->seq) + QStringLiteral(": ") +
                 QString::fromStdString(step->toolName.value_or(std::string()));
    else
        label += QStringLiteral(": ") + SessionHistoryModel::rowTitle(*row.entry());
    if (!played)
        label += QStringLiteral(" (not yet played)");
    return label;
}

// The cast holds because overlay_ is set only in the constructor, to a DimOverlay; the header
// declares it as a plain QWidget because that class is local to this file.
double ReplayRowView::opacity() const {
    return static_cast<DimOverlay *>(overlay_)->strength();
}

void ReplayRowView::setOpacity(double opacity) {
    static_cast<DimOverlay *>(overlay_)->setStrength(opacity);
}

// Keeps the overlay over the full row, as no layout does so. Without this, part of a grown row
// would stay undimmed.
void ReplayRowView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
    overlay_->raise();
}

// The animation deletes itself when it stops, and the QPointer then turns null, so the null test
// covers both a row that never faded and one whose fade is over.
bool ReplayRowView::isFading() const {
    return fade_ && fade_->state() == QAbstractAnimation::Running;
}

// Moves the row to a new playhead position. With revealed going from 3 to 5, row 2 loses the
// highlight, row 3 brightens, and row 4 brightens and becomes the current one; row 5 stays dimmed.
void ReplayRowView::setRevealed(int revealed, bool animated) {
    if (revealed == revealed_)
        return;
    const bool wasCurrent = isCurrent();
    revealed_ = revealed;
    setAccessibleName(accessibleLabel(row_, isPlayed()));
    // Only the highlight is painted by the row itself; a change of strength repaints through the
    // overlay.
    if (wasCurrent != isCurrent())
        update();
    const double target = targetOpacity();
    // An earlier fade must end before a new value is set, or both would write the strength.
    // Stopped midway it does not emit finished, so it does not jump to its old target.
    if (fade_)
        fade_->stop();
    if (!animated || opacity() == target) {
        setOpacity(target);
        return;
    }
    auto *fade = new QVariantAnimation(this);
    fade->setDuration(kEaseMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // Starting from the strength drawn now avoids a jump when a fade is interrupted: one stopped
    // at 0.6 on its way to 1 goes back to 0.25 from 0.6.
    fade->setStartValue(opacity());
    fade->setEndValue(target);
    connect(fade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOpacity(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, this, [this, target] { setOpacity(target); });
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void ReplayRowView::tap() {
    if (onSeek_) {
        // The callback may lead to this row being destroyed, and onSeek_ with it; the local copy
        // keeps the callable alive until it returns.
        const auto action = onSeek_;
        action(index_);
    }
}

void ReplayRowView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isCurrent())
        LookShapes::fill(painter, rect(), 8, QColor(255, 255, 255, qRound(0.04 * 255)));
    // The ring needs both conditions, because keyboardFocus_ keeps its value after the focus has
    // left.
    if (hasFocus() && keyboardFocus_)
        LookShapes::strokeInside(painter, rect(), 8, palette().color(QPalette::Highlight), 1);
}

// A left press is only remembered here; the seek waits for the release. Other buttons go on to the
// base class.
void ReplayRowView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ReplayRowView::mouseReleaseEvent(QMouseEvent *event) {
    if (PressableElement::releaseCompletesPress(pressed_, *this, *event)) {
        event->accept();
        tap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ReplayRowView::keyPressEvent(QKeyEvent *event) {
    if (PressableElement::isActivationKey(*event)) {
        event->accept();
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The flag is worked out from the event and its former value, before the repaint that decides on
// the ring.
void ReplayRowView::focusInEvent(QFocusEvent *event) {
    keyboardFocus_ = LookCapsuleButton::keyboardFocusAfter(event, keyboardFocus_);
    QWidget::focusInEvent(event);
    update();
}

void ReplayRowView::focusOutEvent(QFocusEvent *event) {
    QWidget::focusOutEvent(event);
    update();
}

// Compares the receipt word itself, exactly and with case, unlike outcomeLabelColor, which goes by
// the tone of a display label.
QColor decisionLabelColor(const QString &label) {
    if (label == QStringLiteral("deny") || label == QStringLiteral("blockedByPolicy"))
        return Look::stopFill();
    return Look::doneFill();
}

// The section is returned without a parent, so the caller must put it in a layout or otherwise own
// it, and must check for null first.
QWidget *replayDecisions(const std::vector<DecisionRecord> &decisions) {
    if (decisions.empty())
        return nullptr;
    auto *section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(oneLine(QStringLiteral("DECISIONS"), trackedFont(9, QFont::DemiBold, 1),
                              Look::textTertiary()));
    for (const DecisionRecord &decision : decisions) {
        const HistoryEntry &entry = decision.entry;
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        const QString label = QString::fromStdString(decision.label());
        line->addWidget(
            oneLine(label, trackedFont(9, QFont::DemiBold, 0.5), decisionLabelColor(label)));
        // A decision without a tool name shows the kind of its entry in that place.
        line->addWidget(oneLine(entry.toolName ? QString::fromStdString(*entry.toolName)
                                               : SessionHistoryModel::kindLabel(entry.kind),
                                Look::sans(11, QFont::DemiBold), Look::textPrimary()));
        line->addWidget(oneLine(QString::fromStdString(entry.summary), Look::sans(10),
                                Look::textSecondary(), QSizePolicy::Ignored),
                        1);
        column->addLayout(line);
    }
    return section;
}

} // namespace overbrow
