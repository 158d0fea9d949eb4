/*
 * Builds the header's widgets once in the constructor and from then on updates them through
 * refresh(), which takes the snapshot, the hook status and the journal note and reads the other
 * values from the stores. Presses travel outward, either through the Actions callbacks to the
 * owner or to the AppStore when they concern the sink. The chips keep their last state until
 * refresh() runs again. The dots, the counts line and the feed segments paint themselves in small
 * classes defined ahead of the header's own methods.
 */
#include "Overbrow/Tabs/Agents/AgentsHeader.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DemoBadge.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookGhostPill.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/AudioLevel.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Stores/LiveConnectionState.h"
#include "Overbrow/Tabs/Agents/AgentActivityLine.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/AgentsTabSnapshot.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace overbrow {

using State = RegistrySession::State;
using AgentsPageModel::FeedSource;

namespace {

// One dot per session, 7 by 7 and 3 apart. The caption beside it says the same in words, so a
// reader passes over it.
class SessionDots : public QWidget {
public:
    SessionDots() {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setToolTip(QStringLiteral(u"One dot per known session — green working, amber waiting on "
                                  u"you, dim done (DEMO maps its two-state fixture onto these)"));
        AccessibleElement::markHidden(this);
    }
    void setStates(const std::vector<State> &states) {
        // A refresh with the same states in the same order ends here, without a new layout pass or
        // repaint.
        if (states == states_)
            return;
        states_ = states;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const int n = int(states_.size());
        // Gaps stand between dots, so there is one fewer than there are dots: three sessions need
        // 3 * 7 + 2 * 3 = 27. Without the test for zero an empty list would give a width of -3.
        return {n == 0 ? 0 : n * 7 + (n - 1) * 3, 7};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        const qreal y = (height() - 7) / 2.0;
        for (State state : states_) {
            painter.setBrush(AgentsHeader::dotColor(state));
            painter.drawEllipse(QRectF(x, y, 7, 7));
            // The step is the dot's 7 plus the gap of 3, and has to agree with sizeHint(), or the
            // last dots would be cut off.
            x += 10;
        }
    }

private:
    std::vector<State> states_;
};

// The counts as one line of runs: the total and the words in sans 13, each count in bold.
class CountsCaption : public QWidget {
public:
    CountsCaption() {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        AccessibleElement::mark(this, QAccessible::StaticText);
    }
    void setCounts(qint64 total, qint64 working, qint64 waiting, qint64 finished) {
        // The line is split into runs because drawText() paints with one font at a time. "2
        // agents: 1 working, 1 done" becomes "2 agents: ", "1", " working", ", ", "1" and " done",
        // with the two tier counts bold.
        runs_.clear();
        runs_.push_back({QString::number(total) + QStringLiteral(" agents: "), false});
        bool first = true;
        for (const auto &tier : AgentsPageModel::captionTiers(working, waiting, finished)) {
            // The comma goes in front of each tier but the first, so no trailing comma is left
            // however many tiers come back.
            if (!first)
                runs_.push_back({QStringLiteral(", "), false});
            first = false;
            runs_.push_back({QString::number(tier.count), true});
            runs_.push_back({QLatin1Char(' ') + tier.label, false});
        }
        const QString name = AgentsHeader::captionText(total, working, waiting, finished);
        // The accessible name doubles as the change test: it is built from the same four counts,
        // so an equal name means that the layout and the picture can stay as they are.
        if (name == accessibleName())
            return;
        setAccessibleName(name);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        qreal width = 0;
        // Each run is measured in the font it is painted with, since bold text is wider than
        // normal text. The sum is rounded up so that a fraction of a pixel does not clip the last
        // letter.
        for (const Run &run : runs_)
            width += QFontMetricsF(font(run.bold)).horizontalAdvance(run.text);
        return {int(std::ceil(width)), int(std::ceil(QFontMetricsF(font(false)).height()))};
    }
    // A minimum width of zero lets the caption shrink on a narrow page instead of forcing the page
    // wider; text that no longer fits is cut at the widget's edge.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Look::textSecondary());
        const QFontMetricsF metrics(font(false));
        // drawText() with a point takes the baseline, not the top. With a height of 20, a line
        // height of 16 and an ascent of 12, the text block starts at 2 and the baseline lies at
        // 14.
        const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        qreal x = 0;
        for (const Run &run : runs_) {
            painter.setFont(font(run.bold));
            painter.drawText(QPointF(x, baseline), run.text);
            // The advance must use the same fonts as sizeHint(), or the painted line and the
            // reserved width drift apart.
            x += QFontMetricsF(font(run.bold)).horizontalAdvance(run.text);
        }
    }

private:
    struct Run {
        QString text;
        bool bold = false;
    };
    static QFont font(bool bold) { return Look::sans(13, bold ? QFont::Bold : QFont::Normal); }
    std::vector<Run> runs_;
};

// One segment of the feed picker, read as one choice of two.
class Segment : public QAbstractButton {
public:
    explicit Segment(const QString &title) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        // Qt applies this among buttons that share a parent, so the segments of one picker uncheck
        // each other without a button group, and pressing the checked one leaves it checked.
        setAutoExclusive(true);
        setFocusPolicy(Qt::TabFocus);
        setFont(Look::sans(10, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return {50, 20}; }

protected:
    void focusInEvent(QFocusEvent *event) override {
        // Remembers how the focus came, so that paintEvent() draws the ring for the Tab key or a
        // shortcut but not for the mouse. It is set before the base class handles the event, which
        // asks for the repaint.
        keyboard_ = event->reason() != Qt::MouseFocusReason;
        QAbstractButton::focusInEvent(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The face is drawn one pixel inside the widget, which leaves a margin of the picker's
        // well visible around the selected slab.
        const QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (isChecked())
            LookShapes::fill(painter, face, 5, TarnwickSurfaces::slabSelected());
        if (hasFocus() && keyboard_)
            LookShapes::strokeInside(painter, face, 5, palette().color(QPalette::Highlight), 1);
        painter.setFont(font());
        painter.setPen(isChecked() ? Look::textPrimary() : Look::textSecondary());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool keyboard_ = false;
};

} // namespace

// The segmented "Feed source" picker: DEMO and LIVE, 100 points wide.
class FeedSourcePicker : public AccessibleGroup {
public:
    explicit FeedSourcePicker(std::function<void(FeedSource)> choose)
        : AccessibleGroup(QStringLiteral("Feed source")) {
        // Matches two segments with their hinted width of 50 each and no spacing; a further feed
        // source would need a wider picker.
        setFixedWidth(100);
        // The help stands on the segments: on the group a reader would hear their names twice.
        const QString help = QStringLiteral(
            "DEMO is sample data. LIVE is what the local hook sink actually received.");
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        for (FeedSource source : AgentsPageModel::allSources) {
            auto *segment = new Segment(AgentsPageModel::rawValue(source).toUpper());
            segment->setToolTip(help);
            // Bound to clicked and not to toggled: setChecked() emits toggled but not clicked, so
            // show() can follow a refresh without calling choose again and looping back to the
            // owner.
            QObject::connect(segment, &QAbstractButton::clicked, this,
                             [choose, source] { choose(source); });
            row->addWidget(segment);
            segments_.push_back({source, segment});
        }
    }
    // Hides QWidget::show() for calls made through this class. Qt ignores unchecking the checked
    // button of an exclusive set, so it is the setChecked(true) on the new segment that clears the
    // old one; the order of the loop therefore does not matter.
    void show(FeedSource source) {
        for (const auto &[which, segment] : segments_)
            segment->setChecked(which == source);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::fill(painter, rect(), 6, TarnwickSurfaces::well());
    }

private:
    std::vector<std::pair<FeedSource, Segment *>> segments_;
};

// The four stores are kept by reference and must outlive the header. The widgets made here are
// reused by each refresh, which only shows, hides or rewrites them.
AgentsHeader::AgentsHeader(AppStore &store, ApprovalCenter &center, PromptQueue &queue,
                           HandoffDraftStore &handoffs, Actions actions, QWidget *parent)
    : QWidget(parent), store_(store), center_(center), queue_(queue), handoffs_(handoffs),
      actions_(std::move(actions)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(8);

    auto *summary = new QHBoxLayout;
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(8);
    // These two are held as plain QWidget pointers because their classes are local to this file.
    // refresh() casts them back with static_cast, so no other type may be assigned here.
    dots_ = new SessionDots;
    caption_ = new CountsCaption;
    summary->addWidget(dots_, 0, Qt::AlignVCenter);
    summary->addWidget(caption_, 1, Qt::AlignVCenter);
    column->addLayout(summary);

    auto *leading = new QWidget;
    auto *row = new QHBoxLayout(leading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    usage_ = new LookLabel(QStringLiteral("No usage yet"), Look::sans(13), Look::textTertiary());
    usage_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(usage_);
    feedGroup_ = new QWidget;
    auto *feed = new QHBoxLayout(feedGroup_);
    feed->setContentsMargins(0, 0, 0, 0);
    feed->setSpacing(8);
    feed->addWidget(new DemoBadge, 0, Qt::AlignVCenter);
    // The callback is looked up at the time of the press. The test matters because calling an
    // empty std::function throws, and an owner may leave an action unset.
    picker_ = new FeedSourcePicker([this](FeedSource source) {
        if (actions_.chooseSource)
            actions_.chooseSource(source);
    });
    feed->addWidget(picker_, 0, Qt::AlignVCenter);
    row->addWidget(feedGroup_);
    // The chip shows only while the sink is not listening, so pressing it starts the sink;
    // where the controls are not live it only informs.
    sinkChip_ = new DotPill(QStringLiteral("Sink off"), Look::textTertiary(), QString(), [this] {
        // Asked again at the press, since the answer may have changed after the last refresh set
        // the enabled state.
        if (store_.sinkControlsLive())
            store_.startSink();
        else
            store_.setSinkEnabled(false);
    });
    sinkChip_->setEnabled(store_.sinkControlsLive());
    row->addWidget(sinkChip_);
    bridgeChip_ = new DotPill(QString(), Look::textTertiary(), QString());
    // This chip has no press handler; it is disabled so that it reports the bridge's state without
    // behaving like a button.
    bridgeChip_->setEnabled(false);
    row->addWidget(bridgeChip_);

    auto *trailing = new QWidget;
    auto *end = new QHBoxLayout(trailing);
    end->setContentsMargins(0, 0, 0, 0);
    end->setSpacing(8);
    handOff_ =
        new LookGhostPill(QStringLiteral("Hand off"), QStringLiteral("paperplane.fill"), [this] {
            if (actions_.handOff)
                actions_.handOff();
        });
    handOff_->setToolTip(handOffHelp());
    end->addWidget(handOff_);
    hooksPill_ = new DotPill(QString(), Look::textTertiary(), QString(), [this] {
        if (actions_.toggleInstaller)
            actions_.toggleInstaller();
    });
    end->addWidget(hooksPill_);

    // The controls keep to one line when the page is wide enough, else the hand-off and hooks
    // pills go to a line of their own at the end.
    controls_ = new SplitRow(leading, trailing, 8);
    // With this policy Qt emits customContextMenuRequested instead of sending the widget a context
    // menu event, so the connection below is what opens the menu.
    controls_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(controls_);
    connect(controls_, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Built anew for each request, so its wording follows the feed source and sink state of
        // that moment.
        QMenu *menu = makeContextMenu(this);
        // popup() returns at once while the menu is still open, so the menu must delete itself on
        // closing. Otherwise each right-click would leave one more child on the header.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The signal gives the position in the coordinates of controls_, so that widget has to do
        // the mapping, not the header.
        menu->popup(controls_->mapToGlobal(at));
    });

    sinkNote_ = new LookLabel(HookSinkCopy::notStartedNote(), Look::sans(9), Look::textTertiary());
    sinkNote_->setMaximumLines(2);
    column->addWidget(sinkNote_);

    receiptError_ = errorLine();
    queueError_ = errorLine();
    queueReceiptError_ = errorLine();
    handoffError_ = errorLine();
    armored_ =
        new SelectableLabel(DesktopWords::reword(u"Unsigned local packet copied on this Mac."),
                            Look::sans(9), Look::textSecondary(), 2);
    // The column order here is the order in which the reader sees the lines, and errorLines()
    // lists the first four in the same order. Keep the two in step.
    for (QWidget *line :
         {static_cast<QWidget *>(receiptError_), static_cast<QWidget *>(queueError_),
          static_cast<QWidget *>(queueReceiptError_), static_cast<QWidget *>(handoffError_),
          static_cast<QWidget *>(armored_)})
        column->addWidget(line);

    auto *local = new QHBoxLayout;
    local->setContentsMargins(0, 0, 0, 0);
    local->setSpacing(8);
    localOnly_ = new LookLabel(
        QStringLiteral("No remote listener in this build. Team server is not connected."),
        Look::sans(11), Look::textTertiary());
    localOnly_->setMaximumLines(2);
    localOnly_->setToolTip(localOnlyHelp());
    journal_ = new PillButton(
        QStringLiteral("Journal title"),
        PillButton::bare(Look::sans(11, QFont::DemiBold), Look::textSecondary()), [this] {
            if (actions_.pickJournal)
                actions_.pickJournal();
        });
    journal_->setToolTip(QStringLiteral("Opt-in. Reads only the file you pick, and only after you "
                                        "confirm. Home folders are not scanned."));
    journalNote_ = new SelectableLabel(QString(), Look::sans(11), Look::textSecondary());
    // The caption and the journal note have equal stretch. While the note is hidden the caption
    // gets the spare width; once it shows, they share it on either side of the button.
    local->addWidget(localOnly_, 1, Qt::AlignVCenter);
    local->addWidget(journal_, 0, Qt::AlignVCenter);
    local->addWidget(journalNote_, 1, Qt::AlignVCenter);
    column->addLayout(local);
}

// Serves as the accessible name of the painted counts, so its opening must stay the same as the
// first run in setCounts().
QString AgentsHeader::captionText(qint64 total, qint64 working, qint64 waiting, qint64 finished) {
    return QString::number(total) + QStringLiteral(" agents: ") +
           AgentsPageModel::captionText(working, waiting, finished);
}

QString AgentsHeader::usageHelp(FeedSource source) {
    if (source == FeedSource::demo)
        return QStringLiteral("Sample data. ") + AppCopy::Agents::noUsageMeasurement();
    return AppCopy::Agents::noUsageMeasurement();
}

QColor AgentsHeader::dotColor(State state) {
    // The activity line's colours, with a done session dimmer still.
    return state == State::finished ? Look::textTertiary() : AgentActivityLine::headColor(state);
}

QColor AgentsHeader::sinkColor(const HookSinkState &state) {
    // The switch names each kind and has no default, so a compiler that checks enum switches can
    // point here when a kind is added. Idle and stopped fall out to the dim colour at the end.
    switch (state.kind) {
    case HookSinkState::Kind::listening:
        return TarnwickSurfaces::statusGreen();
    case HookSinkState::Kind::failed:
        return Look::stopFill();
    case HookSinkState::Kind::idle:
    case HookSinkState::Kind::stopped:
        break;
    }
    return Look::textTertiary();
}

// Joins the tooltip from separate lines: an idle sink without an error gives four, namely the
// socket, the counters, the "off" line and the closing note. A last error adds a fifth before the
// note.
QString AgentsHeader::sinkHelp() const {
    const HookFeed &feed = store_.hookFeed();
    QStringList lines;
    lines << QStringLiteral("Socket ") + QString::fromStdString(feed.shortSocketPath());
    lines << QString::number(feed.connectionCount()) + QStringLiteral(u" connections · ") +
                 QString::number(feed.receivedCount()) + QStringLiteral(u" events · ") +
                 QString::number(feed.pendingApprovals().size()) +
                 QStringLiteral(u" pending approvals · ") +
                 QString::number(feed.parseErrorCount()) + QStringLiteral(" parse errors");
    const HookSinkState &state = feed.listeningState();
    // The last branch takes every kind other than failed and stopped, listening included, so the
    // text fits only a sink that is not listening. refresh() checks this before it calls.
    if (state.kind == HookSinkState::Kind::failed)
        lines << QStringLiteral("FAILED: ") + QString::fromStdString(state.text);
    else if (state.kind == HookSinkState::Kind::stopped)
        lines << QStringLiteral(u"stopped — nothing is being collected");
    else
        lines << QStringLiteral(u"off — nothing is being collected");
    if (feed.lastError())
        lines << QStringLiteral("last error: ") + QString::fromStdString(*feed.lastError());
    // In place of an invitation to press where pressing starts nothing.
    lines << (store_.sinkControlsLive() ? HookSinkCopy::startNote()
                                        : HookSinkCopy::notStartedNote());
    return lines.join(QLatin1Char('\n'));
}

QString AgentsHeader::handOffHelp() {
    return AppCopy::Agents::handOffHint() +
           QStringLiteral(" Opens the Handoff tab with a compose prefilled from the first "
                          "eligible session (finished or limit-hit). Nothing runs until you press "
                          "Start there. ") +
           QStringLiteral("Team server is not connected");
}

QString AgentsHeader::localOnlyHelp() {
    return QString::fromStdString(PushToTalk::current(std::nullopt).unavailableReason) +
           QStringLiteral(" Journal titles load only from a file you pick. Home folders are not "
                          "scanned.");
}

QMenu *AgentsHeader::makeContextMenu(QWidget *parent) const {
    auto *menu = new QMenu(parent);
    // Copied so that the action keeps the meaning of its label: if a refresh changes source_ while
    // the menu is open, "Show live sessions" still chooses live.
    const FeedSource source = source_;
    QAction *flip =
        menu->addAction(source == FeedSource::live ? QStringLiteral("Preview with sample data")
                                                   : QStringLiteral("Show live sessions"));
    // The header is the receiver, so the connection ends with it and the lambda cannot run on a
    // destroyed header.
    connect(flip, &QAction::triggered, this, [this, source] {
        if (actions_.chooseSource)
            actions_.chooseSource(source == FeedSource::live ? FeedSource::demo : FeedSource::live);
    });
    QAction *sink = menu->addAction(store_.hookFeed().listeningState().isListening()
                                        ? QStringLiteral("Stop the hook sink")
                                        : QStringLiteral("Start the hook sink"));
    if (store_.sinkControlsLive()) {
        // Captured by value for the same reason as the source: an action that reads "Stop the hook
        // sink" stops it, even if the state changes before the click.
        const bool listening = store_.hookFeed().listeningState().isListening();
        connect(sink, &QAction::triggered, this, [this, listening] {
            if (listening)
                store_.stopSink();
            else
                store_.startSink();
        });
    } else {
        connect(sink, &QAction::triggered, this, [this] { store_.setSinkEnabled(false); });
        sink->setEnabled(false);
        sink->setToolTip(HookSinkCopy::notStartedNote());
        sink->setStatusTip(HookSinkCopy::notStartedNote());
    }
    // QMenu does not show the tooltips of its actions by default; without this the reason on the
    // disabled sink action would stay unseen.
    menu->setToolTipsVisible(true);
    return menu;
}

QStringList AgentsHeader::errorLines() const {
    QStringList lines;
    for (const SelectableLabel *line :
         {receiptError_, queueError_, queueReceiptError_, handoffError_})
        if (!line->isHidden())
            lines << line->fullText();
    return lines;
}

namespace {
// Without a text the line is hidden and also emptied, so an earlier error does not linger in the
// widget.
void showLine(SelectableLabel *line, const std::optional<std::string> &text) {
    line->setVisible(text.has_value());
    line->setFullText(QString::fromStdString(text.value_or(std::string())));
}
} // namespace

void AgentsHeader::refresh(const AgentsTabSnapshot &snapshot,
                           const std::optional<HookInstallStatus> &status,
                           const std::optional<QString> &journalNote) {
    // Stored first because the tooltips and the picker below read it, and the context menu uses it
    // until the next refresh.
    source_ = snapshot.source;
    static_cast<SessionDots *>(dots_)->setStates(snapshot.summaryStates);
    // With no sessions the dots are hidden altogether, so the layout drops its spacing too and the
    // caption starts at the left edge.
    dots_->setVisible(!snapshot.summaryStates.empty());
    // The total is the number of states in the snapshot, not the sum of the three counts that
    // follow.
    static_cast<CountsCaption *>(caption_)->setCounts(qint64(snapshot.summaryStates.size()),
                                                      snapshot.working, snapshot.waiting,
                                                      snapshot.finished);
    caption_->setToolTip(usageHelp(source_));
    usage_->setToolTip(usageHelp(source_));

    feedGroup_->setVisible(source_ == FeedSource::demo);
    picker_->show(source_);

    const HookSinkState &sink = store_.hookFeed().listeningState();
    sinkChip_->setVisible(!sink.isListening());
    // The note says that the controls start nothing; where they do, it goes.
    sinkNote_->setVisible(!sink.isListening() && !store_.sinkControlsLive());
    sinkChip_->setEnabled(store_.sinkControlsLive());
    // Left alone while listening: the chip is hidden then, and both the label and sinkHelp()
    // describe a sink that is off.
    if (!sink.isListening())
        sinkChip_->setState(QStringLiteral("Sink off"), sinkColor(sink), sinkHelp());

    const NotchBridgeState &bridge = store_.bridgeState();
    switch (bridge.kind) {
    case NotchBridgeState::Case::bridged:
        bridgeChip_->setState(QStringLiteral(u"Bridge on · ") + QString::number(bridge.sessions),
                              TarnwickSurfaces::statusGreen(),
                              AgentsPageModel::BridgeChip::help(bridge));
        break;
    case NotchBridgeState::Case::unavailable:
        bridgeChip_->setState(QStringLiteral("Bridge down"), Look::stopFill(),
                              AgentsPageModel::BridgeChip::help(bridge));
        break;
    case NotchBridgeState::Case::idle:
        bridgeChip_->setState(QStringLiteral("Bridge idle"), Look::textTertiary(),
                              AgentsPageModel::BridgeChip::help(bridge));
        break;
    }
    // Readers get a name of its own for the bridge's state in place of the short label on the
    // chip.
    bridgeChip_->setAccessibleName(AgentsPageModel::BridgeChip::axLabel(bridge));

    // An absent status is treated like one without entries, so the pill reads "Hooks off" in both
    // cases.
    if (status && status->entriesPresent)
        hooksPill_->setState(QStringLiteral("Hooks on"), TarnwickSurfaces::statusGreen(),
                             QStringLiteral(u"Real status: our hook entries are present in an "
                                            u"agent config — press to install or remove them"));
    else
        hooksPill_->setState(QStringLiteral("Hooks off"), Look::textTertiary(),
                             QStringLiteral(u"Real status: no hook entries found — press to "
                                            u"install them"));

    showLine(receiptError_, center_.lastReceiptError());
    showLine(queueError_, queue_.lastError());
    showLine(queueReceiptError_, queue_.lastReceiptError());
    // Does by hand what showLine() does for the others, because this store gives its error as a
    // QString and not a std::string.
    handoffError_->setVisible(handoffs_.lastError().has_value());
    handoffError_->setFullText(handoffs_.lastError().value_or(QString()));
    // The confirmation gives way to an error: a packet copied earlier may still be recorded when a
    // later hand-off fails, and showing both would read as a contradiction.
    armored_->setVisible(!handoffs_.lastError() && handoffs_.lastArmored().has_value());

    // An absent note also clears the text, so the title of an earlier pick is not kept in the
    // hidden label.
    journalNote_->setVisible(journalNote.has_value());
    journalNote_->setFullText(journalNote.value_or(QString()));
}

} // namespace overbrow
