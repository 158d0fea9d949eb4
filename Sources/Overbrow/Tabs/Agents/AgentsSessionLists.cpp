/*
 * Builds the Agents tab's lists of live sessions, persisted recent sessions and received events,
 * and finds the visible row of a given session. On each refresh a list turns its data into ordered
 * string keys and hands them to a KeyedColumn, which calls back by index to build a widget for a
 * new key or update the one it kept. The index therefore has to mean the same entry in the key
 * list and in the data. Click handlers read the session a row holds at the time of the click, so a
 * kept row needs no new handler after an update.
 */
#include "Overbrow/Tabs/Agents/AgentsSessionLists.h"

#include "Overbrow/Design/Look.h"
#include "Overbrow/Design/LookLabel.h"
#include "Overbrow/Intake/HookFeed.h"
#include "Overbrow/Stores/AppStore.h"
#include "Overbrow/Tabs/Agents/AgentSessionRow.h"
#include "Overbrow/Tabs/Agents/AgentsLiveStates.h"
#include "Overbrow/Tabs/Agents/AgentsPieces.h"
#include "Overbrow/Tabs/Agents/ApprovalKeys.h"
#include "Overbrow/Tabs/Agents/FlatAgentsRow.h"
#include "Overbrow/Tabs/Agents/InitialStagger.h"
#include "Overbrow/Tabs/Agents/LimitOfferCard.h"
#include "Overbrow/Tabs/Agents/LinkInvestigationControl.h"
#include "Overbrow/Tabs/Agents/LiveHookRow.h"

#include <QVBoxLayout>

namespace overbrow {

namespace {

QString pickerKeyOf(const RegistrySession &session) {
    return QString::fromStdString(session.key.pickerKey());
}

// The row the page scrolls back to carries its session's picker key, and its whole key.
constexpr const char *anchorProperty = "agentsScrollAnchor";
// Live and recent rows both write this property and sessionRowFor compares it, so each writer has
// to fill it from sessionRowKey; a key built another way would not be found.
constexpr const char *rowKeyProperty = "agentsRowKey";

} // namespace

// Turns a session's identity into one string, used both as a column key and as the value of the
// row property. The title and state are not part of it, so a session that changes them keeps its
// widget.
QString sessionRowKey(const RegistrySessionKey &key) {
    // The agent's length first, the terminal last: no agent word, pid or terminal text can
    // make two keys read alike (the picker key writes a missing terminal as "-").
    const QString agent = QString::fromStdString(key.agent);
    // Agent "abc" with pid 42 and no terminal gives "3:abc|p42|n". The "p" and "t" prefixes keep a
    // present value apart from the "n" of a missing one: a terminal named "n" reads "tn".
    return QString::number(agent.size()) + QLatin1Char(':') + agent + QLatin1Char('|') +
           (key.pid ? QLatin1Char('p') + QString::number(*key.pid) : QStringLiteral("n")) +
           QLatin1Char('|') +
           (key.tty ? QLatin1Char('t') + QString::fromStdString(*key.tty) : QStringLiteral("n"));
}

// Searches all descendants of the page and returns the first visible one with the key, or null.
// Hidden rows are passed over, so a row on a page that is not showing is not found. A widget
// without the property reads as an empty string, which cannot match because a key contains at
// least its separators. For a live session the result is the FlatAgentsRow inside the
// AgentsLiveRow, since that is where the property is set.
QWidget *sessionRowFor(const QWidget *page, const RegistrySessionKey &key) {
    const QString rowKey = sessionRowKey(key);
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->property(rowKeyProperty).toString() == rowKey && w->isVisible())
            return w;
    return nullptr;
}

namespace {} // namespace

// ----- AgentsLiveRow

AgentsLiveRow::AgentsLiveRow(const AgentsSessionRowModel &model, const AgentsRowContext &context,
                             bool sinkListening, QWidget *parent)
    : QWidget(parent), model_(model), context_(context) {
    auto *outer = new HeightCachingColumn(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    content_ = new QVBoxLayout(content);
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(4);
    // The handler captures the row and reads model_ when it runs, so it opens the session last
    // given to setModel.
    sessionRow_ = new AgentSessionRow(model_.session, model_.held, context_.center, std::nullopt,
                                      [this] { context_.open(model_.session); });
    content_->addWidget(sessionRow_);
    link_ = new LinkInvestigationControl(model_.session, context_.store);
    content_->addWidget(link_);
    row_ = new FlatAgentsRow(content, model_.showsSeparator, model_.pending);
    row_->setTapAction([this] { context_.open(model_.session); },
                       QString::fromStdString(model_.session.title()));
    row_->setProperty(ApprovalKeys::takesReturnProperty, true);
    row_->setProperty(anchorProperty, pickerKeyOf(model_.session));
    row_->setProperty(rowKeyProperty, sessionRowKey(model_.session.key));
    outer->addWidget(row_);
    // Has to come after the session row, link control and flat row exist, because setModel uses
    // all three. It also adds the limit card when the first model already carries an offer.
    setModel(model_, sinkListening);
    // Applied only at construction, so a row kept through a refresh does not go through it again.
    // The animate callback may be unset, which counts as false.
    InitialStagger::apply(this, model_.staggerIndex, context_.animate && context_.animate());
}

void AgentsLiveRow::setModel(const AgentsSessionRowModel &model, bool sinkListening) {
    model_ = model;
    sessionRow_->setSession(model_.session);
    sessionRow_->setPending(model_.held);
    row_->setShowsSeparator(model_.showsSeparator);
    row_->setPending(model_.pending);
    // The title given to setTapAction at construction can go stale while the key stays the same,
    // so the name is set again with each model.
    row_->setAccessibleName(QString::fromStdString(model_.session.title()));
    link_->setSession(model_.session);
    // The card exists only while the model carries an offer: one that appears builds it, one that
    // stays updates it, and one that goes removes it.
    if (model_.offer && !offer_) {
        offer_ = new LimitOfferCard(*model_.offer, sinkListening, context_.queue,
                                    [this] { context_.handOff(model_.session); });
        // Index 1 puts the card right under the session row at 0 and moves the link control from 1
        // to 2.
        content_->insertWidget(1, offer_);
    } else if (model_.offer) {
        offer_->setOffer(*model_.offer, sinkListening);
    } else if (offer_) {
        // deleteLater waits for the event loop, so hiding the card first takes it out of the
        // layout's space at once. Clearing the pointer lets a later offer build a new card.
        offer_->hide();
        offer_->deleteLater();
        offer_ = nullptr;
    }
}

// ----- AgentsSessionRows

AgentsSessionRows::AgentsSessionRows(const AgentsRowContext &context,
                                     std::function<void(AgentsPageModel::AgentFilter)> choose,
                                     QWidget *parent)
    : QWidget(parent), context_(context) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionCaption(
        QStringLiteral("SESSIONS"),
        QStringLiteral(u"One row per agent session — envelope identity (agent + pid + tty), from "
                       u"the shared SessionRegistry; the LATEST event kind decides the state, a "
                       u"held approval overrides it. Tap a row to open its focused view.")));
    filters_ = new AgentsFilterRow(std::move(choose));
    column->addWidget(filters_);
    empty_ = new LookLabel(QStringLiteral("No sessions match this filter."), Look::sans(11),
                           Look::textTertiary());
    column->addWidget(empty_);
    column_ = new KeyedColumn(8);
    column->addWidget(column_);
}

void AgentsSessionRows::refresh(const AgentsTabSnapshot &snapshot,
                                AgentsPageModel::AgentFilter filter) {
    empty_->setVisible(snapshot.rows.empty());
    // The filters show here only when the filter is what empties the list: no rows out of three
    // live sessions shows them under the caption, while no rows and no live sessions leaves just
    // the text.
    filters_->setVisible(snapshot.rows.empty() && !snapshot.liveSessions.empty());
    filters_->show(filter);
    QStringList keys;
    for (const AgentsSessionRowModel &row : snapshot.rows)
        keys << sessionRowKey(row.session.key);
    const bool listening = snapshot.sinkListening;
    // The callbacks hold references to the snapshot and to locals, so they are good only during
    // this call. Without a reuse callback, a new session gets a newly built row.
    column_->sync(
        keys,
        [&](int i) -> QWidget * {
            return new AgentsLiveRow(snapshot.rows[std::size_t(i)], context_, listening);
        },
        [&](QWidget *w, int i) {
            static_cast<AgentsLiveRow *>(w)->setModel(snapshot.rows[std::size_t(i)], listening);
        });
}

AgentsLiveRow *AgentsSessionRows::row(const RegistrySessionKey &key) const {
    // The cast holds because the build callback in refresh makes nothing but AgentsLiveRow widgets
    // for this column.
    return static_cast<AgentsLiveRow *>(column_->widget(sessionRowKey(key)));
}

QList<AgentsLiveRow *> AgentsSessionRows::rows() const {
    QList<AgentsLiveRow *> rows;
    for (QWidget *w : column_->widgets())
        rows << static_cast<AgentsLiveRow *>(w);
    return rows;
}

// ----- RecentSessionsList

RecentSessionsList::RecentSessionsList(const AgentsRowContext &context, Help help, QWidget *parent)
    : QWidget(parent), context_(context) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionCaption(
        QStringLiteral(u"RECENT SESSIONS — PERSISTED"),
        help == Help::besideLive
            ? QStringLiteral(u"Sessions from the durable history (last 7 days) that are no longer "
                             u"in the live ring — restart evidence; tap one to reopen its history "
                             u"and receipts")
            : QStringLiteral(u"Sessions from the durable history (last 7 days) — restart "
                             u"evidence; tap one to reopen its history and receipts")));
    column_ = new KeyedColumn(8);
    column->addWidget(column_);
}

void RecentSessionsList::refresh(const std::vector<RegistrySession> &sessions, IntakeTime now) {
    QStringList keys;
    for (const RegistrySession &session : sessions)
        keys << sessionRowKey(session.key);
    // Calling back() on an empty list is undefined, hence the check. The key is compared to decide
    // the separators: with keys a, b, c, the rows a and b show one and c does not.
    const QString last = keys.isEmpty() ? QString() : keys.back();
    // Worked out again for kept rows too, since the text is derived from the current time as well
    // as from the session.
    const auto status = [&](const RegistrySession &session) {
        return AgentsPageModel::historicalStatusText(session.state, session.lastActivity, now);
    };
    column_->sync(
        keys,
        [&](int i) -> QWidget * {
            const RegistrySession &session = sessions[std::size_t(i)];
            // The open handler is left empty here because it needs the pointer to this very row;
            // it is set just below.
            auto *sessionRow =
                new AgentSessionRow(session, std::nullopt, context_.center, status(session), {});
            auto *row = new FlatAgentsRow(sessionRow, keys[i] != last, false);
            // Asks the row for its session at click time. Capturing the session reference instead
            // would leave it pointing into the caller's vector after refresh returns.
            const auto open = [this, sessionRow] { context_.open(sessionRow->session()); };
            sessionRow->setOnOpenHistory(open);
            row->setTapAction(open, QString::fromStdString(session.title()));
            row->setProperty(ApprovalKeys::takesReturnProperty, true);
            row->setProperty(anchorProperty, pickerKeyOf(session));
            row->setProperty(rowKeyProperty, keys[i]);
            return row;
        },
        [&](QWidget *w, int i) {
            auto *row = static_cast<FlatAgentsRow *>(w);
            // Relies on the build callback having put an AgentSessionRow inside the FlatAgentsRow.
            // The open handlers need no update, as they read the session set here.
            auto *sessionRow = static_cast<AgentSessionRow *>(row->content());
            const RegistrySession &session = sessions[std::size_t(i)];
            sessionRow->setSession(session);
            sessionRow->setStatusOverride(status(session));
            row->setShowsSeparator(keys[i] != last);
            row->setAccessibleName(QString::fromStdString(session.title()));
        });
}

QList<FlatAgentsRow *> RecentSessionsList::rows() const {
    QList<FlatAgentsRow *> rows;
    for (QWidget *w : column_->widgets())
        rows << static_cast<FlatAgentsRow *>(w);
    return rows;
}

FlatAgentsRow *RecentSessionsList::row(const RegistrySessionKey &key) const {
    return static_cast<FlatAgentsRow *>(column_->widget(sessionRowKey(key)));
}

// ----- AgentsEventsSection

AgentsEventsSection::AgentsEventsSection(ApprovalCenter &center, QWidget *parent)
    : QWidget(parent), center_(center) {
    auto *column = new HeightCachingColumn(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(sectionCaption(QStringLiteral("EVENTS"),
                                     QStringLiteral(u"What the sink actually received — last ") +
                                         QString::number(HookFeed::capacity) +
                                         QStringLiteral(", newest first")));
    // A new event's card is the one of the event that left the ring.
    column_ = new KeyedColumn(8);
    // Cards move from the end of this column to its front, and in runs each such move would change
    // a card's parent and have it polished again.
    column_->setHoldsRuns(false);
    column->addWidget(column_);
}

void AgentsEventsSection::refresh(const std::vector<HookFeedEntry> &events) {
    QStringList keys;
    keys.reserve(qsizetype(events.size()));
    // The events come oldest first, so walking them backwards puts the newest key at the top.
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        keys << it->id.toString(QUuid::WithoutBraces);
    const auto at = [&](int i) -> const HookFeedEntry & {
        // Mirrors the reversed key order: with 5 events, index 0 is events[4] and index 4 is
        // events[0]. Changing one order without the other would fill cards with the wrong event.
        return events[events.size() - 1 - std::size_t(i)];
    };
    // Once the ring is full, a new event adds a key at the front as the oldest one drops off the
    // end. The last callback then offers the leaving card to the new entry, and its result tells
    // the column whether the card was taken over.
    column_->sync(
        keys, [&](int i) -> QWidget * { return new LiveHookRow(at(i), center_); },
        [&](QWidget *w, int i) { static_cast<LiveHookRow *>(w)->setEntry(at(i)); },
        [&](QWidget *w, int i) { return LiveHookRow::reuse(w, at(i)); });
}

} // namespace overbrow
