#pragma once

// The card of one hook feed entry: when it arrived, which hook event and tool, the one-line
// summary, where it came from (agent, process, terminal, permission mode) and its payload as
// inert data. A permission request adds its decision area: the approval controls while the
// centre holds it pending, else one line that says how it ended. The row decides nothing itself
// and follows the centre's records.

#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Intake/HookFeedEntry.h"

#include <QColor>
#include <QString>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace overbrow {

class ApprovalCenter;
class CappedDataText;
class LookLabel;
class PendingApprovalControls;
class SelectableLabel;
class StateChip;
struct ApprovalRecord;

class LiveHookRow : public PageCard {
    Q_OBJECT
public:
    // `center` must outlive the row.
    LiveHookRow(HookFeedEntry entry, ApprovalCenter &center, QWidget *parent = nullptr);

    const HookFeedEntry &entry() const { return entry_; }
    // Keeps the controls (and a typed deny reason) while the entry stays the same request;
    // another entry (of any kind) shows as a row made for it would.
    void setEntry(const HookFeedEntry &entry);
    // Lets the card of an entry that left a list show a new one instead of a card being made
    // for it; a card the user is in (it holds the focus) is left to go.
    static bool reuse(QWidget *card, const HookFeedEntry &entry);

    // "claude-code · pid 4242 · tty ttys003 · mode accept edits".
    static QString sourceLine(const HookFeedEntry &entry);
    // The badge's text: the raw event name when the frame carried one, else the kind's.
    static QString badgeText(const HookFeedEntry &entry);
    static QColor badgeTint(tarnwick::HookEventKind kind);
    // The matched phrase of the limit chip; none when the entry shows no chip.
    static std::optional<QString> limitPhrase(const HookFeedEntry &entry);
    // The payload as the row shows it: the canonical text with its secrets replaced.
    static QString shownPayload(const HookFeedEntry &entry);
    // How a record that left the pending state ended; none while it is pending.
    static std::optional<HookEntryOutcome> outcomeOf(const ApprovalRecord &record);
    // The outcome's chip word, tint and explanation.
    struct Resolved {
        QString word;
        QColor tint;
        QString explanation;
    };
    static Resolved resolved(HookEntryOutcome outcome);
    static QString outcomeUnavailable();

    // What the decision area shows now.
    PendingApprovalControls *controls() const { return controls_; }
    CappedDataText *payload() const { return payload_; }

private:
    void refreshEntry();
    void refreshDecision();
    void showResolved(HookEntryOutcome outcome, std::optional<IntakeTime> at);
    void buildDecisionArea();

    HookFeedEntry entry_;
    ApprovalCenter &center_;
    QVBoxLayout *column_;
    QHBoxLayout *header_;
    LookLabel *time_;
    StateChip *badge_;
    StateChip *limit_ = nullptr; // made once a limit phrase shows
    LookLabel *tool_;
    SelectableLabel *summary_;
    LookLabel *source_;
    CappedDataText *payload_;
    // A permission request's decision area; none for every other kind.
    QWidget *decision_ = nullptr;
    StateChip *outcome_ = nullptr;
    LookLabel *outcomeAt_ = nullptr;
    LookLabel *explanation_ = nullptr;
    LookLabel *unavailable_ = nullptr;
    PendingApprovalControls *controls_ = nullptr;
};

} // namespace overbrow
