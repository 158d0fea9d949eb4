/*
 * Lays out the pane once and then refreshes it by reading the stores again. The constructor
 * creates the switches, the error line and the rows for what is not built, and leaves an empty box
 * for the status lines. redraw() fills that box and sets the switches and the error from current
 * values. Both switches follow the same path: a request changes the store, then redraw() shows
 * what the store reports, whether or not the change succeeded. The one result kept between redraws
 * is loginItemError_, set by setLoginItem().
 */
#include "Overbrow/Desktop/ThisMacPane.h"

#include "Overbrow/Design/AppCopy.h"
#include "Overbrow/Design/DesktopWords.h"
#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Desktop/DesktopPieces.h"
#include "Overbrow/Desktop/SettingsPaneRowView.h"
#include "Overbrow/Desktop/SettingsSection.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Stores/GlobalHotkeys.h"
#include "Overbrow/Stores/LiveConnectionState.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace overbrow {

namespace {

using Status = LoginItemService::Status;

// A switch with its title over its note at the leading side.
QWidget *switchRow(SwitchButton *toggle, const QString &title, const QString &note) {
    // Created without a parent: the layout gives the toggle and labels to this widget, and the
    // column it is added to takes the widget itself.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto *label = new QVBoxLayout;
    label->setSpacing(2);
    label->addWidget(DesktopPieces::line(title, 14, QFont::DemiBold, Look::textPrimary()));
    label->addWidget(DesktopPieces::wrapped(note, 12, QFont::Normal, Look::textSecondary()));
    line->addLayout(label, 1);
    line->addWidget(toggle, 0, Qt::AlignTop);
    return row;
}

QString agentHooksTitle(HookAgentKind kind) {
    return kind == HookAgentKind::claudeCode ? QStringLiteral(u"Agent hooks — Claude Code")
                                             : QStringLiteral(u"Agent hooks — Codex");
}

} // namespace

// Only the listening state shows the socket path, and only the failed state uses the text the
// state carries.
QString ThisMacPane::sinkStatusText(const HookSinkState &state, const QString &shortSocketPath) {
    switch (state.kind) {
    case HookSinkState::Kind::listening:
        return QStringLiteral(u"listening — ") + shortSocketPath;
    case HookSinkState::Kind::failed:
        return QStringLiteral(u"failed — ") + QString::fromStdString(state.text);
    case HookSinkState::Kind::idle:
        return QStringLiteral("not started");
    case HookSinkState::Kind::stopped:
        return QStringLiteral("stopped by request");
    }
    return {};
}

// Only the enabled status counts as ok. An entry awaiting approval reads "enabled" at the start of
// its text but still gives false, which agrees with the switch, since redraw() turns that on for
// Status::enabled alone.
std::pair<QString, bool> ThisMacPane::loginItemLine(LoginItemService::Status status) {
    switch (status) {
    case Status::notRegistered:
        return {QStringLiteral("not registered"), false};
    case Status::enabled:
        return {QStringLiteral("enabled"), true};
    case Status::requiresApproval:
        return {
            DesktopWords::reword(u"enabled — awaiting approval in System Settings › Login Items"),
            false};
    case Status::notFound:
        return {AppCopy::Settings::loginItemNotFound(), false};
    }
    return {QStringLiteral("unknown"), false};
}

ThisMacPane::ThisMacPane(const DesktopStores &stores, QWidget *parent)
    : QWidget(parent), stores_(stores) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The status lines get a container of their own, so redraw() can empty its layout without
    // disturbing the switches and rows below it.
    statusBox_ = new QWidget;
    status_ = new QVBoxLayout(statusBox_);
    status_->setContentsMargins(0, 0, 0, 0);
    status_->setSpacing(8);
    column->addWidget(statusBox_);
    column->addWidget(DesktopPieces::divider());

    // Where the sink controls are live the switch keeps its position for the next launch and
    // starts or stops the socket now; elsewhere nothing acts on the stored flag, so the switch
    // shows the flag and takes no input, and the line under it says why.
    const bool live = stores_.store.sinkControlsLive();
    sinkSwitch_ = new SwitchButton(QStringLiteral("Hook sink on at launch"));
    sinkSwitch_->setEnabled(live);
    // redraw() follows at once because starting or stopping the sink can also change the socket's
    // status line.
    connect(sinkSwitch_, &SwitchButton::requested, this, [this](bool on) {
        stores_.store.setSinkEnabled(on);
        redraw();
    });
    column->addWidget(
        switchRow(sinkSwitch_, QStringLiteral("Hook sink on at launch"),
                  live ? HookSinkCopy::liveSwitchNote() : HookSinkCopy::notStartedNote()));

    loginSwitch_ = new SwitchButton(QStringLiteral("Run at login"));
    connect(loginSwitch_, &SwitchButton::requested, this, &ThisMacPane::setLoginItem);
    column->addWidget(switchRow(loginSwitch_, QStringLiteral("Run at login"),
                                AppCopy::Settings::loginItemSwitchNote()));
    // Starts hidden and without text; redraw() shows it only while loginItemError_ holds a value.
    error_ = DesktopPieces::wrapped({}, 12, QFont::Normal, Look::waitFill());
    error_->hide();
    column->addWidget(error_);
    column->addWidget(DesktopPieces::divider());

    auto *rows = new QVBoxLayout;
    rows->setSpacing(0);
    // The wired rows are left out because the status lines and switches above already cover them.
    // These rows are built once, and redraw() does not touch them.
    for (const SettingsPaneRow &row : SettingsPaneCatalog::rows(SettingsSection::thisMac))
        if (!row.isWired())
            rows->addWidget(new SettingsPaneRowView(row));
    column->addLayout(rows);
    column->addStretch(1);
    // Has to come last: redraw() uses the status layout, both switches and the error line without
    // null checks.
    redraw();
}

// A success clears the error of an earlier attempt, and a failure replaces it. The redraw runs in
// both cases, so after a refused request the switch goes back to the entry's real status.
void ThisMacPane::setLoginItem(bool on) {
    AppStore &store = stores_.store;
    const auto changed = on ? store.enableLoginItem() : store.disableLoginItem();
    if (changed)
        loginItemError_.reset();
    else
        loginItemError_ = QString::fromStdString(AppStore::loginItemErrorText(changed.error()));
    redraw();
}

void ThisMacPane::redraw() {
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // deleteLater() acts only once control is back in the event loop; without hide() the old lines
    // would stay visible among the new ones until then.
    while (QLayoutItem *item = status_->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const HookFeed &feed = stores_.store.hookFeed();
    status_->addWidget(new DesktopStatusRow(
        QStringLiteral("Hook sink socket"),
        sinkStatusText(feed.listeningState(), QString::fromStdString(feed.shortSocketPath())),
        feed.listeningState().isListening()));
    for (HookAgentKind kind : {HookAgentKind::claudeCode, HookAgentKind::codex}) {
        // The install status is read again for each agent on every redraw. The line is ok only
        // when the entries are there and the configuration could be read.
        const HookInstallStatus status = stores_.store.hookInstaller().readStatus(kind);
        status_->addWidget(new DesktopStatusRow(agentHooksTitle(kind),
                                                QString::fromStdString(status.summary()),
                                                status.entriesPresent && status.configReadable));
    }
    // Read once and used for both the status line and the switch, so the two cannot disagree
    // within one redraw.
    const LoginItemService::Status login = stores_.store.loginItemStatus();
    const auto [loginValue, loginOk] = loginItemLine(login);
    status_->addWidget(
        new DesktopStatusRow(QStringLiteral("Run at login (system truth)"), loginValue, loginOk));
    const GlobalHotkeys &hotkeys = stores_.hotkeys;
    // The presentation is optional: without one, the pane has no shortcuts line. The two counts
    // passed are the shortcuts registered now and those in the wired table.
    if (const auto shortcuts = HotkeyStatusPresentation::make(
            hotkeys.issues(), std::int64_t(hotkeys.registeredIDs().size()),
            std::int64_t(RecoveredHotkeyTable::wired().size()))) {
        status_->addWidget(new DesktopStatusRow(QStringLiteral("Global shortcuts"),
                                                QString::fromStdString(shortcuts->value),
                                                shortcuts->ok));
        // Each detail gets a line of its own in the same warning colour as the login error.
        for (const std::string &detail : shortcuts->details)
            status_->addWidget(DesktopPieces::wrapped(QString::fromStdString(detail), 11,
                                                      QFont::Normal, Look::waitFill()));
    }
    status_->addWidget(DesktopPieces::line(
        QStringLiteral(u"Read-only — these mirror the shell's actual states; nothing here is a "
                       u"request."),
        11, QFont::Normal, Look::textTertiary()));

    // This is the stored setting, not the socket's state: the switch can be on while the line
    // above says that the sink failed.
    sinkSwitch_->setChecked(stores_.store.sinkEnabled());
    // The switch shows the entry's real state, as the status line above does.
    loginSwitch_->setChecked(login == LoginItemService::Status::enabled);
    error_->setText(loginItemError_.value_or(QString()));
    error_->setVisible(loginItemError_.has_value());
}

} // namespace overbrow
