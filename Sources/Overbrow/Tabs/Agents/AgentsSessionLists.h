#pragma once

// The list sections of the Agents tab's live page: the filtered live sessions (each row with
// its held approval, limit offer and link control, opening the session's focused page on a
// tap), the persisted sessions of the last seven days that the live ring no longer holds, and
// the raw event list, newest first. Each keeps the rows of the sessions and events that stay,
// so that their typed text, open controls and entrance survive a refresh.

#include "Overbrow/Intake/HookFeedEntry.h"
#include "Overbrow/Tabs/Agents/AgentsTabSnapshot.h"

#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace overbrow {

class AgentSessionRow;
class AgentsFilterRow;
class AppStore;
class ApprovalCenter;
class FlatAgentsRow;
class KeyedColumn;
class LimitOfferCard;
class LinkInvestigationControl;
class LookLabel;
class PromptQueue;

// The text a session's rows are kept by: its whole key, so that sessions the picker key writes
// alike (a terminal named "-" and none) keep a row each.
QString sessionRowKey(const RegistrySessionKey &key);
// The shown row of the session in the page, if any.
QWidget *sessionRowFor(const QWidget *page, const RegistrySessionKey &key);

// What the rows need from the page that lists them.
struct AgentsRowContext {
    AppStore &store;
    ApprovalCenter &center;
    PromptQueue &queue;
    // Opens the session's focused page (recording the row to come back to).
    std::function<void(const RegistrySession &)> open;
    // A limit card's hand-off of its session.
    std::function<void(const RegistrySession &)> handOff;
    // Whether rows made now make their entrance.
    std::function<bool()> animate;
};

// One live session's row: the session row, the limit card when there is an offer, the link
// control; the whole row opens the session.
class AgentsLiveRow : public QWidget {
    Q_OBJECT
public:
    AgentsLiveRow(const AgentsSessionRowModel &model, const AgentsRowContext &context,
                  bool sinkListening, QWidget *parent = nullptr);

    void setModel(const AgentsSessionRowModel &model, bool sinkListening);
    const AgentsSessionRowModel &model() const { return model_; }
    FlatAgentsRow *row() const { return row_; }
    AgentSessionRow *sessionRow() const { return sessionRow_; }
    LimitOfferCard *offerCard() const { return offer_; }
    LinkInvestigationControl *linkControl() const { return link_; }

private:
    AgentsSessionRowModel model_;
    const AgentsRowContext &context_;
    FlatAgentsRow *row_;
    AgentSessionRow *sessionRow_;
    LimitOfferCard *offer_ = nullptr;
    LinkInvestigationControl *link_;
    QVBoxLayout *content_;
};

// "SESSIONS", the empty-filter note, and one row per filtered live session. While the filter
// hides every live session, its pills show above the note, so that it can be undone here.
class AgentsSessionRows : public QWidget {
    Q_OBJECT
public:
    AgentsSessionRows(const AgentsRowContext &context,
                      std::function<void(AgentsPageModel::AgentFilter)> choose,
                      QWidget *parent = nullptr);
    void refresh(const AgentsTabSnapshot &snapshot, AgentsPageModel::AgentFilter filter);

    LookLabel *emptyNote() const { return empty_; }
    AgentsFilterRow *filterRow() const { return filters_; }
    // The row of a session by its key.
    AgentsLiveRow *row(const RegistrySessionKey &key) const;
    QList<AgentsLiveRow *> rows() const;

private:
    const AgentsRowContext &context_;
    AgentsFilterRow *filters_;
    LookLabel *empty_;
    KeyedColumn *column_;
};

// "RECENT SESSIONS — PERSISTED" and one row per persisted session, opening it on a tap.
class RecentSessionsList : public QWidget {
    Q_OBJECT
public:
    enum class Help { besideLive, alone };
    RecentSessionsList(const AgentsRowContext &context, Help help, QWidget *parent = nullptr);
    void refresh(const std::vector<RegistrySession> &sessions, IntakeTime now);

    QList<FlatAgentsRow *> rows() const;
    FlatAgentsRow *row(const RegistrySessionKey &key) const;

private:
    const AgentsRowContext &context_;
    KeyedColumn *column_;
};

// "EVENTS" and one card per ring entry, newest first.
class AgentsEventsSection : public QWidget {
    Q_OBJECT
public:
    AgentsEventsSection(ApprovalCenter &center, QWidget *parent = nullptr);
    void refresh(const std::vector<HookFeedEntry> &events);
    KeyedColumn *cards() const { return column_; }

private:
    ApprovalCenter &center_;
    KeyedColumn *column_;
};

} // namespace overbrow
