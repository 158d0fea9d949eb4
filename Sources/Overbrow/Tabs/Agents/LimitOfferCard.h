#pragma once

// The card under a session row whose latest event says the agent hit a usage or rate limit, an
// exhausted credit balance or a nearly full context: the limit as the agent's own words gave
// it, and two ways on, a follow-up queued for the session's next Stop ("Retry after this
// turn", only while the sink listens) and handing the work to another agent.

#include "Overbrow/Intake/LimitOffer.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"

#include <functional>

namespace overbrow {

class LookGhostPill;
class PromptQueue;
class SelectableLabel;

class LimitOfferCard : public AccessibleGroup {
    Q_OBJECT
public:
    // `queue` must outlive the card.
    LimitOfferCard(LimitOffer offer, bool sinkListening, PromptQueue &queue,
                   std::function<void()> onOpenHandoffTab, QWidget *parent = nullptr);

    const LimitOffer &offer() const { return offer_; }
    bool sinkListening() const { return sinkListening_; }
    void setOffer(const LimitOffer &offer, bool sinkListening);
    void setOnOpenHandoffTab(std::function<void()> action);

    // Queues the retry prompt pinned to the offer's session; nothing while the sink is off.
    void retry();

    static QString retryReadyHelp(HookLimitKind kind);
    static QString retryOffHelp();
    static QString handOffHelp();

    SelectableLabel *headline() const { return headline_; }
    PillButton *retryButton() const { return retry_; }
    LookGhostPill *handOffButton() const { return handOff_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    LimitOffer offer_;
    bool sinkListening_;
    PromptQueue &queue_;
    std::function<void()> onOpenHandoffTab_;
    SelectableLabel *headline_;
    PillButton *retry_;
    LookGhostPill *handOff_;
};

} // namespace overbrow
