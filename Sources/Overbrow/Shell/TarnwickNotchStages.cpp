/*
 * Builds the closed, peek and open stages as Qt widgets and keeps them in step with the viewer
 * store, the agent service, the WorkUI and the model. Each stage connects its redraw through one
 * shared helper and then runs it once in its constructor, so it is filled before a signal arrives.
 * The closed and peek stages draw the same computed summary, while the open stage hands a
 * WorkBoard to a glance widget that a caller's function makes. Heights flow the other way: the
 * peek and open stages measure their content and write the result into the model. The stages hold
 * these objects by reference, so the objects must outlive them.
 */
#include "Overbrow/Shell/TarnwickNotchStages.h"

#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Design/TarnwickBrand.h"
#include "Overbrow/Foundation/DetachedTask.h"
#include "Overbrow/Shell/AwarenessNotchStages.h"
#include "Overbrow/Shell/NotchAwareness.h"
#include "Overbrow/Shell/OverbrowModel.h"
#include "Overbrow/Shell/TarnwickNotchSummary.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkUI.h"
#include "Overbrow/Workspace/TarnwickViewerStore.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace overbrow {

namespace {

// Width of the strip on either side of the notch. The closed stage's size hint adds it twice, so a
// notch 200 wide asks for 292.
constexpr int kWing = 46;

// Calls `changed` on every change of what the summary reads.
void observe(QObject *receiver, TarnwickViewerStore &store, TarnwickAgentService &agents,
             const std::function<void()> &changed) {
    // The receiver is the context of each connection, so Qt drops the connections with the stage
    // and the captured `this` is not called afterwards. A store signal that can alter the summary
    // has to be in this list, or the stages go on showing the old text.
    for (auto signal :
         {&TarnwickViewerStore::workspacesChanged, &TarnwickViewerStore::selectedWorkspaceIDChanged,
          &TarnwickViewerStore::contextChanged, &TarnwickViewerStore::isLoadingChanged,
          &TarnwickViewerStore::errorMessageChanged, &TarnwickViewerStore::lastUpdatedChanged,
          &TarnwickViewerStore::agentSessionsChanged,
          &TarnwickViewerStore::sessionsTruncatedChanged,
          &TarnwickViewerStore::sessionsErrorChanged})
        QObject::connect(&store, signal, receiver, changed);
    // Member pointers of another class have another type, so the agent signals need a loop of
    // their own.
    for (auto signal :
         {&TarnwickAgentService::statesChanged, &TarnwickAgentService::prepareFinishedChanged,
          &TarnwickAgentService::deviceSessionsChanged,
          &TarnwickAgentService::deviceWorkspaceIdChanged})
        QObject::connect(&agents, signal, receiver, changed);
}

// The closed and peek stages both take the band from here, so their top strips follow the same
// notch height.
double band(const OverbrowModel &model) {
    return NotchAwarenessGeometry::notchBand(model.layout().notchRect.height);
}

// A negative size leaves that dimension free: fixedBox(46, -1) is 46 wide and as tall as its
// layout asks. The box has no parent until a layout takes it in.
QWidget *fixedBox(int width, int height) {
    auto *box = new QWidget;
    if (width >= 0)
        box->setFixedWidth(width);
    if (height >= 0)
        box->setFixedHeight(height);
    return box;
}

// A filled circle of the brand's gold.
class GoldDot : public QWidget {
public:
    GoldDot() { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The painter's default pen would draw an outline around the filled circle.
        p.setPen(Qt::NoPen);
        p.setBrush(TarnwickBrand::gold());
        p.drawEllipse(rect());
    }
};

LookLabel *label(const QString &text, const QFont &font, const QColor &color) {
    return new LookLabel(text, font, color);
}

} // namespace

// ---- buttons

NotchTextButton::NotchTextButton(const QString &title, const QString &hint, const QFont &font,
                                 const QColor &color, QWidget *parent)
    : QAbstractButton(parent), color_(color) {
    // The title is at once the drawn text, the text sizeHint() measures and the spoken name; the
    // hint reaches assistive technology alone.
    setText(title);
    setFont(font);
    setAccessibleName(title);
    setAccessibleDescription(hint);
    setCursor(Qt::PointingHandCursor);
    // With tab focus a click presses the button but leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

QSize NotchTextButton::sizeHint() const {
    // Two pixels more than the text in each direction: a title of 80 by 15 asks for 82 by 17.
    const QFontMetrics m(font());
    return {m.horizontalAdvance(text()) + 2, m.height() + 2};
}

void NotchTextButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Pressing dims a copy, so color_ keeps its full strength for the next paint. The alpha is set
    // to 0.6, not multiplied with the colour's own.
    QColor c = color_;
    if (isDown())
        c.setAlphaF(0.6f);
    p.setPen(c);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (focus_.isShown(this)) {
        p.setPen(QPen(c, 1, Qt::DotLine));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's size, so
        // without the adjustment its right and bottom edges would fall outside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void NotchTextButton::focusInEvent(QFocusEvent *event) {
    // The mark sees the event first, because paintEvent() asks it whether to show the focus; the
    // base class then does Qt's own focus handling, with the repaint.
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

NotchSymbolButton::NotchSymbolButton(const QString &symbol, const QString &accessibleName,
                                     qreal size, const QColor &color, QWidget *parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size), color_(color) {
    setAccessibleName(accessibleName);
    // The button draws no text, so its accessible name doubles as the tooltip.
    setToolTip(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize NotchSymbolButton::sizeHint() const {
    // Rounded up so that a fractional side is not cut off: 13.2 becomes 14, and the button asks
    // for 18 by 18.
    const int side = qCeil(Symbol::side(size_));
    return {side + 4, side + 4};
}

void NotchSymbolButton::setColor(const QColor &color) {
    // An equal colour returns early, so repeated calls cost no repaint.
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void NotchSymbolButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    QColor c = color_;
    if (isDown())
        c.setAlphaF(0.6f);
    Symbol::paint(p, rect(), symbol_, c, size_);
    // The ring takes the stored colour, not the dimmed copy, and so keeps its strength while the
    // button is pressed.
    if (focus_.isShown(this))
        paintWorkFocusRing(p, rect(), 4, color_);
}

void NotchSymbolButton::focusInEvent(QFocusEvent *event) {
    focus_.focusIn(event);
    QAbstractButton::focusInEvent(event);
}

// ---- closed

TarnwickNotchClosed::TarnwickNotchClosed(OverbrowModel &model, TarnwickViewerStore &store,
                                         TarnwickAgentService &agents, WorkUI &ui,
                                         std::function<void()> onOpen, QWidget *parent)
    : QAbstractButton(parent), model_(model), store_(store), agents_(agents), ui_(ui),
      onOpen_(std::move(onOpen)) {
    // Clicks reach the panel, which opens the notch as a click does; assistive technology
    // presses the button, which opens it the same way.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(QStringLiteral("Open Tarnwick"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onOpen_)
            onOpen_();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The row is wing, gap, wing. Both wings have the same fixed width, so the gap for the notch
    // does not move when the count or the dot comes and goes.
    auto *left = fixedBox(kWing, -1);
    auto *leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new WorkBrandMark(20), 0, Qt::AlignCenter);
    row->addWidget(left, 0, Qt::AlignVCenter);
    middle_ = new QWidget;
    row->addWidget(middle_, 0, Qt::AlignVCenter);
    auto *right = fixedBox(kWing, -1);
    auto *rightLayout = new QHBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    count_ = label({}, Look::sans(12, QFont::DemiBold), Look::textPrimary());
    count_->setAlignment(Qt::AlignHCenter);
    dot_ = new GoldDot;
    // The count and the dot share the right wing; refresh() shows at most one of them.
    rightLayout->addWidget(count_, 0, Qt::AlignCenter);
    rightLayout->addWidget(dot_, 0, Qt::AlignCenter);
    row->addWidget(right, 0, Qt::AlignVCenter);
    row->addStretch(1);

    observe(this, store_, agents_, [this] { refresh(); });
    // The gap is sized from the notch, so a layout change needs a refresh even when the summary
    // stays the same.
    connect(&model_, &OverbrowModel::layoutChanged, this, [this] { refresh(); });
    refresh();
}

void TarnwickNotchClosed::refresh() {
    const ScreenRect &notch = model_.layout().notchRect;
    middle_->setFixedSize(qRound(notch.width), qRound(band(model_)));
    const TarnwickNotchLines lines = tarnwickNotchLines(store_, agents_, ui_);
    setAccessibleName(lines.accessibilityLabel);
    const QString shown = markText(lines.mark);
    // The word "dot" is a marker here, not text to show. A count of 3 shows "3", "dot" hides the
    // label and shows the circle, and an empty text hides both.
    const bool dot = shown == QLatin1String("dot");
    count_->setText(dot ? QString() : shown);
    count_->setVisible(!dot && !shown.isEmpty());
    dot_->setVisible(dot);
}

QString TarnwickNotchClosed::markText(const TarnwickNotchMark &mark) {
    // A count is answered before `working` is looked at, so a working agent does not replace it.
    // 99 stays "99" and 100 becomes "99+", which keeps the text short enough for the wing.
    if (mark.kind == TarnwickNotchMark::Kind::count)
        return mark.count >= 100 ? QStringLiteral("99+") : QString::number(mark.count);
    return mark.working ? QStringLiteral("dot") : QString();
}

QString TarnwickNotchClosed::markShown() const {
    // isVisibleTo() tells whether the child would show if the stage did, so the answer also holds
    // while the stage itself is hidden; isVisible() would then be false.
    if (count_->isVisibleTo(this))
        return count_->text();
    if (dot_->isVisibleTo(this))
        return QStringLiteral("dot");
    return {};
}

QSize TarnwickNotchClosed::sizeHint() const {
    return {2 * kWing + middle_->width(), int(band(model_))};
}

// QAbstractButton leaves paintEvent() pure virtual, so it needs a body, but the child widgets do
// all the drawing.
void TarnwickNotchClosed::paintEvent(QPaintEvent *) {}

// ---- peek

TarnwickNotchPeek::TarnwickNotchPeek(OverbrowModel &model, TarnwickViewerStore &store,
                                     TarnwickAgentService &agents, WorkUI &ui, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), agents_(agents), ui_(ui) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // An empty strip as tall as the notch band, which pushes the summary row below the notch;
    // refresh() sets its height.
    band_ = new QWidget;
    column->addWidget(band_);
    row_ = new QWidget;
    // A fixed height is also the minimum height, so report() has 28 to read even before a layout
    // has run.
    row_->setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(row_);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    row->addWidget(new WorkBrandMark(20), 0, Qt::AlignVCenter);
    row->addWidget(
        label(QStringLiteral("tarnwick"), Look::sans(13, QFont::DemiBold), Look::textPrimary()), 0,
        Qt::AlignVCenter);
    row->addStretch(1);
    summary_ = label({}, Look::sans(12, QFont::Medium), Look::textSecondary());
    summary_->setAlignment(Qt::AlignRight);
    // With the Ignored policy the label may become narrower than its text, so a long summary does
    // not force the row wider.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(summary_, 1, Qt::AlignVCenter);
    column->addWidget(row_);
    column->addStretch(1);

    observe(this, store_, agents_, [this] { refresh(); });
    connect(&model_, &OverbrowModel::layoutChanged, this, [this] { refresh(); });
    refresh();
    // Reported here as well as on show, so the model has the height before the peek first appears.
    report();
}

QString TarnwickNotchPeek::summaryText() const {
    // Computed afresh from the stores, not read back from the label. Sample data is marked, as in
    // "Sample · 2 need you".
    const QString text = tarnwickNotchLines(store_, agents_, ui_).text;
    return ui_.isSample() ? QStringLiteral("Sample · ") + text : text;
}

void TarnwickNotchPeek::refresh() {
    band_->setFixedHeight(qRound(band(model_)));
    summary_->setText(summaryText());
}

void TarnwickNotchPeek::showEvent(QShowEvent *) {
    report();
}

void TarnwickNotchPeek::report() {
    // The row's height, written at once; a repeat of the stored value is not written again.
    const double height = row_->height() > 0 ? row_->height() : row_->minimumHeight();
    // A height of zero is not reported, so the model keeps the measure it has.
    if (height > 0 && model_.peekMeasure() != height)
        model_.setPeekMeasure(height);
}

// ---- open

TarnwickNotchOpen::TarnwickNotchOpen(OverbrowModel &model, TarnwickViewerStore &store,
                                     TarnwickAgentService &agents,
                                     std::function<void()> onOpenWindow, WorkUI &ui,
                                     TarnwickNotchOpenServices services, QWidget *parent)
    : QWidget(parent), model_(model), store_(store), agents_(agents),
      onOpenWindow_(std::move(onOpenWindow)), ui_(ui), services_(std::move(services)),
      wasOpen_(model.size() == NotchSize::open) {
    // The actions are filled in before the rebuild() at the end of the constructor, because that
    // call may pass them to makeGlance. Each one runs escape() before it asks for the window.
    actions_.secondary = QColor::fromRgbF(1, 1, 1, 0.62f);
    // Outside sample mode the chosen question travels as the subject in ui_ and no dialog is
    // requested. In sample mode the subject is left alone and the decide dialog is requested
    // instead.
    actions_.openAttention = [this](const WorkAttention &attention) {
        if (!ui_.isSample())
            ui_.setSubjectID(attention.id);
        escape();
        if (services_.openWindowOn)
            services_.openWindowOn(WorkRoute::needsYou(), ui_.isSample()
                                                              ? std::optional(WorkSheet::decide)
                                                              : std::nullopt);
    };
    actions_.openItem = [this](const WorkItem &item) {
        escape();
        if (services_.openWindowOn)
            services_.openWindowOn(WorkRoute::thread(item.id), std::nullopt);
    };
    actions_.openNeedsYou = [this] {
        // Clears the subject, so a question picked earlier is not carried into the general list.
        ui_.setSubjectID(std::nullopt);
        escape();
        if (services_.openWindowOn)
            services_.openWindowOn(WorkRoute::needsYou(), std::nullopt);
    };
    actions_.openAll = [this] {
        escape();
        if (services_.openWindowOn)
            services_.openWindowOn(WorkRoute::allWork(), std::nullopt);
    };

    content_ = new QWidget;
    content_->setFont(Look::sans(12));
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new WorkBrandMark(22), 0, Qt::AlignVCenter);
    header->addWidget(
        label(QStringLiteral("tarnwick"), Look::sans(14, QFont::DemiBold), Look::textPrimary()), 0,
        Qt::AlignVCenter);
    detail_ = label({}, Look::sans(11), Look::textSecondary());
    header->addWidget(detail_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    refresh_ = new NotchSymbolButton(QStringLiteral("arrow.clockwise"),
                                     QStringLiteral("Refresh Tarnwick"), 12, Look::textSecondary());
    connect(refresh_, &QAbstractButton::clicked, this, [this] { refreshStore(); });
    header->addWidget(refresh_, 0, Qt::AlignVCenter);
    // refreshStore() does nothing for a sample, so the button is not offered there. This is
    // decided once; rebuild() does not touch it.
    refresh_->setVisible(!ui_.isSample());
    column->addLayout(header);

    // The glance gets a host of its own, so it can be replaced without disturbing the header above
    // and the footer below.
    glanceHost_ = new QWidget;
    auto *glanceLayout = new QVBoxLayout(glanceHost_);
    glanceLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(glanceHost_);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 4, 0, 0);
    auto *open = new NotchTextButton(QStringLiteral("Open Tarnwick ↗"),
                                     QStringLiteral("Open the Tarnwick desktop window"),
                                     Look::sans(12), TarnwickBrand::gold());
    connect(open, &QAbstractButton::clicked, this, [this] { openTarnwick(); });
    openButton_ = open;
    footer->addWidget(open);
    footer->addStretch(1);
    auto *settings =
        new NotchTextButton(QStringLiteral("Settings"), QStringLiteral("Open agent settings"),
                            Look::sans(12), TarnwickBrand::gold());
    connect(settings, &QAbstractButton::clicked, this, [this] { openSettings(); });
    settingsButton_ = settings;
    footer->addWidget(settings);
    column->addLayout(footer);

    // Wrapped texts are as tall as the width makes them, so a new width is measured again.
    content_->installEventFilter(this);
    auto *stack = new AwarenessNotchOpenStack(model_, content_);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(stack);

    observe(this, store_, agents_, [this] { rebuild(); });
    // The board is asked for again when the route or the subject changes, not just when the stores
    // do.
    for (auto signal : {&WorkUI::routeChanged, &WorkUI::subjectIDChanged})
        connect(&ui_, signal, this, [this] { rebuild(); });
    connect(&model_, &OverbrowModel::sizeChanged, this, &TarnwickNotchOpen::sizeChanged);
    rebuild();
}

QString TarnwickNotchOpen::headerDetail() const {
    return detail_->text();
}

bool TarnwickNotchOpen::showsRefresh() const {
    return refresh_->isVisibleTo(this);
}

void TarnwickNotchOpen::escape() {
    // Without a handler nothing happens here, and the callers still go on to open the window.
    if (model_.onEscape)
        model_.onEscape();
}

void TarnwickNotchOpen::openTarnwick() {
    escape();
    if (onOpenWindow_)
        onOpenWindow_();
}

void TarnwickNotchOpen::openSettings() {
    // The tab is chosen before the window is asked for, so the dialog can open on it. No route is
    // given, just the settings dialog.
    escape();
    if (services_.setSettingsTab)
        services_.setSettingsTab(QStringLiteral("agents"));
    if (services_.openWindowOn)
        services_.openWindowOn(std::nullopt, WorkSheet::settings);
}

void TarnwickNotchOpen::refreshStore() {
    if (ui_.isSample())
        return;
    // Nobody waits for the refresh here; what it changes comes back through the store's signals,
    // which run rebuild().
    detach(store_.refresh());
}

void TarnwickNotchOpen::rebuild() {
    const WorkBoard board = ui_.board(store_);
    if (ui_.isSample())
        detail_->setText(QStringLiteral("Sample"));
    else
        detail_->setText(board.isWorkspaceKnown ? board.workspaceName : QString());
    detail_->setVisible(!detail_->text().isEmpty());
    // Many signals leave the board as it was, and comparing it with the last one spares the
    // glance. On the first call glanceBoard_ is empty and so differs from any board. The board is
    // stored even if makeGlance returns null, so the next attempt waits for a different board.
    if (services_.makeGlance && glanceBoard_ != board) {
        glanceBoard_ = board;
        if (glance_ && services_.updateGlance) {
            services_.updateGlance(glance_, board);
        } else {
            // Deletion is left to the event loop because the old glance may be running the very
            // callback that led here: openAttention sets the subject, and that signal calls
            // rebuild().
            if (glance_)
                glance_->deleteLater();
            glance_ = services_.makeGlance(board, actions_);
            if (glance_)
                glanceHost_->layout()->addWidget(glance_);
        }
        // A glance made or rebuilt now comes after the footer in the focus chain; Tab goes
        // down the stage as it is shown.
        WorkAccessibility::chainFocus(refresh_, {glanceHost_, openButton_, settingsButton_});
    }
    scheduleReport();
}

bool TarnwickNotchOpen::eventFilter(QObject *watched, QEvent *event) {
    // A change of height alone is ignored, as the height reported to the model may itself resize
    // the content and start another round. reportedWidth_ begins at -1, so the first resize
    // counts. The event is passed on, not consumed.
    if (watched == content_ && event->type() == QEvent::Resize &&
        content_->width() != reportedWidth_)
        scheduleReport();
    return QWidget::eventFilter(watched, event);
}

void TarnwickNotchOpen::scheduleReport() {
    // Deferred to the next turn of the loop, when the layout has taken the new content.
    if (reportPending_)
        return;
    // The flag folds several requests into one measurement: five store signals in one turn start a
    // single timer. The timer is tied to `this` and does not fire once the stage is gone.
    reportPending_ = true;
    QTimer::singleShot(0, this, [this] {
        reportPending_ = false;
        // Makes the layout take in pending changes now, so the size hint below is not a stale one.
        content_->layout()->activate();
        // Wrapped texts (the glance's questions) are as tall as they need at the width the
        // stage has, which the preferred size, laid out on one line, does not say.
        reportedWidth_ = content_->width();
        // The larger of two heights wins: with a size hint of 180 and 212 needed at the present
        // width, 212 is reported.
        int needed = content_->sizeHint().height();
        if (content_->hasHeightForWidth() && content_->width() > 0)
            needed = std::max(needed, content_->heightForWidth(content_->width()));
        const double height = needed;
        if (height <= 0)
            return;
        // Changes one field in a copy and writes the whole back, so the other measures keep their
        // values. The comparison stops equal heights from circling between model and stage.
        OpenContentMeasure measure = model_.openMeasure();
        if (measure.pageIdealHeight == height)
            return;
        measure.pageIdealHeight = height;
        model_.setOpenMeasure(measure);
    });
}

// Refreshes on the step into the open size, not on each size signal. wasOpen_ starts from the
// model's size, so a stage built while the notch is already open does not count as an opening.
void TarnwickNotchOpen::sizeChanged() {
    const bool open = model_.size() == NotchSize::open;
    if (open && !wasOpen_ && !ui_.isSample())
        detach(store_.refresh());
    wasOpen_ = open;
}

} // namespace overbrow
