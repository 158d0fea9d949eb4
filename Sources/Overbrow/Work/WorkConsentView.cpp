/*
 * Asks the user which coding agents to connect and whether to list sessions, and passes the answer
 * to the agent service. The gate shows either this question or the window's content, and decides
 * again when the service reports that the need for consent has changed. The first showing of the
 * question starts detection; until that finishes, the agent area holds a waiting note and Continue
 * stays disabled. After that, the agent rows are rebuilt from the service's state, while the
 * user's choices live in the view itself, so they outlast the rows. Either button answers with the
 * agents on offer, the ones allowed and the session choice.
 */
#include "Overbrow/Work/WorkConsentView.h"

#include "Overbrow/Agents/TarnwickAgentService.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/TarnwickMark.h"
#include "Overbrow/Work/WorkAccessibility.h"
#include "Overbrow/Work/WorkPieces.h"
#include "Overbrow/Work/WorkUI.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

// Shared by the scrolled text and the footer, so that their edges line up.
constexpr int kColumnWidth = 520;

QString tr8(const char *text) {
    return QString::fromUtf8(text);
}

// A wrapping label that keeps its height for its width: a size policy set after the wrap
// would otherwise drop that, and the label would take the height of a narrower guess.
WorkLabel *wrapped(WorkLabel *label) {
    label->wrapping();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    return label;
}

// A note: 11 regular, muted, wrapping at its ideal height.
WorkLabel *note(const QString &text) {
    auto *label = wrapped(new WorkLabel(text, 11, QFont::Normal, WorkColor::muted));
    return label;
}

// A widget with the given margins around one child.
QWidget *inset(QWidget *child, int left, int top, int right, int bottom) {
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(child);
    return box;
}

// A column of at most `width` (plus its side insets), centred across the whole width. The
// side margins grow instead of an outer row, so wrapped texts keep their height for width.
class CentredColumn : public QWidget {
public:
    CentredColumn(QWidget *column, int width, QMargins insets) : width_(width), insets_(insets) {
        layout_ = new QVBoxLayout(this);
        layout_->setSpacing(0);
        layout_->addWidget(column);
        layout_->setContentsMargins(insets_);
    }

protected:
    // Recomputes the side margins for the new width. At 800 wide, a 520 column gets (800 - 520) /
    // 2 = 140 on each side; at 560 the sum gives 20, so the left inset of 28 wins. The left inset
    // serves as the minimum for both sides.
    void resizeEvent(QResizeEvent *event) override {
        const int side = std::max(insets_.left(), (this->width() - width_) / 2);
        layout_->setContentsMargins(side, insets_.top(), side, insets_.bottom());
        QWidget::resizeEvent(event);
    }

private:
    QVBoxLayout *layout_;
    int width_;
    QMargins insets_;
};

QWidget *centred(QWidget *column, int width, QMargins insets) {
    return new CentredColumn(column, width, insets);
}

// The colours a widget of the view takes from the appearance; each is marked so that a new
// appearance can give it the colours again.
enum class Paint { surface, line, tint };
// The name of the dynamic property that holds a widget's Paint value. applyPaint writes it and
// WorkConsentView::event reads it back.
const char *const paintProperty = "workConsentPaint";

// Records the kind of paint on the widget and sets the matching colours for the current
// appearance. The colours are fixed values once set, so they have to be applied again when the
// appearance changes.
void applyPaint(QWidget *widget, Paint paint) {
    widget->setProperty(paintProperty, static_cast<int>(paint));
    QPalette palette = widget->palette();
    switch (paint) {
    case Paint::surface:
        widget->setAutoFillBackground(true);
        palette.setColor(QPalette::Window, WorkColor::surface.current());
        palette.setColor(QPalette::WindowText, WorkColor::ink.current());
        break;
    case Paint::line:
        palette.setColor(QPalette::Window, WorkColor::line.current());
        break;
    case Paint::tint:
        palette.setColor(QPalette::Highlight, WorkColor::orange.current());
        break;
    }
    widget->setPalette(palette);
}

void paintSurface(QWidget *widget) {
    applyPaint(widget, Paint::surface);
}

// The whole row toggles its checkbox, as the label of a checkbox does.
class ToggleRow : public QWidget {
public:
    explicit ToggleRow(QCheckBox *box) : box_(box) {}

protected:
    // Toggles on release and only inside the row, so dragging off before letting go cancels the
    // click. toggle() emits toggled, so the row's callback runs just as it does for a click on the
    // box. A click on the box itself is handled there and doesn't reach this method, which would
    // otherwise undo it.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            box_->toggle();
    }

private:
    QCheckBox *box_;
};

} // namespace

// MARK: card

WorkCard::WorkCard(QWidget *content, qreal radius, WorkDynamicColor fill, QWidget *parent)
    : QWidget(parent), radius_(radius), fill_(fill) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void WorkCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 1 wide and centred on the path, so the half-pixel inset keeps the stroke inside
    // the widget and on whole pixels. For a width of 100 the path runs from 0.5 to 99.5 and the
    // line covers 0 to 1 and 99 to 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, radius_, radius_);
    painter.fillPath(shape, fill_.current());
    QPen pen(WorkColor::line.current(), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(shape);
}

// The colours are looked up while painting, so a repaint is enough to take on a new appearance.
void WorkCard::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}

WorkCard *workCard(QWidget *content, qreal radius, WorkDynamicColor fill) {
    return new WorkCard(content, radius, fill);
}

// MARK: dialog

WorkConsentView::WorkConsentView(TarnwickAgentService &agents, QWidget *parent)
    : QWidget(parent), agents_(agents) {
    // The set holds exceptions: agents recorded as disconnected start unchecked, and any other
    // agent starts checked, including one that detection finds later.
    const auto disconnected = agents.consent().agents(WorkConsentStore::disconnectedAgentsKey);
    unchecked_ = std::set<TarnwickHarnessID>(disconnected.begin(), disconnected.end());
    // Remembers the appearance the colours below are made for; event() compares against it to tell
    // a real change from other palette events.
    dark_ = WorkColor::isDarkAppearance();
    paintSurface(this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *column = new QWidget;
    auto *content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(8);
    auto *mark = new TarnwickMark(34);
    WorkAccessibility::markDecorative(mark);
    content->addWidget(inset(mark, 0, 0, 0, 4), 0, Qt::AlignLeft);
    auto *title =
        new WorkLabel(tr8("Before Tarnwick connects anything"), 22, QFont::DemiBold, std::nullopt);
    wrapped(title);
    WorkAccessibility::markHeading(title);
    content->addWidget(title);
    content->addWidget(note(
        DesktopWords::reword(u"Nothing has been connected or listed yet. Whichever you choose, "
                             "Tarnwick starts its service on this Mac if it isn't running, so "
                             "your workspaces can appear.")));
    content->addWidget(inset(new WorkSectionLabel(tr8("Connect agents")), 0, 16, 0, 0));
    content->addWidget(note(tr8("A checked agent gets Tarnwick added to its settings, so it can "
                                "read and record work in your workspaces. This happens now, and "
                                "again when Tarnwick opens if the entry is missing.")));
    auto *agentBox = new QWidget;
    // Kept as a member because rebuildAgents empties and refills this layout while the rest of the
    // column stays.
    agentArea_ = new QVBoxLayout(agentBox);
    agentArea_->setContentsMargins(0, 0, 0, 0);
    agentArea_->setSpacing(8);
    content->addWidget(agentBox);
    content->addWidget(
        note(tr8("An agent you install later is not connected until you choose it in Settings.")));
    content->addWidget(inset(new WorkSectionLabel(DesktopWords::reword(u"This Mac")), 0, 16, 0, 0));
    // The box starts from listsSessions_, and the callback writes later changes back there, where
    // continueWithChoice reads them.
    content->addWidget(row(DesktopWords::reword(u"List this Mac’s agent sessions"),
                           tr8("Reads your coding agents’ session records and, with a local "
                               "profile, files the open ones by title and state into a “This "
                               "Mac” workspace. Kept up to date while Tarnwick is open."),
                           listsSessions_, [this](bool on) { listsSessions_ = on; }));
    content->addStretch(0);

    auto *scroll = new QScrollArea;
    scroll->setAccessibleName(tr8("Before Tarnwick connects anything"));
    WorkAccessibility::markRegion(scroll);
    workShowKeyboardFocus(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *scrolled = centred(column, kColumnWidth, QMargins(28, 44, 28, 24));
    paintSurface(scrolled);
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(scrolled);
    // Takes up the spare height below the column, so short content stays at the top of a tall
    // window.
    holderLayout->addStretch(1);
    paintSurface(holder);
    scroll->setWidget(holder);
    root->addWidget(scroll, 1);

    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    applyPaint(divider, Paint::line);
    root->addWidget(divider);

    auto *footerRow = new QWidget;
    auto *footer = new QHBoxLayout(footerRow);
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(10);
    // The footer sits outside the scroll area, so the buttons stay in view however long the agent
    // list gets.
    footer->addWidget(note(tr8("“Not now” connects no agent and lists no sessions. You can "
                               "change all of this in Settings.")),
                      1);
    footer->addSpacing(8);
    notNow_ = new WorkButton(tr8("Not now"), WorkButtonStyle::Kind::plain);
    continue_ = new WorkButton(tr8("Continue"), WorkButtonStyle::Kind::primary);
    footer->addWidget(notNow_);
    footer->addWidget(continue_);
    root->addWidget(centred(footerRow, kColumnWidth, QMargins(28, 14, 28, 14)));

    // Continue starts disabled and dimmed, and setLooked changes both together. The button takes
    // ownership of the effect, and setLooked finds it again through graphicsEffect().
    auto *dim = new QGraphicsOpacityEffect(continue_);
    continue_->setGraphicsEffect(dim);
    continue_->setEnabled(false);
    dim->setOpacity(0.45);
    QObject::connect(notNow_, &QAbstractButton::clicked, this, [this] { notNow(); });
    QObject::connect(continue_, &QAbstractButton::clicked, this, [this] { continueWithChoice(); });
    // Both signals can arrive before detection has finished; rebuildAgents then just shows the
    // waiting note again.
    QObject::connect(&agents_, &TarnwickAgentService::installedChanged, this,
                     [this] { rebuildAgents(); });
    QObject::connect(&agents_, &TarnwickAgentService::statesChanged, this,
                     [this] { rebuildAgents(); });
    rebuildAgents();
}

// Walks allCases rather than the installed set, so the rows keep a fixed order whatever order the
// service holds its agents in.
std::vector<TarnwickHarnessID> WorkConsentView::found() const {
    std::vector<TarnwickHarnessID> result;
    for (TarnwickHarnessID h : TarnwickHarnessID::allCases()) {
        if (agents_.installed().contains(h))
            result.push_back(h);
    }
    return result;
}

// Updates the record only and leaves the rows alone. The rows call this from their own checkbox
// signal, so rebuilding them here would delete the box that is still sending it.
void WorkConsentView::setChecked(TarnwickHarnessID harness, bool on) {
    if (on)
        unchecked_.erase(harness);
    else
        unchecked_.insert(harness);
}

void WorkConsentView::setListsSessions(bool on) {
    listsSessions_ = on;
}

// Passes the agents on offer along with an empty allowed set, so the service learns which ones
// were turned down. Unlike continueWithChoice, this doesn't wait for detection.
void WorkConsentView::notNow() {
    const auto offered = found();
    agents_.answerConsent(TarnwickAgentService::HarnessSet(offered.begin(), offered.end()), {},
                          false);
}

// The disabled button already blocks clicks before detection ends, but this method is public, so
// it checks for itself.
void WorkConsentView::continueWithChoice() {
    if (!looked_)
        return;
    const auto offered = found();
    TarnwickAgentService::HarnessSet allowed;
    // Starts from the agents on offer, not from the unchecked set, which may name agents that
    // aren't installed. With Codex and Pi on offer and Pi unchecked, the allowed set holds just
    // Codex.
    for (TarnwickHarnessID h : offered) {
        if (!unchecked_.contains(h))
            allowed.insert(h);
    }
    agents_.answerConsent(TarnwickAgentService::HarnessSet(offered.begin(), offered.end()), allowed,
                          listsSessions_);
}

// An existing connection takes precedence over the text for the agent, since unchecking the box
// doesn't disconnect it. A harness without a case gets an empty line.
QString WorkConsentView::agentDetail(TarnwickHarnessID harness, bool connected) {
    if (connected)
        return tr8("Already connected. Unchecking leaves it as it is; you can disconnect it in "
                   "Settings.");
    switch (harness) {
    case TarnwickHarnessID::codex:
        return tr8("Writes to Codex’s settings in ~/.codex and gives it a Tarnwick identity.");
    case TarnwickHarnessID::claudeCode:
        return tr8("Adds Tarnwick to your user settings using Claude Code’s own command.");
    case TarnwickHarnessID::opencode:
        return tr8("Writes to OpenCode’s settings in ~/.config/opencode and gives it a Tarnwick "
                   "identity.");
    case TarnwickHarnessID::grok:
        return tr8("Adds Tarnwick to your user settings using Grok’s own command.");
    case TarnwickHarnessID::pi:
        return tr8("Adds Tarnwick to your settings using Pi’s own command.");
    }
    return {};
}

bool WorkConsentView::event(QEvent *event) {
    // A window gets a new appearance as an application palette change, the views inside it as
    // a palette change; the colours set here are set again for the new appearance.
    if ((event->type() == QEvent::ApplicationPaletteChange ||
         event->type() == QEvent::PaletteChange) &&
        WorkColor::isDarkAppearance() != dark_) {
        // Must be set before the loop. applyPaint sets this widget's palette, Qt answers with
        // another PaletteChange event, and that nested call has to find dark_ up to date or it
        // would start the repainting over.
        dark_ = WorkColor::isDarkAppearance();
        // findChildren leaves out the widget it is called on, so the view adds itself.
        QList<QWidget *> painted{this};
        painted += findChildren<QWidget *>();
        for (QWidget *widget : painted) {
            // Widgets that applyPaint never touched have no such property; they give an invalid
            // QVariant and are skipped.
            const QVariant paint = widget->property(paintProperty);
            if (paint.isValid())
                applyPaint(widget, static_cast<Paint>(paint.toInt()));
        }
        update();
    }
    return QWidget::event(event);
}

// Builds a card with a checkbox, a title and a detail line. The title is a separate label, so the
// box gets the same text as its accessible name.
QWidget *WorkConsentView::row(const QString &title, const QString &detail, bool on,
                              std::function<void(bool)> changed) {
    auto *box = new QCheckBox;
    box->setChecked(on);
    box->setAccessibleName(title);
    applyPaint(box, Paint::tint);
    // Connected after setChecked, so the starting state isn't reported as a choice by the user.
    // The box is also the context object, which ends the connection when a rebuild deletes the
    // row.
    QObject::connect(box, &QCheckBox::toggled, box, [changed](bool value) { changed(value); });

    auto *inner = new ToggleRow(box);
    auto *layout = new QHBoxLayout(inner);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(0);
    layout->addWidget(box, 0, Qt::AlignTop);
    auto *labels = new QWidget;
    auto *text = new QVBoxLayout(labels);
    text->setContentsMargins(6, 0, 0, 0);
    text->setSpacing(4);
    text->addWidget(wrapped(new WorkLabel(title, 12, QFont::Bold, std::nullopt)));
    text->addWidget(note(detail));
    layout->addWidget(labels, 1);
    return workCard(inner, 9, WorkColor::card);
}

// Clears the agent area and fills it with a note or with one row per agent on offer. Rows are
// deleted at once rather than on the next turn of the event loop, so this must not be called from
// a row's own signal handler.
void WorkConsentView::rebuildAgents() {
    while (QLayoutItem *item = agentArea_->takeAt(0)) {
        // takeAt hands over the layout item but leaves its widget alive under the parent, so both
        // are deleted, the widget first because it is reached through the item.
        delete item->widget();
        delete item;
    }
    if (!looked_) {
        agentArea_->addWidget(note(DesktopWords::reword(u"Looking for agents on this Mac…")));
        return;
    }
    const auto offered = found();
    if (offered.empty()) {
        agentArea_->addWidget(
            note(DesktopWords::reword(u"No coding agents were found on this Mac.")));
        return;
    }
    for (TarnwickHarnessID h : offered) {
        // The state may be empty for an agent; it then counts as not connected. The checkbox shows
        // checked(h) rather than the connection, so a choice made before a rebuild is still there
        // afterwards.
        const auto status = agents_.state(h);
        QWidget *agentRow = row(h.label(), agentDetail(h, status && status->isConnected()),
                                checked(h), [this, h](bool value) { setChecked(h, value); });
        // agentAreaTexts turns this name back into the agent's label, since the card itself
        // doesn't expose its title.
        agentRow->setObjectName(h.rawValue());
        agentArea_->addWidget(agentRow);
    }
}

// Tells notes from rows by type: a note is a WorkLabel placed directly in the layout, while a row
// is a card identified by its object name. A name that matches no harness adds an empty string.
QStringList WorkConsentView::agentAreaTexts() const {
    QStringList texts;
    for (int i = 0; i < agentArea_->count(); ++i) {
        QWidget *widget = agentArea_->itemAt(i)->widget();
        if (auto *label = qobject_cast<WorkLabel *>(widget))
            texts << label->fullText();
        else if (widget)
            texts << TarnwickHarnessID::fromRawValue(widget->objectName())
                         .transform([](TarnwickHarnessID h) { return h.label(); })
                         .value_or(QString());
    }
    return texts;
}

// Does nothing when the value is unchanged. The signal goes out last, so listeners find the button
// and the rows already updated.
void WorkConsentView::setLooked(bool value) {
    if (looked_ == value)
        return;
    looked_ = value;
    continue_->setEnabled(value);
    if (auto *dim = qobject_cast<QGraphicsOpacityEffect *>(continue_->graphicsEffect()))
        dim->setOpacity(value ? 1.0 : 0.45);
    rebuildAgents();
    emit lookedChanged();
}

// A widget can be shown many times, but detection starts only with the first showing. The flag is
// set before the call, so a further show event during detection doesn't start a second run.
void WorkConsentView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (detectionStarted_)
        return;
    detectionStarted_ = true;
    // Passing this as the context keeps the callback from running if the view is destroyed before
    // detection ends.
    QCoro::connect(agents_.detect(), this, [this] { setLooked(true); });
}

// MARK: gate

WorkConsentGate::WorkConsentGate(TarnwickAgentService &agents, const WorkUI &ui,
                                 std::function<QWidget *()> content, QWidget *parent)
    : QWidget(parent), agents_(agents), isSample_(ui.isSample()), content_(std::move(content)) {
    // Holds a single page at a time; evaluate replaces it instead of keeping both pages around.
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    QObject::connect(&agents_, &TarnwickAgentService::needsConsentChanged, this,
                     [this] { evaluate(); });
    evaluate();
}

// Reads the service afresh on each call, whereas sample mode was copied from the WorkUI once, at
// construction.
bool WorkConsentGate::showsConsent() const {
    return agents_.needsConsent() && !isSample_;
}

QWidget *WorkConsentGate::currentContent() const {
    return shown_;
}

// Swaps the page only when the answer to showsConsent has changed or nothing is shown yet, so a
// repeated signal doesn't throw away a page in use. Content is made by the callback at the moment
// it is needed, which means it doesn't exist while the question is showing.
void WorkConsentGate::evaluate() {
    const bool consent = showsConsent();
    if (shown_ && consent == showingConsent_)
        return;
    QWidget *next = consent ? new WorkConsentView(agents_) : content_();
    if (shown_) {
        stack_->removeWidget(shown_);
        // Deferred because the swap may be set off by one of the old page's own buttons: its click
        // handler calls answerConsent and could still be running when this is reached.
        // removeWidget only takes the page out of the layout and doesn't delete it.
        shown_->deleteLater();
    }
    shown_ = next;
    showingConsent_ = consent;
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
}

} // namespace overbrow
