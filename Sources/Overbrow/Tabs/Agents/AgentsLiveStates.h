#pragma once

// The pages the Agents tab shows instead of a session list: the filter pills, the failed-sink
// block, the sink-off card, the first-run card (how to connect an agent, which agents are on
// this machine, the run-at-login switch and a test command), the listening-no-agent card and
// the needs-you state. None of them starts the hook sink or writes an agent's configuration:
// this build has neither a switch that starts the sink nor a hook installer.

#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include "Overbrow/Design/PageCard.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace overbrow {

class AppStore;
class HookInstallerPanel;
class LookEmptyState;
class LookLabel;
class RecentSessionsList;
class SelectableLabel;
class StateChip;
class SwitchButton;
struct AgentsRowContext;

// The four filter pills, read as one choice of four.
class AgentsFilterRow : public AccessibleGroup {
    Q_OBJECT
public:
    using AgentFilter = AgentsPageModel::AgentFilter;
    explicit AgentsFilterRow(std::function<void(AgentFilter)> choose, QWidget *parent = nullptr);
    void show(AgentFilter filter);
    QAbstractButton *pill(AgentFilter filter) const;

private:
    std::vector<std::pair<AgentFilter, QAbstractButton *>> pills_;
};

// "SINK FAILED — not listening" with the reason as data, and the Retry that starts nothing.
class SinkDownState : public QWidget {
    Q_OBJECT
public:
    explicit SinkDownState(AppStore &store, QWidget *parent = nullptr);
    void setReason(const QString &reason);
    SelectableLabel *reason() const { return reason_; }
    PillButton *retryButton() const { return retry_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *block_;
    SelectableLabel *reason_;
    PillButton *retry_;
};

class SinkOffCard : public PageCard {
    Q_OBJECT
public:
    explicit SinkOffCard(AppStore &store, QWidget *parent = nullptr);
    PillButton *startButton() const { return start_; }

private:
    PillButton *start_;
};

class FirstRunCard : public PageCard {
    Q_OBJECT
public:
    // `loginError` reads and writes the page's run-at-login error text.
    FirstRunCard(AppStore &store, HookInstallerModel &installer,
                 std::function<std::optional<QString> &()> loginError, QWidget *parent = nullptr);

    void refresh();

    // "printf '…' | nc -U ~/'…/hook.sock'".
    static QString manualCommand(const QString &shortSocketPath);
    // Whether any file-system entry stands at the agent's marker under the home folder.
    static bool detected(HookAgentKind kind, const QString &home);
    // The switch's setter: clears the error, asks the store, and keeps the store's error text.
    void setLoginItem(bool on);

    QWidget *installerSection() const { return installerSection_; }
    HookInstallerPanel *installerPanel() const { return panel_; }
    QAbstractButton *detectionRow(HookAgentKind kind) const;
    SwitchButton *loginSwitch() const { return switch_; }
    SelectableLabel *loginError() const { return loginErrorLine_; }
    SelectableLabel *command() const { return command_; }

private:
    AppStore &store_;
    HookInstallerModel &installer_;
    std::function<std::optional<QString> &()> loginErrorText_;
    QWidget *installerSection_;
    std::vector<std::pair<HookAgentKind, QAbstractButton *>> rows_;
    SelectableLabel *coexistence_;
    SelectableLabel *summary_;
    HookInstallerPanel *panel_;
    SwitchButton *switch_;
    SelectableLabel *loginErrorLine_;
    QWidget *waiting_;
    LookLabel *waitingDetail_;
    SelectableLabel *command_;
};

class ListeningNoAgentCard : public PageCard {
    Q_OBJECT
public:
    // `openInstaller` shows the tab's hook installer.
    ListeningNoAgentCard(AppStore &store, std::function<void(AgentsPageModel::AgentFilter)> choose,
                         std::function<void()> openInstaller, QWidget *parent = nullptr);
    void refresh(AgentsPageModel::AgentFilter filter);
    AgentsFilterRow *filterRow() const { return filters_; }
    QAbstractButton *openInstallerButton() const { return open_; }

private:
    AppStore &store_;
    AgentsFilterRow *filters_;
    SelectableLabel *copy_;
    QAbstractButton *open_;
};

// Filter pills, then the persisted sessions or the "Nobody is waiting on you" card.
class NeedsYouState : public QWidget {
    Q_OBJECT
public:
    NeedsYouState(const AgentsRowContext &context,
                  std::function<void(AgentsPageModel::AgentFilter)> choose,
                  QWidget *parent = nullptr);
    void refresh(AgentsPageModel::AgentFilter filter, const std::vector<RegistrySession> &recent,
                 IntakeTime now);
    AgentsFilterRow *filterRow() const { return filters_; }
    RecentSessionsList *recentList() const { return recent_; }
    LookEmptyState *emptyState() const { return empty_; }

private:
    AgentsFilterRow *filters_;
    RecentSessionsList *recent_;
    LookEmptyState *empty_;
};

} // namespace overbrow
