#pragma once

// The Agents page of the main window, the live view of the hook feed: one dot per session the
// feed knows with a caption of the counts, the sink's state, the session rows with a filter,
// the sessions the history still holds but the ring no longer does, the newest events, how to
// connect an agent by hand, and the follow-up composer. Its own actions hand over to the
// notch's Agents tab; the rest belongs to the rows and the composer.

#include "Overbrow/Desktop/DesktopStores.h"
#include "Overbrow/Intake/ApprovalRecord.h"
#include "Overbrow/Intake/SessionRegistry.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace overbrow {

class DotView;
class FlatAgentsRow;
class HookInstallerModel;
class HookInstallerPanel;
class KeyedColumn;
class LiveAskBarSection;
class LookGhostPill;
class LookLabel;
class PillButton;

class AgentsDesktopPage : public QWidget {
    Q_OBJECT
public:
    using AgentFilter = AgentsPageModel::AgentFilter;

    explicit AgentsDesktopPage(const DesktopStores &stores, QWidget *parent = nullptr);
    ~AgentsDesktopPage() override;

    AgentFilter filter() const { return filter_; }
    void setFilter(AgentFilter filter);
    HookInstallerModel &installer() const { return *installer_; }
    HookInstallerPanel *installerPanel() const { return installerPanel_; }
    // Draws what the feed, centre and queue hold now (otherwise on the next turn).
    void refreshNow();

    // "3 agents: 1 working, 1 waiting on you, 1 done" as plain text.
    static QString captionText(const std::vector<RegistrySession> &sessions);
    // The lines of the sink chip's help, joined by line feeds.
    QString sinkChipHelp() const;
    // The first pending record held by the session (same agent, process id and terminal).
    std::optional<ApprovalRecord> heldRequest(const RegistrySession &session) const;

    QLabel *caption() const { return caption_; }
    QWidget *sinkChip() const { return chip_; }
    QWidget *sinkBlock() const { return sinkBlock_; }
    QList<PillButton *> filterChips() const { return chips_; }
    KeyedColumn *sessionRows() const { return rows_; }
    KeyedColumn *persistedRows() const { return persisted_; }
    KeyedColumn *events() const { return events_; }
    LiveAskBarSection *composer() const { return composer_; }
    LookGhostPill *notchPill() const { return pill_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRefresh();
    void refresh();
    void refreshSummary(const std::vector<RegistrySession> &sessions);
    void refreshSinkBlock(const std::vector<RegistrySession> &sessions);
    void refreshSessionRows(const std::vector<RegistrySession> &sessions);
    void refreshPersisted();
    void refreshEvents();
    void open(const RegistrySession &session);

    DesktopStores stores_;
    std::unique_ptr<HookInstallerModel> installer_;
    AgentFilter filter_ = AgentFilter::all;
    bool refreshQueued_ = false;

    QHBoxLayout *dots_ = nullptr;
    QList<DotView *> dotViews_;
    QWidget *dotStrip_ = nullptr;
    QLabel *caption_ = nullptr;
    QWidget *chip_ = nullptr;
    DotView *chipDot_ = nullptr;
    LookGhostPill *pill_ = nullptr;
    QWidget *sinkBlock_ = nullptr;
    LookLabel *failedLine_ = nullptr;
    QWidget *failedBlock_ = nullptr;
    LookLabel *offLine_ = nullptr;
    QWidget *emptyRegistry_ = nullptr;
    LookLabel *emptyDescription_ = nullptr;
    QWidget *live_ = nullptr;
    QList<PillButton *> chips_;
    LookLabel *noMatch_ = nullptr;
    KeyedColumn *rows_ = nullptr;
    QWidget *persistedBlock_ = nullptr;
    KeyedColumn *persisted_ = nullptr;
    KeyedColumn *events_ = nullptr;
    HookInstallerPanel *installerPanel_ = nullptr;
    LiveAskBarSection *composer_ = nullptr;
};

} // namespace overbrow
