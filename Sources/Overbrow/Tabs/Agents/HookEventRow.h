#pragma once

// The card of one demonstration hook event: its stamp, name, tool and demonstration decision,
// and its text as inert data. It touches no store and offers no action. Beside it, the mapping
// of a live feed entry onto the same six fields (a relative age as the stamp and no decision).

#include "Overbrow/Design/DemoData.h"
#include "Overbrow/Design/PageCard.h"
#include "Overbrow/Intake/HookFeedEntry.h"

#include <QColor>
#include <QString>

#include <optional>

namespace overbrow {

class CappedDataText;

struct HookEventRowSnapshot {
    qint64 id = 0; // the entry's whole seconds since 1970
    QString stamp;
    QString name;
    std::optional<QString> tool;
    QString summary;
    DecisionState decision = DecisionState::none;
    bool operator==(const HookEventRowSnapshot &) const = default;
};

// The entry's age as the stamp ("0s", "59s", "1m", "25h"), its kind's name, tool and summary,
// and no decision.
HookEventRowSnapshot hookEventRowSnapshot(const HookFeedEntry &entry, IntakeTime now);

class HookEventRow : public PageCard {
    Q_OBJECT
public:
    explicit HookEventRow(DemoHookEvent event, QWidget *parent = nullptr);

    const DemoHookEvent &event() const { return event_; }
    static QColor decisionTint(DecisionState decision);
    CappedDataText *payload() const { return payload_; }

private:
    DemoHookEvent event_;
    CappedDataText *payload_;
};

} // namespace overbrow
