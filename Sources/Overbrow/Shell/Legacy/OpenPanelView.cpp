/*
 * Builds the open notch panel and switches it between two compositions that fill the same
 * rectangle: browsing (header, tab bar, page, shelf, footer) and the detail of one session.
 * Controls write to the model or the store, and their change signals come back here to swap the
 * page, move the highlight and cross-fade the compositions. Each change of content also schedules
 * a measuring pass, which reports natural heights to the model. The constructor builds the widgets
 * first, connects the signals next and then runs every refresh once, because the refreshes use the
 * widgets without testing them.
 */
#include "Overbrow/Shell/Legacy/OpenPanelView.h"

#include "Overbrow/Assistant/AssistantPageView.h"
#include "Overbrow/Awareness/OrbView.h"
#include "Overbrow/Design/Branding.h"
#include "Overbrow/Design/DemoBadge.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookScrollBars.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Intake/ApprovalCenter.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/PromptQueue.h"
#include "Overbrow/Shell/Legacy/EarControlsRow.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/TarnwickNotchStages.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/CaughtStore.h"
#include "Overbrow/Stores/HandoffComposeStore.h"
#include "Overbrow/Stores/HandoffDraftStore.h"
#include "Overbrow/Stores/HistoryStore.h"
#include "Overbrow/Stores/LocalPaths.h"
#include "Overbrow/Stores/LocalPolicyStore.h"
#include "Overbrow/Stores/ReceiptsStore.h"
#include "Overbrow/Tabs/Agents/AgentsView.h"
#include "Overbrow/Tabs/Caught/CaughtStripView.h"
#include "Overbrow/Tabs/Focused/FocusedSessionView.h"
#include "Overbrow/Tabs/Handoff/HandoffView.h"
#include "Overbrow/Tabs/Ledger/LedgerView.h"
#include "Overbrow/Tabs/Policy/PolicyView.h"
#include "Overbrow/Tabs/Replay/ReplayTabView.h"
#include "Overbrow/Tabs/Search/SearchView.h"
#include "Overbrow/Tabs/Workspaces/WorkspacesView.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace overbrow {

namespace {

constexpr int kSidePadding = 16;
constexpr int kPagePaddingBelow = 12;
constexpr qreal kButtonSymbolSize = 15;

// The enum's number is the slot in buttons_, so the enum has to count from zero without gaps.
int headerIndex(OpenPanelView::HeaderButton button) {
    return static_cast<int>(button);
}

// Fades delete themselves when they stop, which empties the guarded pointer; an empty pointer
// therefore counts as not running, while a paused animation still counts as running.
bool running(const QPointer<QAbstractAnimation> &animation) {
    return animation && animation->state() != QAbstractAnimation::Stopped;
}

// Takes a view out of the panel at once and deletes it on the next turn of the loop: the
// change may come from a press inside the view itself.
void discard(QPointer<QWidget> &view) {
    if (!view)
        return;
    view->hide();
    // The view leaves the layout now rather than at its deletion, so the next view and the next
    // measuring pass do not share the column with it.
    if (QWidget *parent = view->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(view);
    view->deleteLater();
    // The object lives on until the loop turns, but the pointer is emptied here so that callers
    // testing it already see no view.
    view.clear();
}

// A line of half a point across the page region: a row one pixel tall whose upper half is
// drawn.
class PanelHairline : public QWidget {
public:
    PanelHairline() {
        setFixedHeight(1);
        WorkAccessibility::markDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, width(), NotchChrome::openHairlineThickness),
                   TarnwickSurfaces::cardHairline());
    }
};

// The page region's surface under the hairlines, the page and the footer.
class PanelPageRegion : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), TarnwickSurfaces::page());
    }
};

// A filled circle of eight points.
class StatusDot : public QWidget {
public:
    StatusDot() {
        setFixedSize(8, 8);
        WorkAccessibility::markDecorative(this);
    }
    void setColor(const QColor &color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        p.drawEllipse(rect());
    }

private:
    QColor color_;
};

// An empty detail for a key that resolves to no session: once on screen it clears the key,
// and the panel goes back to browsing.
class UnresolvedDetail : public QWidget {
public:
    explicit UnresolvedDetail(AppStore &store) : store_(store) { setFixedHeight(0); }

protected:
    void showEvent(QShowEvent *event) override {
        QWidget::showEvent(event);
        // Closing the detail makes the panel discard this very widget, so the call is queued until
        // the show event is over. Having this widget as context drops the call if it is deleted
        // first.
        QMetaObject::invokeMethod(
            this, [this] { store_.closeSessionDetail(); }, Qt::QueuedConnection);
    }

private:
    AppStore &store_;
};

QScrollArea *makeScrollArea(QWidget *content) {
    auto *area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so texts wrap to the panel and there is no need
    // for the horizontal bar turned off below.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget switches the content's own background fill on, so the style sheet is
    // what keeps the panel's surface visible behind the page.
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget "
                                       "{ background: transparent; }"));
    // The area takes ownership of the content here; the area itself has no parent yet, and the
    // caller must place it.
    area->setWidget(content);
    // A thin light handle over the black panel, where the style's own bar would draw a frame.
    area->verticalScrollBar()->setStyleSheet(
        LookScrollBars::thinVertical(LookScrollBars::panelHandle()));
    // A region the arrow and page keys scroll, read by its name.
    WorkAccessibility::markRegion(area);
    workShowKeyboardFocus(area);
    return area;
}

// A column of a scrolled area: its one view at its natural height, the given padding below
// (which may give way by a pixel or two before the view does) and free room after.
QVBoxLayout *naturalColumn(QWidget *host) {
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The spacer and the stretch stay at the end for good. Views are inserted at index 0, which
    // gives the order view, padding, free room.
    column->addSpacerItem(
        new QSpacerItem(0, kPagePaddingBelow, QSizePolicy::Minimum, QSizePolicy::Maximum));
    column->addStretch(1);
    return column;
}

// The height a column wants at a width: its preferred height, or more where its texts wrap.
int naturalHeight(QLayout *column, int width) {
    // The hint covers the whole column, padding included: a view 300 high counts as 312. If its
    // texts wrap and need 352 at the given width, the larger number wins.
    int height = column->sizeHint().height();
    // A width of zero or less says nothing about wrapping, so the plain hint is used.
    if (column->hasHeightForWidth() && width > 0)
        height = std::max(height, column->heightForWidth(width));
    return height;
}

} // namespace

// ---- The running status: a dot and "n RUNNING", read as one element with its help.

class PanelRunningStatus : public QWidget {
public:
    PanelRunningStatus() {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        dot_ = new StatusDot;
        QFont font = Look::sans(13, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        text_ = new LookLabel(QString(), font, Look::textSecondary());
        row->addWidget(dot_, 0, Qt::AlignVCenter);
        row->addWidget(text_, 0, Qt::AlignVCenter);
        WorkAccessibility::markCombined(this);
    }

    // This overload hides QWidget::show() for calls made through this type. Each call sets the
    // dot, the text, the help and the accessible texts together, so they cannot disagree about the
    // count.
    void show(std::int64_t running) {
        // Zero or less is quiet: 0 gives "0 RUNNING" in the grey colours, 3 gives "3 RUNNING" in
        // the done colour.
        const bool quiet = running < 1;
        dot_->setColor(quiet ? Look::textTertiary() : Look::doneFill());
        text_->setText(OpenPanelView::runningText(running));
        text_->setColor(quiet ? Look::textSecondary() : Look::doneFill());
        setAccessibleName(text_->text());
        setToolTip(OpenPanelView::runningHelp(running));
        setAccessibleDescription(toolTip());
    }
    QString text() const { return text_->text(); }

private:
    StatusDot *dot_;
    LookLabel *text_;
};

// ---- The tab bar: one pill per tab, and the highlight that slides to the active one.

namespace {

// A tab's title as a checkable button. It does not draw its own background, because the bar slides
// one highlight behind the pills; the pill blends its title colour by emphasis_, which is 0 when
// unchosen and 1 when chosen.
class PanelPill : public QAbstractButton {
public:
    PanelPill(NotchTab tab, QWidget *parent) : QAbstractButton(parent), tab_(tab) {
        setText(NotchTabs::title(tab));
        setAccessibleName(text());
        setFont(Look::sans(NotchChrome::openTabPillFont, QFont::DemiBold));
        // Read as one choice of several, the chosen one checked.
        setCheckable(true);
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        fade_ = new QVariantAnimation(this);
        QObject::connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            emphasis_ = v.toDouble();
            update();
        });
    }
    NotchTab tab() const { return tab_; }
    bool isFading() const { return fade_->state() == QAbstractAnimation::Running; }

    // Checks or unchecks the pill; its title fades to the new colour with the animation.
    void choose(bool chosen, const std::optional<Look::Animation> &animation) {
        // An exclusive button refuses to be unchecked, and a tab without a pill unchecks them
        // all.
        setAutoExclusive(false);
        // With exclusivity off, checking this pill does not uncheck its siblings, so the bar has
        // to call choose on every pill for each change.
        setChecked(chosen);
        setAutoExclusive(true);
        // Stopped before emphasis_ is read, so a fade turned round halfway goes on from the colour
        // on screen: at 0.4 and now chosen, it runs from 0.4 to 1.
        fade_->stop();
        const double to = chosen ? 1 : 0;
        // Without an animation, or with the colour already there, the end value is set at once and
        // nothing is started, so isFading stays false.
        if (!animation || emphasis_ == to) {
            emphasis_ = to;
            update();
            return;
        }
        fade_->setStartValue(emphasis_);
        fade_->setEndValue(to);
        animation->apply(*fade_);
        fade_->start();
    }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 2 * int(NotchChrome::openTabPillPaddingH),
                m.height() + 2 * int(NotchChrome::openTabPillPaddingV)};
    }

protected:
    // The model, not the press, says which tab is checked.
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QColor &from = Look::textSecondary();
        const QColor &to = Look::textPrimary();
        // Straight blending of each colour channel: from 0.4 to 1.0 at an emphasis of 0.25 gives
        // 0.4 + 0.6 * 0.25 = 0.55.
        const auto mix = [this](float a, float b) { return a + (b - a) * float(emphasis_); };
        QColor color =
            QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                             mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
        // The pressed look replaces the blended alpha instead of scaling it, so any pressed pill
        // has the same strength.
        if (isDown())
            color.setAlphaF(0.6f);
        p.setPen(color);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
        if (focus_.isShown(this))
            paintWorkFocusRing(p, rect(), NotchChrome::openTabPillRadius, Look::textPrimary());
    }
    void focusInEvent(QFocusEvent *event) override {
        focus_.focusIn(event);
        QAbstractButton::focusInEvent(event);
    }

private:
    NotchTab tab_;
    WorkFocusMark focus_;
    QVariantAnimation *fade_;
    double emphasis_ = 0;
};

} // namespace

// Holds the pills and the highlight behind them. A press calls the given function and moves
// nothing here; the highlight follows once the panel calls select() with the model's tab. target_
// is the tab chosen, shown_ the rectangle drawn now, which lags behind target_ during a slide.
class PanelTabBar : public QWidget {
public:
    explicit PanelTabBar(std::function<void(NotchTab)> select) {
        setFixedHeight(int(NotchChrome::openTabRowHeight));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
        row->setSpacing(int(NotchChrome::chipSpacing));
        for (NotchTab tab : NotchTabs::pillTabs) {
            auto *pill = new PanelPill(tab, this);
            QObject::connect(pill, &QAbstractButton::clicked, this, [select, tab] { select(tab); });
            row->addWidget(pill, 0, Qt::AlignVCenter);
            pills_.push_back(pill);
        }
        row->addStretch(1);
        slide_ = new QVariantAnimation(this);
        QObject::connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            shown_ = v.toRectF();
            update();
        });
        // A slide that is stopped before its end does not emit finished, so an interrupted one
        // does not report that the bar has settled.
        QObject::connect(slide_, &QVariantAnimation::finished, this, [this] {
            if (onSettled)
                onSettled();
        });
    }

    PanelPill *pill(NotchTab tab) const {
        for (PanelPill *p : pills_)
            if (p->tab() == tab)
                return p;
        return nullptr;
    }
    // The tab the highlight is heading for, given from the start of the slide on.
    std::optional<NotchTab> highlighted() const { return target_; }
    bool isSliding() const {
        // Pills fade on their own animations, so the bar counts as moving until the slide and the
        // fades have all ended.
        return slide_->state() == QAbstractAnimation::Running ||
               std::any_of(pills_.begin(), pills_.end(),
                           [](const PanelPill *p) { return p->isFading(); });
    }

    // Checks the active tab's pill and moves the highlight behind it: sliding with the given
    // animation, else at once. A tab without a pill has no highlight.
    void select(NotchTab active, std::optional<Look::Animation> animation) {
        // Goes through every pill, since each must be told whether it is the chosen one.
        for (PanelPill *p : pills_)
            p->choose(p->tab() == active, animation);
        PanelPill *target = pill(active);
        target_ = target ? std::optional(active) : std::nullopt;
        // Stopping leaves shown_ where the last step put it, and a new slide starts from there
        // without a jump.
        slide_->stop();
        if (!target) {
            shown_.reset();
            update();
            return;
        }
        // Pending layout work is done now; otherwise the pill's geometry could still be the one
        // from before the change, or empty on the first call.
        layout()->activate();
        const QRectF to = QRectF(target->geometry());
        // With no highlight on screen, as on the first call or after a tab without a pill, there
        // is nowhere to slide from, so it appears in place.
        if (!animation || !shown_ || shown_->isEmpty()) {
            shown_ = to;
            update();
            return;
        }
        // The whole rectangle is animated, so position and width change together: from x 16 and
        // width 60 to x 116 and width 80, the halfway step is x 66 and width 70.
        slide_->setStartValue(*shown_);
        slide_->setEndValue(to);
        animation->apply(*slide_);
        slide_->start();
    }

    std::function<void()> onSettled;

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        // The pills moved: the highlight stands behind the active one again.
        if (target_ && !isSliding()) {
            layout()->activate();
            shown_ = QRectF(pill(*target_)->geometry());
        }
    }
    void paintEvent(QPaintEvent *) override {
        // No rectangle means the active tab has no pill, and the bar stays bare.
        if (!shown_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The clip keeps the highlight inside the bar's rounded outline while it moves near the
        // ends.
        p.setClipPath(
            LookShapes::continuousRoundedRect(QRectF(rect()), NotchChrome::tabSlabRadius));
        LookShapes::fill(p, *shown_, NotchChrome::openTabPillRadius,
                         TarnwickSurfaces::slabSelected());
    }

private:
    // The pills are children of the bar, which deletes them; these pointers only give the order
    // and the lookup.
    std::vector<PanelPill *> pills_;
    QVariantAnimation *slide_;
    std::optional<QRectF> shown_;
    std::optional<NotchTab> target_;
};

// ---- OpenPanelView

OpenPanelView::OpenPanelView(OverbrowModel &model, CaughtStore &caught, QWidget *parent)
    : OpenPanelView(model, caught, AppStore::shared(), parent) {}

OpenPanelView::OpenPanelView(OverbrowModel &model, CaughtStore &caught, AppStore &store,
                             QWidget *parent)
    : QWidget(parent), model_(model), caught_(caught), store_(store) {
    setFont(Look::sans(12));

    // The panel has no layout of its own: this widget and focusArea_ overlap as plain children,
    // and resizeEvent gives both the full rectangle.
    browse_ = new QWidget(this);
    auto *column = new QVBoxLayout(browse_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    // The callback goes to the model through selectTab, and the bar is told the outcome by
    // activeTabChanged.
    tabBar_ = new PanelTabBar([this](NotchTab tab) { selectTab(tab); });
    tabBar_->onSettled = [this] { emit settled(); };
    column->addWidget(tabBar_);
    column->addWidget(buildPageRegion(), 1);
    browseEffect_ = new QGraphicsOpacityEffect(browse_);
    // An enabled opacity effect draws the widget through an offscreen image, so it stays off until
    // fade() needs it.
    browseEffect_->setEnabled(false);
    browse_->setGraphicsEffect(browseEffect_);

    buildFocusComposition();

    // Ctrl+F on this platform, where the panel's own key is Command-F.
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    // Works wherever the keyboard focus is in the window, not just inside the panel.
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] { selectTab(NotchTab::search); });

    connect(&model_, &OverbrowModel::activeTabChanged, this, &OpenPanelView::activeTabChanged);
    connect(&model_, &OverbrowModel::dragInFlightChanged, this, &OpenPanelView::refreshShelf);
    connect(&store_, &AppStore::sessionDetailChanged, this, &OpenPanelView::sessionDetailChanged);
    connect(&store_, &AppStore::demoVisibleTabChanged, this, &OpenPanelView::refreshDemo);
    // A tab asked for while the panel is on screen (the Agents tab's "Hand off") is shown at
    // once, on the next turn of the loop, rather than the next time the notch opens.
    connect(&store_, &AppStore::pendingTabRequestChanged, this, [this] {
        // Visibility is tested twice, because the panel may be hidden between the signal and the
        // next turn of the loop. A request left over then waits for showEvent or the next tab
        // change.
        if (isVisible() && store_.pendingTabRequest())
            QTimer::singleShot(0, this, [this] {
                if (isVisible())
                    consumeTabRequest();
            });
    });
    connect(&caught_, &CaughtStore::itemsChanged, this, &OpenPanelView::refreshShelf);
    connect(&caught_, &CaughtStore::lastPersistenceErrorChanged, this,
            &OpenPanelView::refreshShelf);
    HookFeed &feed = store_.hookFeed();
    connect(&feed, &HookFeed::eventsChanged, this, &OpenPanelView::refreshSessions);
    connect(&feed, &HookFeed::pendingApprovalsChanged, this, &OpenPanelView::refreshSessions);

    // The signals report changes only, so the state that already holds is shown by hand here,
    // without animation.
    showTabPage(false);
    refreshSessions();
    refreshHeader();
    tabBar_->select(model_.activeTab(), std::nullopt);
    refreshShelf();
    applyComposition(false);
    scheduleMeasure();
}

OpenPanelView::~OpenPanelView() = default;

// ----- The slots where the notch shell's other pieces come in

QWidget *OpenPanelView::makeTabPage(NotchTab tab) {
    // Every call builds a new page, and showTabPage discards the old one, so anything that must
    // outlast a tab change has to live in the stores and not in the page. A value outside the enum
    // falls through to null, for which the caller puts in an empty widget.
    switch (tab) {
    case NotchTab::agents:
        return new AgentsView(AgentsView::sharedStores(store_));
    case NotchTab::workspaces:
        return new WorkspacesView(store_);
    case NotchTab::replay:
        return new ReplayTabView(store_, HistoryStore::shared());
    case NotchTab::ledger:
        return new LedgerView(ReceiptsStore::defaultStore(), LocalPaths::tarnwickLedgerDirectory(),
                              store_);
    case NotchTab::handoff:
        return new HandoffView(HandoffDraftStore::shared(), HandoffComposeStore::shared(), store_);
    case NotchTab::policy:
        return new PolicyView(LocalPolicyStore::defaultStore(), store_);
    case NotchTab::search:
        return new SearchView(caught_, store_, PromptQueue::shared(), HistoryStore::shared(),
                              ReceiptsStore::defaultStore());
    case NotchTab::assistant:
        return new AssistantPageView;
    }
    return nullptr;
}

void OpenPanelView::updateOrb(const SessionRegistry::Counts &counts) {
    // The orb of 28 points in the signature palette: alert while a session waits, active while
    // one works, idle otherwise; made here on the first call into orbHost_'s layout.
    const OrbMood mood = OrbMoods::mood(counts.working, counts.waiting);
    const CreaturePose pose = mood == OrbMood::alert    ? CreaturePose::alert
                              : mood == OrbMood::active ? CreaturePose::active
                                                        : CreaturePose::idle;
    // Later calls change the mood and pose of the orb in place instead of building another.
    if (auto *orb = qobject_cast<OrbView *>(orb_.data())) {
        orb->setMood(mood, pose);
        return;
    }
    auto *orb = new OrbView(28, OrbPalette::signature(), mood, std::nullopt, pose);
    // The header is 44 points high: the halo keeps a little room and its rim is cut.
    orb->setHaloRoom(0.2);
    orbHost_->layout()->addWidget(orb);
    orbHost_->show();
    orb_ = orb;
}

QWidget *OpenPanelView::makeEarControls() {
    // One button per ear control, 6 points apart.
    return new EarControlsRow;
}

QWidget *OpenPanelView::makeCaughtStrip() {
    return new CaughtStripView(caught_);
}

QWidget *OpenPanelView::makeFocusedSession(const RegistrySession &session) {
    // The focused-session page of the session, with its held request (store_.heldApproval),
    // the approval centre, the prompt queue, the history timeline and decisions, and a back
    // action that clears store_'s session detail.
    HistoryStore &history = HistoryStore::shared();
    // The back action only clears the key. The store's change signal then reaches
    // applyComposition, which fades this page out and discards it afterwards.
    return new FocusedSessionView(
        session, store_.heldApproval(session), ApprovalCenter::shared(), PromptQueue::shared(),
        history.timeline(session.key),
        history.decisions(session.key, ReceiptsStore::defaultStore()),
        [this] { store_.closeSessionDetail(); }, &history);
}

// ----- Building

QWidget *OpenPanelView::buildHeader() {
    auto *header = new QWidget;
    header->setFixedHeight(int(NotchChrome::openHeaderHeight));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->setSpacing(12);

    orbHost_ = new QWidget;
    auto *orbRow = new QHBoxLayout(orbHost_);
    orbRow->setContentsMargins(0, 0, 0, 0);
    // Hidden while it is empty, so the row does not leave a gap before the title; updateOrb shows
    // it with the orb.
    orbHost_->hide();
    row->addWidget(orbHost_, 0, Qt::AlignVCenter);

    auto *title = new LookLabel(Branding::headerTitle(), Look::sans(17, QFont::DemiBold),
                                Look::textPrimary());
    row->addWidget(title, 0, Qt::AlignVCenter);
    badge_ = new DemoBadge;
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    runningStatus_ = new PanelRunningStatus;
    row->addWidget(runningStatus_, 0, Qt::AlignVCenter);
    // A null leaves the header without ear controls and without a gap for them.
    if (QWidget *ears = makeEarControls())
        row->addWidget(ears, 0, Qt::AlignVCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    const struct {
        HeaderButton button;
        const char *symbol;
        const char *name;
    } table[] = {{HeaderButton::search, "magnifyingglass", "Search"},
                 {HeaderButton::expand, "arrow.up.left.and.arrow.down.right", "Expand"},
                 {HeaderButton::more, "ellipsis", "More"},
                 {HeaderButton::gear, "gearshape", "Gear"}};
    // The table's order is the order on screen, while buttons_ is filled by the enum's number, so
    // rearranging the table does not change which button headerButton() returns.
    for (const auto &entry : table) {
        auto *button = new NotchSymbolButton(QString::fromLatin1(entry.symbol),
                                             QString::fromLatin1(entry.name), kButtonSymbolSize,
                                             Look::textTertiary());
        button->setToolTip(headerHelp(entry.button));
        button->setAccessibleDescription(button->toolTip());
        buttons->addWidget(button, 0, Qt::AlignVCenter);
        buttons_[headerIndex(entry.button)] = button;
    }
    connect(buttons_[headerIndex(HeaderButton::search)], &QAbstractButton::clicked, this,
            [this] { selectTab(NotchTab::search); });
    connect(buttons_[headerIndex(HeaderButton::expand)], &QAbstractButton::clicked, this,
            &OpenPanelView::expand);
    // Leads out of the panel, so neither the tab nor the composition changes here.
    connect(buttons_[headerIndex(HeaderButton::more)], &QAbstractButton::clicked, this,
            [this] { store_.requestOpenMainWindow(); });
    connect(buttons_[headerIndex(HeaderButton::gear)], &QAbstractButton::clicked, this,
            [this] { selectTab(NotchTabs::gearTab); });
    row->addLayout(buttons);
    return header;
}

QWidget *OpenPanelView::buildPageRegion() {
    auto *region = new PanelPageRegion;
    region->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *column = new QVBoxLayout(region);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PanelHairline);

    pageArea_ = new QWidget;
    pageColumn_ = naturalColumn(pageArea_);
    // The filter sees the layout requests that reach this widget when the page inside changes its
    // size hint, and schedules a measuring pass.
    pageArea_->installEventFilter(this);
    pageEffect_ = new QGraphicsOpacityEffect(pageArea_);
    pageEffect_->setEnabled(false);
    pageArea_->setGraphicsEffect(pageEffect_);
    scroll_ = makeScrollArea(pageArea_);
    // The viewport is watched as well, because its width changes when the scroll bar comes or goes
    // while the panel keeps its size.
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_, 1);
    column->addWidget(new PanelHairline);

    shelfRow_ = new QWidget;
    auto *shelf = new QVBoxLayout(shelfRow_);
    shelf->setContentsMargins(0, 0, 0, 0);
    shelf->setSpacing(0);
    // The shelf and its hairline start hidden; refreshShelf shows them and builds the strip when
    // there is a reason.
    shelfRow_->hide();
    column->addWidget(shelfRow_);
    shelfHairline_ = new PanelHairline;
    shelfHairline_->hide();
    column->addWidget(shelfHairline_);
    column->addWidget(buildFooter());
    return region;
}

QWidget *OpenPanelView::buildFooter() {
    auto *footer = new QWidget;
    footer->setFixedHeight(int(NotchChrome::openFooterHeight));
    footer->setToolTip(footerHelp());
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
    row->setSpacing(8);
    const QFont font = Look::sans(9, QFont::DemiBold);
    // refreshDemo shows and hides this label and the dot after it together, so "esc to close"
    // stands first when there is no demo data.
    footerDemo_ = new LookLabel(QStringLiteral("DEMO data only"), font, Look::waitFill());
    footerDot_ = new LookLabel(QStringLiteral("\u00B7"), font, Look::textTertiary());
    WorkAccessibility::markDecorative(footerDot_);
    row->addWidget(footerDemo_, 0, Qt::AlignVCenter);
    row->addWidget(footerDot_, 0, Qt::AlignVCenter);
    row->addWidget(new LookLabel(QStringLiteral("esc to close"), font, Look::textTertiary()), 0,
                   Qt::AlignVCenter);
    row->addStretch(1);
    return footer;
}

void OpenPanelView::buildFocusComposition() {
    focusPage_ = new QWidget;
    focusColumn_ = naturalColumn(focusPage_);
    // Watched like the browsing page, so a detail that grows while it is open is measured again.
    focusPage_->installEventFilter(this);
    focusArea_ = makeScrollArea(focusPage_);
    focusArea_->setParent(this);
    // An explicit hide keeps the area from coming up with the panel when the panel itself is
    // shown.
    focusArea_->hide();
    focusEffect_ = new QGraphicsOpacityEffect(focusArea_);
    // fade() starts from the effect's current opacity, so zero here makes the first detail come in
    // from nothing.
    focusEffect_->setOpacity(0);
    focusArea_->setGraphicsEffect(focusEffect_);
}

// ----- Texts

QString OpenPanelView::runningText(std::int64_t running) {
    return QString::number(running) + QStringLiteral(" RUNNING");
}

QString OpenPanelView::runningHelp(std::int64_t running) {
    // Zero and anything below take the idle sentence, the same limit at which PanelRunningStatus
    // turns grey.
    if (running < 1)
        return QStringLiteral("No live agent sessions right now");
    return QString::number(running) +
           QStringLiteral(
               " live agent session(s) working (SessionRegistry: latest event non-terminal)");
}

QString OpenPanelView::headerHelp(HeaderButton button) {
    switch (button) {
    case HeaderButton::search:
        return QStringLiteral("Search (Ctrl+F) \u2014 everything the shell has held");
    case HeaderButton::expand:
        return QStringLiteral(
            "Expand \u2014 Agents with the most recent or waiting session's history open");
    case HeaderButton::more:
        return QStringLiteral("More \u2014 open the main window (desktop)");
    case HeaderButton::gear:
        return QStringLiteral("Assistant \u2014 your own key, chat only (replies are UNVERIFIED)");
    }
    return {};
}

QString OpenPanelView::footerHelp() {
    return QStringLiteral("DEMO data only \u00B7 approvals wired for LIVE PermissionRequest only "
                          "\u2014 DEMO rows stay (unwired) \u00B7 esc to close");
}

// ----- State

bool OpenPanelView::focusActive() const {
    // Both the active tab and an open session detail decide, so a change of either one has to lead
    // to applyComposition.
    return AppStore::isFocusComposition(model_.activeTab(), store_.sessionDetail().has_value());
}

bool OpenPanelView::shelfRelevant() const {
    // Any one reason is enough: with no items and no error, a drag in flight still brings the
    // shelf up.
    return !caught_.items().isEmpty() || caught_.lastPersistenceError().has_value() ||
           model_.isDragInFlight();
}

void OpenPanelView::setReduceMotion(bool on) {
    // Read when a tab change or a composition change starts its animation; one already running
    // keeps its curve.
    reduceMotion_ = on;
}

QAbstractButton *OpenPanelView::headerButton(HeaderButton button) const {
    return buttons_[headerIndex(button)];
}

QAbstractButton *OpenPanelView::pill(NotchTab tab) const {
    return tabBar_->pill(tab);
}

std::optional<NotchTab> OpenPanelView::highlightedTab() const {
    return tabBar_->highlighted();
}

bool OpenPanelView::isAnimating() const {
    // The fades are held apart because they overlap: a change of composition runs two at once, and
    // a tab change can run the page's beside them.
    return tabBar_->isSliding() || running(browseFade_) || running(focusFade_) ||
           running(pageFade_);
}

// ----- Changes

void OpenPanelView::selectTab(NotchTab tab) {
    // The flag tells activeTabChanged that the change was asked for in the panel and should slide.
    // It is cleared again below in case no change signal used it up, so a later change from
    // elsewhere does not slide.
    animateTab_ = true;
    model_.setActiveTab(tab);
    animateTab_ = false;
}

void OpenPanelView::activeTabChanged() {
    // Taken and cleared before anything else, because consumeTabRequest can change the tab and
    // enter this method again; that inner call then moves the highlight without a slide.
    const bool animated = animateTab_;
    animateTab_ = false;
    // A request another surface left waits for the next change of the tab, and wins it.
    const NotchTab changed = model_.activeTab();
    consumeTabRequest();
    // A request that won has already been shown in full by the inner call. Pressing Ledger while
    // Handoff is waiting: the inner call shows Handoff, and this one finds Handoff instead of
    // Ledger and leaves.
    if (model_.activeTab() != changed)
        return;
    showTabPage(true);
    refreshHeader();
    tabBar_->select(model_.activeTab(), animated
                                            ? std::optional(reduceMotion_ ? Look::Motion::reduced()
                                                                          : Look::Motion::state())
                                            : std::nullopt);
    // The new tab may switch the composition, so the model is told before the fade begins and not
    // when it ends.
    model_.setSessionDetailOpen(focusActive());
    applyComposition(true);
}

void OpenPanelView::sessionDetailChanged() {
    const std::optional<RegistrySessionKey> &key = store_.sessionDetail();
    // The store may report a change while the key stays the same; the height and the page are then
    // kept.
    const bool another = key != syncedDetailKey_;
    if (another) {
        syncedDetailKey_ = key;
        // The previous session's height is not the next one's.
        model_.setFocusMeasure({});
    }
    model_.setSessionDetailOpen(focusActive());
    // Going from one session straight to another leaves the composition as it is, and
    // applyComposition returns early for that, so the page is replaced here.
    if (another && shownFocus_ && focusActive())
        showFocusedDetail();
    applyComposition(true);
}

bool OpenPanelView::consumeTabRequest() {
    const std::optional<NotchTab> requested = store_.takeNotchTabRequest();
    // False both for no request and for one that names the active tab, since neither changes
    // anything.
    if (!requested || *requested == model_.activeTab())
        return false;
    model_.setActiveTab(*requested);
    return true;
}

void OpenPanelView::expand() {
    // The detail is opened before the tab changes, so that the tab change already finds the key
    // and can go straight to the session. Without a target the Agents tab is just selected.
    if (const auto target = AppStore::expandHistoryTarget(store_.hookFeed().registrySessionsNow()))
        store_.openSessionDetail(*target);
    selectTab(NotchTab::agents);
}

void OpenPanelView::showTabPage(bool fadeIn) {
    discard(page_);
    const NotchTab tab = model_.activeTab();
    QWidget *page = makeTabPage(tab);
    // The column always gets a page, so the lines below need no test for null.
    if (!page)
        page = new QWidget;
    page_ = page;
    pageTab_ = tab;
    scroll_->setAccessibleName(NotchTabs::title(tab));
    // Index 0 keeps the page above the padding and the stretch made by naturalColumn.
    pageColumn_->insertWidget(0, page);
    // The scroll area outlives its pages, so the previous page's position has to be reset.
    scroll_->verticalScrollBar()->setValue(0);
    // Two fades would write to the same effect in turn, so the old one ends before a new one
    // starts.
    if (pageFade_)
        pageFade_->stop();
    if (fadeIn) {
        // The fade starts from the opacity it finds, so the new page is set to zero first.
        pageEffect_->setOpacity(0);
        pageFade_ = fade(pageEffect_, 1, Look::Motion::contentIn(), {});
    }
    scheduleMeasure();
}

void OpenPanelView::refreshHeader() {
    const NotchTab active = model_.activeTab();
    // Search and gear stand for tabs and light up with them; expand and more keep their colour.
    buttons_[headerIndex(HeaderButton::search)]->setColor(
        active == NotchTab::search ? Look::textPrimary() : Look::textTertiary());
    buttons_[headerIndex(HeaderButton::gear)]->setColor(
        active == NotchTabs::gearTab ? Look::textPrimary() : Look::textTertiary());
    refreshDemo();
}

void OpenPanelView::refreshSessions() {
    // One snapshot feeds both the count and the orb, so they speak of the same moment.
    const std::vector<RegistrySession> sessions = store_.hookFeed().registrySessionsNow();
    counts_ = SessionRegistry::counts(sessions);
    running_ = SessionRegistry::runningCount(sessions);
    runningStatus_->show(running_);
    updateOrb(counts_);
}

void OpenPanelView::refreshDemo() {
    const bool demo = AppStore::demoBadgeVisible(model_.activeTab(), store_.demoVisibleTab());
    badge_->setVisible(demo);
    footerDemo_->setVisible(demo);
    footerDot_->setVisible(demo);
}

void OpenPanelView::refreshShelf() {
    const bool relevant = shelfRelevant();
    // The strip exists only while there is a reason for it: it is built when the first reason
    // appears and discarded with the last, and repeated calls in between keep the same one.
    if (relevant && !caughtStrip_) {
        if (QWidget *strip = makeCaughtStrip()) {
            caughtStrip_ = strip;
            strip->installEventFilter(this);
            shelfRow_->layout()->addWidget(strip);
        }
    } else if (!relevant && caughtStrip_) {
        discard(caughtStrip_);
    }
    shelfRow_->setVisible(relevant && caughtStrip_);
    shelfHairline_->setVisible(relevant);
    // A shelf no longer shown takes no room in the open notch.
    if (OpenContentMeasure open = model_.openMeasure(); !relevant && open.caughtStripHeight) {
        open.caughtStripHeight.reset();
        model_.setOpenMeasure(open);
    }
    scheduleMeasure();
}

// ----- The two compositions

void OpenPanelView::applyComposition(bool animated) {
    const bool active = focusActive();
    // Called after every change of tab or detail, most of which leave the composition alone;
    // returning here keeps a running fade from starting over.
    if (active == shownFocus_)
        return;
    shownFocus_ = active;
    // A stopped fade does not emit finished, so its closing step is dropped. Otherwise leaving the
    // detail halfway through its entrance would still hide the browsing content that is coming
    // back.
    if (browseFade_)
        browseFade_->stop();
    if (focusFade_)
        focusFade_->stop();
    const Look::Animation &curve =
        reduceMotion_ ? Look::Motion::reduced() : Look::Motion::contentIn();
    if (active) {
        // The page is built before its area is shown, so the fade does not start on an empty area.
        showFocusedDetail();
        // The browsing content takes no pointer and gives up the keyboard at once; a reader
        // loses it when it has faded.
        browse_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        if (QWidget *focused = focusWidget(); focused && browse_->isAncestorOf(focused))
            focused->clearFocus();
        focusArea_->show();
        // Both compositions cover the same rectangle, so the detail must lie on top to be seen and
        // to take the pointer.
        focusArea_->raise();
        if (animated) {
            // The browsing content is hidden at the end of its fade, since hiding it now would cut
            // the fade short.
            browseFade_ = fade(browseEffect_, 0, curve, [this] { browse_->hide(); });
            focusFade_ = fade(focusEffect_, 1, curve, {});
        } else {
            browse_->hide();
            // A fade stopped above may have left any opacity, so the end state is set outright.
            focusEffect_->setOpacity(1);
            focusEffect_->setEnabled(false);
        }
    } else {
        browse_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // Shown before its fade starts; its effect still holds the opacity the way out left, so it
        // comes in from there.
        browse_->show();
        if (animated) {
            browseFade_ = fade(browseEffect_, 1, curve, {});
            // The detail stays until it has faded out, and is then dropped so that measure() no
            // longer reports a height for it.
            focusFade_ = fade(focusEffect_, 0, curve, [this] {
                focusArea_->hide();
                dropFocusedDetail();
            });
        } else {
            browseEffect_->setOpacity(1);
            browseEffect_->setEnabled(false);
            focusArea_->hide();
            dropFocusedDetail();
        }
    }
    scheduleMeasure();
}

void OpenPanelView::showFocusedDetail() {
    // An earlier detail goes first, so the column holds one at most, also when one session
    // replaces another.
    dropFocusedDetail();
    QWidget *detail = nullptr;
    if (const std::optional<RegistrySessionKey> key = store_.sessionDetail()) {
        // A key can outlive its session. No page is built then, and the placeholder below clears
        // the key once it is shown.
        if (const std::optional<RegistrySession> session = store_.resolveDetailSession(*key)) {
            focusArea_->setAccessibleName(QString::fromStdString(session->title()));
            detail = makeFocusedSession(*session);
            if (!detail)
                detail = new QWidget;
        }
    }
    if (!detail)
        detail = new UnresolvedDetail(store_);
    detail_ = detail;
    // Layout requests of the detail itself are watched too, next to those of the page that holds
    // it.
    detail->installEventFilter(this);
    focusColumn_->insertWidget(0, detail);
    scheduleMeasure();
}

void OpenPanelView::dropFocusedDetail() {
    discard(detail_);
}

QAbstractAnimation *OpenPanelView::fade(QGraphicsOpacityEffect *effect, double to,
                                        const Look::Animation &curve, std::function<void()> done) {
    auto *animation = new QVariantAnimation(this);
    // Starting from the present opacity lets a fade turn round midway: stopped at 0.3 on its way
    // out, it comes back from 0.3 to 1.
    animation->setStartValue(effect->opacity());
    animation->setEndValue(to);
    // The effect is the context object, so the connection ends with it and no step writes to a
    // deleted effect.
    connect(animation, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant &v) { effect->setOpacity(v.toDouble()); });
    effect->setEnabled(true);
    // withDelay returns the animation to run, and that one, not the value animation, is started,
    // followed to its end and returned.
    QAbstractAnimation *run = curve.withDelay(animation, this);
    connect(run, &QAbstractAnimation::finished, this, [this, effect, to, done = std::move(done)] {
        // The target is set exactly here and does not depend on the last step. A target of 0 keeps
        // the effect on and the content invisible; a target of 1 turns it off.
        effect->setOpacity(to);
        // Fully shown draws plain; the effect is only for the way there.
        effect->setEnabled(to < 1);
        // The closing step runs before settled, so a listener finds the old composition already
        // hidden and the detail gone.
        if (done)
            done();
        emit settled();
    });
    // The animation deletes itself after it stops, so callers keep a guarded pointer and test it
    // before they call stop().
    run->start(QAbstractAnimation::DeleteWhenStopped);
    return run;
}

// ----- Measuring

void OpenPanelView::remeasure() {
    scheduleMeasure();
}

void OpenPanelView::scheduleMeasure() {
    // On the next turn of the loop, when the layouts have taken what changed.
    if (measurePending_)
        return;
    // Any number of changes within one turn of the loop share a single pass.
    measurePending_ = true;
    QTimer::singleShot(0, this, &OpenPanelView::measure);
}

void OpenPanelView::measure() {
    // Cleared first, so that a change set off by the writes below can ask for another pass.
    measurePending_ = false;
    // The width the pages get: the panel's, less a scroll bar that shows.
    const auto widthIn = [this](QScrollArea *area) {
        const QScrollBar *bar = area->verticalScrollBar();
        // A panel 600 wide with a visible bar of 8 gives 592, the width at which the texts really
        // wrap.
        return width() - (bar->isVisible() ? bar->width() : 0);
    };
    // Before the panel has a size, heights by width would mean nothing; the resize that gives it
    // one schedules a new pass.
    if (width() <= 0)
        return;
    const double page = naturalHeight(pageColumn_, widthIn(scroll_));
    // Works on a copy, so a part that has no usable height now keeps its last value.
    OpenContentMeasure open = model_.openMeasure();
    if (page > 0)
        open.pageIdealHeight = page;
    // Asks whether the row would show within the panel, so the strip is measured even while the
    // panel itself is hidden.
    if (caughtStrip_ && shelfRow_->isVisibleTo(this)) {
        int strip = caughtStrip_->sizeHint().height();
        if (caughtStrip_->hasHeightForWidth())
            strip = std::max(strip, caughtStrip_->heightForWidth(width()));
        if (strip > 0)
            open.caughtStripHeight = strip;
    }
    // Only a real difference is written. A new measure can resize the panel, and a resize
    // schedules another pass; the comparison ends that circle once the heights agree.
    if (open != model_.openMeasure())
        model_.setOpenMeasure(open);
    // Without a detail the focus measure is left alone; sessionDetailChanged resets it when the
    // key changes.
    if (detail_) {
        const double focused = naturalHeight(focusColumn_, widthIn(focusArea_));
        if (focused > 0 && model_.focusMeasure().pageIdealHeight != focused) {
            OpenContentMeasure measure = model_.focusMeasure();
            measure.pageIdealHeight = focused;
            model_.setFocusMeasure(measure);
        }
    }
}

// ----- Events

bool OpenPanelView::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    // Resizes count for the viewport alone, as the other watched widgets are resized by the
    // layouts themselves. The event is only observed and goes on to its receiver.
    if (type == QEvent::LayoutRequest || (type == QEvent::Resize && watched == scroll_->viewport()))
        scheduleMeasure();
    return QWidget::eventFilter(watched, event);
}

void OpenPanelView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), NotchChrome::fill());
}

void OpenPanelView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Both compositions follow the panel, the hidden one too, so it has the right size when its
    // fade begins.
    browse_->setGeometry(rect());
    focusArea_->setGeometry(rect());
    scheduleMeasure();
}

void OpenPanelView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored; the
    // panel was already open then, and a waiting request is not applied.
    if (event->spontaneous())
        return;
    // Coming on screen: a waiting tab request is applied, and the model learns which
    // composition shows.
    consumeTabRequest();
    // Comes after the request, which may have changed the tab that focusActive() looks at.
    model_.setSessionDetailOpen(focusActive());
    scheduleMeasure();
}

} // namespace overbrow
