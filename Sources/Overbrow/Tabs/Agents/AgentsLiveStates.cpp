/*
 * Builds the panels that the Agents tab shows in place of a session list. Each constructor creates
 * its child widgets once, and state is later pushed in through show(), setReason() or refresh(),
 * which change texts, checks and visibility without rebuilding. Presses go the other way: the
 * filter pills call the caller's callback, the sink buttons call the store, and the detection rows
 * set the installer's agent. FirstRunCard pulls what it shows from the store, the installer model
 * and an error text owned by the caller, so a new agent choice becomes visible in its rows at the
 * next refresh(). The store, the installer and the objects behind the callbacks are held by
 * reference and must outlive these widgets.
 */
#include "Overbrow/Tabs/Agents/AgentsLiveStates.h"

#include "Overbrow/Design/AccessibleElement.h"
#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DataBlock.h"
#include "Overbrow/Design/DataText.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookEmptyState.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Design/LookShapes.h"
#include "Overbrow/Design/NotchChrome.h"
#include "Overbrow/Design/StateChip.h"
#include "Overbrow/Design/Symbol.h"
#include "Overbrow/Intake/IntakePaths.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/LiveConnectionState.h"
#include "Overbrow/Tabs/Agents/AgentsSessionLists.h"
#include "Overbrow/Tabs/Agents/HookInstallerPanel.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace overbrow {

using AgentsPageModel::AgentFilter;

namespace {

// Passing the card to the layout's constructor installs the layout on it, and the card then owns
// it. A widget accepts only one layout, so call this once per card.
QVBoxLayout *cardColumn(QWidget *card, int spacing) {
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(spacing);
    return column;
}

// A filter pill: the label on a capsule, the selected one on the selected slab.
class FilterPill : public PillButton {
public:
    // The pill starts unchecked and is styled to match. From then on its style follows the toggled
    // signal alone, so nobody needs to restyle it by hand.
    explicit FilterPill(AgentFilter filter)
        : PillButton(AgentsPageModel::label(filter), style(false)) {
        setCheckable(true);
        // Auto-exclusion works among buttons with the same parent, which the pills get when
        // AgentsFilterRow adds them to its layout. Checking one then unchecks the previous one.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral(
            "Filters the session rows (the counts above always describe every session)"));
        // This uses toggled and not clicked, because a pill also changes when show() checks it
        // from code or when a sibling's check clears it. Neither case emits clicked, and the old
        // pill would keep its selected look.
        connect(this, &QAbstractButton::toggled, this, [this](bool on) { setStyle(style(on)); });
    }
    // It is static because the constructor calls it for the base class's arguments, before the
    // pill itself exists.
    static Style style(bool selected) {
        return {Look::sans(10, QFont::DemiBold),
                selected ? Look::textPrimary() : Look::textSecondary(),
                selected ? TarnwickSurfaces::slabSelected() : TarnwickSurfaces::well(),
                -1,
                8,
                4,
                std::nullopt};
    }
};

// One agent's detection row: chosen by a press, read as one choice of two.
class DetectionRow : public QAbstractButton {
public:
    // The row reports a press through choose() and leaves its own check mark alone. The mark moves
    // when show() is called with the installer's new selection, so the row cannot claim a choice
    // the model did not take.
    DetectionRow(HookAgentKind kind, std::function<void()> choose) : kind_(kind) {
        const QString label = QString::fromStdString(HookAgentKinds::label(kind));
        // The button's text is not painted, since paintEvent() draws the focus ring and nothing
        // else. The visible title is the LookLabel added below.
        setText(label);
        setAccessibleName(label);
        setCheckable(true);
        setAutoExclusive(true);
        // With TabFocus the row is reached by the keyboard, and a click on it does not take the
        // focus.
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Aim the installer at ") + label +
                   QStringLiteral(u" — the preview and Install buttons below follow this "
                                  u"selection (nothing is written until you press Install)"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        mark_ = new SymbolView(QStringLiteral("circle"), 11, Look::textTertiary());
        // The row already carries the accessible name, so its mark and title are hidden from
        // assistive tools to keep them from being read as separate items.
        AccessibleElement::markHidden(mark_);
        auto *title = new LookLabel(label, Look::sans(13, QFont::DemiBold), Look::textPrimary());
        AccessibleElement::markHidden(title);
        chip_ = new StateChip(QString(), Look::textTertiary());
        // The "~" stands in for the home folder because this path is only displayed. Nothing opens
        // it.
        auto *config = new LookLabel(QString::fromStdString(HookAgentKinds::configPath(kind, "~")),
                                     DataText::dataFont(9), Look::textTertiary());
        config->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        row->addWidget(mark_);
        row->addWidget(title);
        row->addWidget(chip_);
        row->addStretch(1);
        row->addWidget(config);
        // Qt emits clicked even though nextCheckState() does nothing, so a press on the row that
        // is already selected also calls choose().
        connect(this, &QAbstractButton::clicked, this, [choose = std::move(choose)] { choose(); });
    }
    HookAgentKind kind() const { return kind_; }
    // Sets the look from two independent facts: selected drives the check state and the mark,
    // detected drives the chip. An agent can be selected without being detected, and the other way
    // round.
    void show(bool selected, bool detected) {
        // Qt ignores setChecked(false) on the checked button of an auto-exclusive group. When the
        // rows are updated in order, the old row may therefore stay checked until the new row's
        // setChecked(true) clears it, so a full update has to reach the selected row too.
        setChecked(selected);
        mark_->setName(selected ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"));
        mark_->setColor(selected ? Look::glacier() : Look::textTertiary());
        const QString label = QString::fromStdString(HookAgentKinds::label(kind_));
        // The marker is built with "~" for the tooltip, while the detected flag comes from a check
        // against the real home folder.
        const QString marker = FirstRunModel::markerPath(kind_, QStringLiteral("~"));
        chip_->setState(detected ? QStringLiteral("installed") : QStringLiteral("not detected"),
                        detected ? Look::doneFill() : Look::textTertiary());
        chip_->setToolTip(detected
                              ? label + DesktopWords::reword(u" is on this Mac (its ") + marker +
                                    QStringLiteral(u" directory exists) — read-only detection")
                              : QStringLiteral("No ") + marker + QStringLiteral(u" directory — ") +
                                    label + QStringLiteral(" does not appear to be installed"));
    }
    // The height and width come from the child widgets in the layout, as the button draws no
    // content of its own that could be measured.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void nextCheckState() override {} // the installer's selection decides
    // Remembers how the focus arrived, so that the ring is drawn for Tab, shortcuts or window
    // activation but not for a mouse press. Any reason other than the mouse counts as keyboard
    // here.
    void focusInEvent(QFocusEvent *event) override {
        keyboard_ = event->reason() != Qt::MouseFocusReason;
        QAbstractButton::focusInEvent(event);
    }
    // Draws only the keyboard focus ring. The mark, title, chip and path are child widgets and
    // paint themselves.
    void paintEvent(QPaintEvent *) override {
        if (!hasFocus() || !keyboard_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        LookShapes::strokeInside(painter, rect(), 6, palette().color(QPalette::Highlight), 1);
    }

private:
    HookAgentKind kind_;
    SymbolView *mark_;
    StateChip *chip_;
    bool keyboard_ = false;
};

// Wraps text in single quotes, inside which a POSIX shell treats every character literally except
// the quote itself. Each inner quote becomes '\'' (close, escaped quote, reopen), so it's turns
// into 'it'\''s'. Empty text gives '', which is still one argument.
QString shellQuoted(const QString &text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// ----- AgentsFilterRow

AgentsFilterRow::AgentsFilterRow(std::function<void(AgentFilter)> choose, QWidget *parent)
    : AccessibleGroup(QStringLiteral("Session filter"), parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Pills are created in the order of allFilters, and pills_ keeps each filter beside its button
    // so that show() and pill() can look it up.
    for (AgentFilter filter : AgentsPageModel::allFilters) {
        auto *pill = new FilterPill(filter);
        // Connecting to clicked means only a user's press calls choose. The setChecked() in show()
        // does not emit it, so a refresh cannot loop back into the callback.
        connect(pill, &QAbstractButton::clicked, this, [choose, filter] { choose(filter); });
        row->addWidget(pill);
        pills_.push_back({filter, pill});
    }
    row->addStretch(1);
}

// Checks the matching pill and relies on auto-exclusion to clear the previous one and on toggled
// to restyle both. A filter without a pill leaves the row as it was.
void AgentsFilterRow::show(AgentFilter filter) {
    for (const auto &[which, pill] : pills_)
        if (which == filter)
            pill->setChecked(true);
}

QAbstractButton *AgentsFilterRow::pill(AgentFilter filter) const {
    for (const auto &[which, pill] : pills_)
        if (which == filter)
            return pill;
    // Reached when no pill was made for the filter, so callers must be ready for null.
    return nullptr;
}

// ----- SinkDownState

SinkDownState::SinkDownState(AppStore &store, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    reason_ = new SelectableLabel(QString(), DataText::dataFont(11), Look::stopFill(), 3);
    // Eliding in the middle keeps both the start and the end of a long reason visible, for example
    // the two ends of a path.
    reason_->setElideMode(Qt::ElideMiddle);
    block_ = new DataBlock(QStringLiteral(u"SINK FAILED — not listening"), reason_);
    column->addWidget(block_);
    // The press handler keeps a reference to the store, so the store must live as long as this
    // button.
    retry_ = new PillButton(QStringLiteral("Retry"),
                            {Look::sans(10, QFont::Medium), Look::textSecondary(), Qt::transparent,
                             4, 4, 4, std::nullopt},
                            [&store] {
                                if (store.sinkControlsLive())
                                    store.startSink();
                                else
                                    store.setSinkEnabled(false);
                            });
    // The button is a child of the block but is in no layout, so that it can float over the
    // block's corner. Its position therefore comes from resizeEvent() alone.
    retry_->setParent(block_);
    // Where the controls are not live, retrying starts nothing, so the button only stands
    // where it would; the header's line under the sink chip says so in words.
    retry_->setEnabled(store.sinkControlsLive());
    // The tooltip follows the same condition as the enabled state, so a disabled button explains
    // why it cannot be pressed. Both are settled once, at construction.
    retry_->setToolTip(store.sinkControlsLive() ? HookSinkCopy::retryNote()
                                                : HookSinkCopy::notStartedNote());
}

// Replaces the text of the label that the block already holds. The block and the button are not
// rebuilt.
void SinkDownState::setReason(const QString &reason) {
    reason_->setFullText(reason);
}

// Pins Retry to the top right corner of the block at its preferred size. With a block 400 wide and
// a button 60 wide, x is 400 - 60 = 340 and y is 0.
void SinkDownState::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const QSize size = retry_->sizeHint();
    // The coordinates are relative to block_, the button's parent, which is why the block's width
    // is used and not this widget's.
    retry_->setGeometry(block_->width() - size.width(), 0, size.width(), size.height());
    // The block's own children share its area, so the button is raised above them to stay visible
    // and clickable.
    retry_->raise();
}

// ----- SinkOffCard

SinkOffCard::SinkOffCard(AppStore &store, QWidget *parent) : PageCard(nullptr, 12, parent) {
    // The card has no refresh(). Everything on it is decided here from the store's state at
    // construction.
    QVBoxLayout *column = cardColumn(this, 8);
    column->addWidget(
        new LookLabel(QStringLiteral(u"Hook sink is off — nothing is being collected right now."),
                      Look::sans(11, QFont::Medium), Look::textSecondary()));
    start_ = new PillButton(QStringLiteral("Start sink"),
                            {Look::sans(10, QFont::DemiBold), Look::textPrimary(), Look::accent(),
                             8, 12, 4, std::nullopt},
                            [&store] {
                                if (store.sinkControlsLive())
                                    store.startSink();
                                else
                                    store.setSinkEnabled(false);
                            });
    start_->setToolTip(QStringLiteral("Binds the local UNIX socket and records hook events "
                                      "(PermissionRequest connections are held for a decision)"));
    // Where the controls are not live, the button is shown for what it would do.
    start_->setEnabled(store.sinkControlsLive());
    // The note is added on a second line, so the tooltip still tells what the button does as well
    // as why it is disabled.
    if (!store.sinkControlsLive())
        start_->setToolTip(start_->toolTip() + QLatin1Char('\n') + HookSinkCopy::notStartedNote());
    // The alignment keeps the button at its own width. Without it the column would stretch it
    // across the card.
    column->addWidget(start_, 0, Qt::AlignLeft);
}

// ----- FirstRunCard

FirstRunCard::FirstRunCard(AppStore &store, HookInstallerModel &installer,
                           std::function<std::optional<QString> &()> loginError, QWidget *parent)
    : PageCard(nullptr, 12, parent), store_(store), installer_(installer),
      loginErrorText_(std::move(loginError)) {
    // Builds the card from top to bottom: intro, installer section, run-at-login, waiting note and
    // manual command. Labels whose text depends on state start empty and are filled by the
    // refresh() at the end.
    QVBoxLayout *column = cardColumn(this, 12);

    auto *intro = new QVBoxLayout;
    intro->setSpacing(4);
    intro->addWidget(new LookLabel(QStringLiteral("Connect your agents"),
                                   Look::sans(20, QFont::Bold), Look::textPrimary()));
    auto *subtitle =
        new LookLabel(AppCopy::Agents::connectSubtitle(), Look::sans(13), Look::textSecondary());
    subtitle->setMaximumLines(0);
    intro->addWidget(subtitle);
    column->addLayout(intro);

    // The installer parts sit in one named widget, so that installerSection() can hand them out as
    // a single unit.
    installerSection_ = new QWidget;
    installerSection_->setObjectName(QStringLiteral("hook-installer-section"));
    auto *section = new QVBoxLayout(installerSection_);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(12);
    auto *detection = new QVBoxLayout;
    detection->setSpacing(4);
    detection->addWidget(sectionCaption(
        QStringLiteral("DETECTED AGENTS"),
        QStringLiteral(u"Detected by the agent's own files on disk (~/.claude, ~/.codex) — a "
                       u"read-only existence check; detection never writes anything")));
    auto *rows = new AccessibleGroup(QStringLiteral("Detected agents"));
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(4);
    // There is one row per supported agent, in the order of allCases. A press only changes the
    // model's agent kind, and refresh() then moves the mark.
    for (HookAgentKind kind : HookAgentKinds::allCases) {
        auto *row = new DetectionRow(kind, [this, kind] { installer_.setAgentKind(kind); });
        rowsColumn->addWidget(row);
        rows_.push_back({kind, row});
    }
    detection->addWidget(rows);
    section->addLayout(detection);

    coexistence_ = new SelectableLabel(AppCopy::Agents::coexistenceCopy(),
                                       Look::sans(11, QFont::Medium), Look::waitFill(), 0);
    section->addWidget(coexistence_);
    summary_ = new SelectableLabel(QString(), Look::sans(9), Look::textTertiary(), 0);
    section->addWidget(summary_);
    // The panel gets the same installer model that the rows change, which ties its content to the
    // chosen row.
    panel_ = new HookInstallerPanel(installer_, HookInstallerPanel::Agents::chosen);
    section->addWidget(panel_);
    column->addWidget(installerSection_);

    auto *login = new QWidget;
    auto *loginColumn = new QVBoxLayout(login);
    loginColumn->setContentsMargins(0, 0, 0, 0);
    loginColumn->setSpacing(4);
    auto *loginRow = new QHBoxLayout;
    loginRow->setSpacing(8);
    auto *power = new SymbolView(QStringLiteral("power"), 11, Look::textSecondary());
    AccessibleElement::markHidden(power);
    loginRow->addWidget(power);
    loginRow->addWidget(new LookLabel(QStringLiteral("Run at login"),
                                      Look::sans(13, QFont::DemiBold), Look::textPrimary()));
    loginRow->addStretch(1);
    switch_ = new SwitchButton(QStringLiteral("Run at login"));
    loginRow->addWidget(switch_);
    loginColumn->addLayout(loginRow);
    loginErrorLine_ =
        new SelectableLabel(QString(), Look::sans(9, QFont::DemiBold), Look::stopFill(), 3);
    loginColumn->addWidget(loginErrorLine_);
    login->setToolTip(AppCopy::Agents::loginItemHelp());
    switch_->setToolTip(AppCopy::Agents::loginItemHelp());
    // The switch sends a request and setLoginItem() asks the store. The final position is then set
    // from the store's answer in refresh().
    connect(switch_, &SwitchButton::requested, this, &FirstRunCard::setLoginItem);
    column->addWidget(login);

    // The title and its detail share one container, so refresh() can show or hide both with a
    // single call.
    waiting_ = new QWidget;
    auto *waiting = new QVBoxLayout(waiting_);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(4);
    waiting->addWidget(new LookLabel(QStringLiteral(u"Waiting for your first event…"),
                                     Look::sans(13, QFont::DemiBold),
                                     TarnwickSurfaces::statusGreen()));
    waitingDetail_ = new LookLabel(QString(), Look::sans(11), Look::textSecondary());
    waitingDetail_->setMaximumLines(0);
    waiting->addWidget(waitingDetail_);
    column->addWidget(waiting_);

    auto *manual = new QVBoxLayout;
    manual->setSpacing(4);
    manual->addWidget(new LookLabel(QStringLiteral("No event yet? Send one frame by hand:"),
                                    Look::sans(9, QFont::DemiBold), Look::textTertiary()));
    command_ = new SelectableLabel(QString(), DataText::dataFont(9), Look::textTertiary(), 2);
    manual->addWidget(command_);
    column->addLayout(manual);

    // The login item can also change outside this card, and this keeps the switch in step with the
    // store when it does.
    connect(&store_, &AppStore::loginItemEnabledChanged, this, &FirstRunCard::refresh);
    // This has to come last, because refresh() touches the rows, labels, switch and waiting block,
    // and their pointers are not set until they are created above.
    refresh();
}

// Builds a shell command that sends one test event to the socket. For ~/a b/hook.sock the path
// part becomes ~/'a b/hook.sock', and /tmp/hook.sock becomes '/tmp/hook.sock'. If the tilde were
// inside the quotes, the shell would look for a folder literally named "~".
QString FirstRunCard::manualCommand(const QString &shortSocketPath) {
    // The path is quoted for the shell, after the "~/" that the shell must still expand.
    const QString path = shortSocketPath.startsWith(QStringLiteral("~/"))
                             ? QStringLiteral("~/") + shellQuoted(shortSocketPath.mid(2))
                             : shellQuoted(shortSocketPath);
    // The JSON stands in single quotes, so its double quotes reach printf unchanged, and it holds
    // no percent sign that printf would interpret. The escaped \n stays as two characters in the
    // command, and printf turns it into the newline that ends the frame. The -U option makes nc
    // connect to a UNIX socket.
    return QStringLiteral(
               "printf '{\"pid\":1,\"tty\":\"\",\"agent\":\"claude-code\",\"event\":{\"hook_"
               "event_name\":\"Notification\"}}\\n' | nc -U ") +
           path;
}

// Looks at the marker itself and does not follow a link, so a dangling symlink or a plain file
// counts as present just as a directory does.
bool FirstRunCard::detected(HookAgentKind kind, const QString &home) {
    std::error_code error;
    // The overload with an error code does not throw. A missing entry, or a folder that may not be
    // read, ends up as false.
    const auto status = std::filesystem::symlink_status(
        std::filesystem::path(FirstRunModel::markerPath(kind, home).toStdString()), error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

void FirstRunCard::setLoginItem(bool on) {
    // This is a reference to the caller's text, not a copy, so the message outlives this card if
    // the card is rebuilt. It is cleared first, so that an old failure does not stay on show after
    // a success.
    std::optional<QString> &error = loginErrorText_();
    error.reset();
    const auto done = on ? store_.enableLoginItem() : store_.disableLoginItem();
    if (!done)
        error = QString::fromStdString(AppStore::loginItemErrorText(done.error()));
    // Needed after a failure too: it puts the switch back to the store's real state and shows the
    // new error. A refresh caused by the store's change signal during the call would run before
    // the error text is set.
    refresh();
}

QAbstractButton *FirstRunCard::detectionRow(HookAgentKind kind) const {
    for (const auto &[which, row] : rows_)
        if (which == kind)
            return row;
    // No row was built for this kind, and the caller gets null.
    return nullptr;
}

// Re-reads every source and rewrites all the changing parts, so it can be called at any time and
// repeatedly. The disk check runs again on each call, so an agent installed meanwhile is noticed.
void FirstRunCard::refresh() {
    const QString home = QString::fromStdString(IntakePaths::homeFolder());
    // The cast holds because the constructor puts only DetectionRow objects into rows_. Anything
    // else added there would break it.
    for (const auto &[kind, row] : rows_)
        static_cast<DetectionRow *>(row)->show(installer_.agentKind() == kind,
                                               detected(kind, home));
    // The status is empty until the installer has one to give. In that state the coexistence note,
    // the summary and the waiting block all stay hidden.
    const std::optional<HookInstallStatus> &status = installer_.status();
    const QString label = QString::fromStdString(HookAgentKinds::label(installer_.agentKind()));
    coexistence_->setVisible(status && status->tarnwickCoexistence);
    coexistence_->setToolTip(
        QStringLiteral("Detected in ") +
        QString::fromStdString(HookAgentKinds::configPath(installer_.agentKind(), "~")) +
        QStringLiteral(u" — ") + AppCopy::Agents::coexistenceHelp());
    summary_->setVisible(status.has_value());
    // Without a status the label keeps its old text, which does no harm because the line above has
    // hidden it.
    if (status)
        summary_->setFullText(QString::fromStdString(status->summary()));
    switch_->setChecked(store_.loginItemEnabled());
    const std::optional<QString> &error = loginErrorText_();
    loginErrorLine_->setVisible(error.has_value());
    // An absent error writes an empty string, so loginError() does not return a label that still
    // holds an old message.
    loginErrorLine_->setFullText(error.value_or(QString()));
    // Waiting for an event makes sense only once hook entries are in the chosen agent's
    // configuration, so a status without them hides the block.
    waiting_->setVisible(status && status->entriesPresent);
    waitingDetail_->setText(QStringLiteral("Run any command in ") + label +
                            QStringLiteral(u" — the moment it writes a hook event, this page "
                                           u"flips to the live session list."));
    // The command is rebuilt from the feed's current socket path each time, so a copied command
    // matches the socket in use.
    command_->setFullText(
        manualCommand(QString::fromStdString(store_.hookFeed().shortSocketPath())));
}

// ----- ListeningNoAgentCard

ListeningNoAgentCard::ListeningNoAgentCard(AppStore &store, std::function<void(AgentFilter)> choose,
                                           std::function<void()> openInstaller, QWidget *parent)
    : PageCard(nullptr, 12, parent), store_(store) {
    // Builds the fixed parts. The explanatory copy starts empty, so refresh() must run before the
    // card has its full text.
    QVBoxLayout *column = cardColumn(this, 8);
    filters_ = new AgentsFilterRow(std::move(choose));
    column->addWidget(filters_);
    column->addWidget(new LookLabel(LiveConnectionStates::listeningNoAgentTitle(),
                                    Look::sans(20, QFont::Bold), Look::textPrimary()));
    copy_ = new SelectableLabel(QString(), Look::sans(13), Look::textSecondary(), 0);
    column->addWidget(copy_);
    // The label is optional and falls back to empty text. The button is created in either case, so
    // openInstallerButton() does not return null.
    open_ = new PillButton(
        LiveConnectionStates::listeningNoAgentActionLabel(AppFeatures::hookInstallerEnabled)
            .value_or(QString()),
        {Look::sans(10, QFont::DemiBold), Look::textPrimary(), Look::accent(), 8, 12, 4,
         std::nullopt},
        std::move(openInstaller));
    open_->setVisible(AppFeatures::hookInstallerEnabled);
    column->addWidget(open_, 0, Qt::AlignLeft);
}

// Mirrors the page's filter in the pills and rewrites the copy with the sink's full socket path,
// where the first-run card uses the shortened one.
void ListeningNoAgentCard::refresh(AgentFilter filter) {
    filters_->show(filter);
    copy_->setFullText(LiveConnectionStates::listeningNoAgentCopy(
        AppFeatures::hookInstallerEnabled,
        QString::fromStdString(store_.hookFeed().sink().socketPath())));
}

// ----- NeedsYouState

NeedsYouState::NeedsYouState(const AgentsRowContext &context,
                             std::function<void(AgentFilter)> choose, QWidget *parent)
    : QWidget(parent) {
    // Both the recent list and the empty card are created up front. refresh() decides which of the
    // two is visible.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    filters_ = new AgentsFilterRow(std::move(choose));
    column->addWidget(filters_);
    recent_ = new RecentSessionsList(context, RecentSessionsList::Help::alone);
    column->addWidget(recent_);
    empty_ = new LookEmptyState(QStringLiteral("tray"), TarnwickSurfaces::statusGreen(),
                                LiveConnectionStates::connectedClearTitle(),
                                LiveConnectionStates::connectedClearDescription());
    empty_->setToolTip(QStringLiteral(u"Derived from the same SessionRegistry the header counts — "
                                      u"nothing is pending, nothing is running"));
    column->addWidget(empty_);
}

// Shows exactly one of the two bodies: the list when there are recent sessions, the empty card
// when there are none. The list receives the sessions even when there are none, along with now,
// the reference time passed by the caller.
void NeedsYouState::refresh(AgentFilter filter, const std::vector<RegistrySession> &recent,
                            IntakeTime now) {
    filters_->show(filter);
    recent_->setVisible(!recent.empty());
    empty_->setVisible(recent.empty());
    recent_->refresh(recent, now);
}

} // namespace overbrow
