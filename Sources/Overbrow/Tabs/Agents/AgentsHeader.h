#pragma once

// The top block of the Agents tab: one dot per known session with the counts, the feed switch
// (while the tab shows sample data), the hook sink's chip (while it does not listen), the
// desktop bridge's and the hook entries' chips, the "Hand off" pill, the last errors of the
// approval centre, the follow-up queue and the handoff drafts, and the local-only caption with
// the journal-title action. It keeps no state: every refresh reads the tab's snapshot and the
// stores afresh.

#include "Overbrow/Intake/HookInstaller.h"
#include "Overbrow/Intake/HookSinkRecords.h"
#include "Overbrow/Tabs/Agents/AgentsPageModel.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace overbrow {

class AppStore;
class ApprovalCenter;
class DotPill;
class FeedSourcePicker;
class HandoffDraftStore;
class LookGhostPill;
class LookLabel;
class PillButton;
class PromptQueue;
class SelectableLabel;
struct AgentsTabSnapshot;

class AgentsHeader : public QWidget {
    Q_OBJECT
public:
    using FeedSource = AgentsPageModel::FeedSource;

    struct Actions {
        std::function<void(FeedSource)> chooseSource;
        std::function<void()> handOff;
        std::function<void()> pickJournal;
        std::function<void()> toggleInstaller;
    };

    AgentsHeader(AppStore &store, ApprovalCenter &center, PromptQueue &queue,
                 HandoffDraftStore &handoffs, Actions actions, QWidget *parent = nullptr);

    void refresh(const AgentsTabSnapshot &snapshot, const std::optional<HookInstallStatus> &status,
                 const std::optional<QString> &journalNote);

    // "2 agents: 1 working, 1 done" as the caption reads it.
    static QString captionText(qint64 total, qint64 working, qint64 waiting, qint64 finished);
    static QString usageHelp(FeedSource source);
    static QColor dotColor(RegistrySession::State state);
    // The sink chip's colour and help for a state that does not listen.
    static QColor sinkColor(const HookSinkState &state);
    QString sinkHelp() const;
    static QString handOffHelp();
    static QString localOnlyHelp();

    // The context menu of the controls row, as it stands now.
    QMenu *makeContextMenu(QWidget *parent) const;

    QWidget *feedSourceGroup() const { return feedGroup_; }
    DotPill *sinkChip() const { return sinkChip_; }
    DotPill *bridgeChip() const { return bridgeChip_; }
    DotPill *hooksPill() const { return hooksPill_; }
    LookGhostPill *handOffButton() const { return handOff_; }
    PillButton *journalButton() const { return journal_; }
    QWidget *summaryCaption() const { return caption_; }
    QWidget *dots() const { return dots_; }
    // The error lines shown, top first.
    QStringList errorLines() const;

private:
    AppStore &store_;
    ApprovalCenter &center_;
    PromptQueue &queue_;
    HandoffDraftStore &handoffs_;
    Actions actions_;
    FeedSource source_ = FeedSource::live;

    QWidget *dots_;
    QWidget *caption_;
    LookLabel *usage_;
    QWidget *feedGroup_;
    FeedSourcePicker *picker_;
    DotPill *sinkChip_;
    LookLabel *sinkNote_;
    DotPill *bridgeChip_;
    LookGhostPill *handOff_;
    DotPill *hooksPill_;
    QWidget *controls_;
    SelectableLabel *receiptError_;
    SelectableLabel *queueError_;
    SelectableLabel *queueReceiptError_;
    SelectableLabel *handoffError_;
    SelectableLabel *armored_;
    LookLabel *localOnly_;
    PillButton *journal_;
    SelectableLabel *journalNote_;
};

} // namespace overbrow
